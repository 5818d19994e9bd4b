/*
 * Turns a listing into a New, Here or Failed mark per entry, from the ledger's states for one
 * server, and keeps each failure's reason by the entry's index.
 */
#include "core/ledger/ledger_marks.h"

#include "core/ledger/ledger.h"

#include <system_error>

namespace sdcb {

LedgerMarks marksOf(const EntryStates& states, const TextList& entries) {
  LedgerMarks result;
  result.marks.assign(entries.size(), EntryMark::New);
  if (states.empty()) return result;
  EntryStates::InOrder lookup(states);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto state = lookup.find(entries[i]);
    if (!state) continue;
    if (state->kind == EntryState::Kind::Fetched) {
      result.marks[i] = EntryMark::Here;
    } else {
      result.marks[i] = EntryMark::Failed;
      // Copied, because the reason is a view into the states, which ledgerMarks passes as a
      // temporary that is gone after this returns.
      result.reasons.emplace_back(i, std::string(state->reason));
    }
  }
  return result;
}

LedgerMarks ledgerMarks(const std::filesystem::path& folder, std::string_view server,
                        const TextList& entries) {
  std::error_code error;
  // Checked first so that a folder without a ledger does not get one just for showing marks; a
  // missing or unopenable ledger leaves every entry New.
  if (!std::filesystem::exists(folder / kLedgerFileName, error)) return marksOf({}, entries);
  LedgerOpen opened = Ledger::open(folder);
  if (!opened.ledger) return marksOf({}, entries);
  LedgerMarks result = marksOf(opened.ledger->states(server), entries);
  result.notice = opened.notice;
  return result;
}

} // namespace sdcb

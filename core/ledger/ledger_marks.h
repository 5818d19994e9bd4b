#pragma once
// What the list shows beside each entry: whether the download folder's ledger has it, whether it
// failed last time, or whether it is new.
#include "core/ledger/entry_states.h"
#include "core/listing/text_list.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdcb {

enum class EntryMark : char { None, New, Here, Failed };

struct LedgerMarks {
  std::vector<EntryMark> marks;                             // one per entry
  std::vector<std::pair<std::size_t, std::string>> reasons; // of the failed entries, by position
  std::string notice; // the folder's ledger was unusable and was put aside: one line for the user
};

// The marks of the entries as listed by server ("scheme://host:port") against the ledger of
// folder. A folder without a ledger makes none: every entry is new.
LedgerMarks ledgerMarks(const std::filesystem::path& folder, std::string_view server,
                        const TextList& entries);

// The same from states already read.
LedgerMarks marksOf(const EntryStates& states, const TextList& entries);

} // namespace sdcb

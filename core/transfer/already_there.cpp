#include "core/transfer/already_there.h"

namespace sdcb {
namespace {

bool isRegularOfLength(const FileFacts& file, long long length) {
  return file.kind == FileKind::Regular && file.length == length;
}

// The candidate holds a file the ledger knows nothing of, so only its length can speak for it.
bool candidateIsForeignFile(const AlreadyThereFacts& facts) {
  return !facts.recorded && !facts.candidateOwnedByOther &&
         facts.candidateFile.kind == FileKind::Regular;
}

} // namespace

AlreadyThereDecision decideAlreadyThere(const AlreadyThereFacts& facts) {
  using enum AlreadyThereAction;
  if (facts.recorded) {
    const LedgerRecord& record = *facts.recorded;
    if (isRegularOfLength(facts.recordedFile, record.length))
      return {AlreadyThere, record.localName};
    // Removed by the user: the name is still the entry's own. Anything else under it may be a
    // file someone changed on purpose, and a download never destroys it.
    if (facts.recordedFile.kind == FileKind::None) return {Refetch, record.localName};
    return {FetchNumbered, record.localName};
  }
  if (facts.candidateOwnedByOther) return {FetchNumbered, facts.candidate};
  if (facts.candidateFile.kind == FileKind::None) return {Fetch, facts.candidate};
  if (facts.candidateFile.kind == FileKind::Other) return {FetchNumbered, facts.candidate};
  // A twin could be the file's true owner just as well: adopting it for one of them would leave
  // the other's recording unfetched for good.
  if (!facts.candidateSharedByTwin && facts.announcedLength &&
      facts.candidateFile.length == *facts.announcedLength)
    return {AlreadyThere, facts.candidate};
  return {FetchNumbered, facts.candidate};
}

bool decisionNeedsLength(const AlreadyThereFacts& facts) {
  return candidateIsForeignFile(facts) && !facts.candidateSharedByTwin && !facts.announcedLength;
}

} // namespace sdcb

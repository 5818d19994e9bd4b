/*
 * Checks each ledger row's file in the folder in turn: whether it exists, whether it is a plain
 * file, its size and its SHA-256, and records a problem for the first check that fails.
 * problemText turns one such problem into a line for the user.
 */
#include "core/ledger/ledger_verify.h"

#include "core/transfer/sha256.h"

#include <system_error>

namespace sdcb {

VerifyReport verifyFolder(const Ledger& ledger, const std::filesystem::path& folder,
                          const std::function<void(const FileRow&)>& progress) {
  namespace fs = std::filesystem;
  VerifyReport report;
  for (FileRow& row : ledger.all()) {
    if (progress) progress(row);
    ++report.checked;
    const fs::path path =
        folder / fs::path(std::u8string(row.localName.begin(), row.localName.end()));
    std::error_code error;
    // symlink_status reports a link as a link, so a link in the folder counts as NotAFile instead
    // of being checked through its target. A failed lookup yields a status that does not exist, so
    // it counts as Missing.
    const fs::file_status status = fs::symlink_status(path, error);
    VerifyProblem problem;
    problem.row = row;
    if (!fs::exists(status)) {
      problem.kind = VerifyProblem::Kind::Missing;
    } else if (!fs::is_regular_file(status)) {
      problem.kind = VerifyProblem::Kind::NotAFile;
    } else if (const auto size = fs::file_size(path, error); error || size != row.length) {
      problem.kind = error ? VerifyProblem::Kind::Unreadable : VerifyProblem::Kind::Length;
      problem.actualLength = error ? 0 : static_cast<long long>(size);
    } else if (const auto digest = sha256OfFile(path); !digest) {
      problem.kind = VerifyProblem::Kind::Unreadable;
    } else if (*digest != row.sha256) {
      problem.kind = VerifyProblem::Kind::Digest;
    } else {
      // A file that passes every check adds no problem.
      continue;
    }
    report.problems.push_back(std::move(problem));
  }
  return report;
}

std::string problemText(const VerifyProblem& problem) {
  const std::string names = problem.row.localName + " (" + problem.row.entry + ")";
  switch (problem.kind) {
  case VerifyProblem::Kind::Missing:
    return "missing " + names;
  case VerifyProblem::Kind::NotAFile:
    return "changed " + names + ": no longer a plain file";
  case VerifyProblem::Kind::Length:
    return "changed " + names + ": " + std::to_string(problem.actualLength) + " bytes, " +
           std::to_string(problem.row.length) + " recorded";
  case VerifyProblem::Kind::Digest:
    return "changed " + names + ": its SHA-256 is not the one recorded";
  case VerifyProblem::Kind::Unreadable:
    return "unreadable " + names;
  }
  // Reached only for a kind value outside the enumerators.
  return {};
}

} // namespace sdcb

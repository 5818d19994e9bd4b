#pragma once
// Proof of a download folder: every file the ledger recorded is there, of its recorded length and
// with its recorded SHA-256, so that it is still the one the box sent.
#include "core/ledger/ledger.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sdcb {

struct VerifyProblem {
  enum class Kind { Missing, NotAFile, Length, Digest, Unreadable };
  Kind kind = Kind::Missing;
  FileRow row;
  long long actualLength = 0; // Length: what the file holds now
};

struct VerifyReport {
  std::size_t checked = 0;
  std::vector<VerifyProblem> problems;
};

// Checks each row of the ledger against its file in folder. A link is never followed: a download
// of ours is a plain file. progress, when given, is called before each file with its name.
VerifyReport verifyFolder(const Ledger& ledger, const std::filesystem::path& folder,
                          const std::function<void(const FileRow&)>& progress = {});

// One line for the user, e.g. "changed rec_0001.avi (/mnt/sd/.../rec_0001.avi): its SHA-256 is
// not the one recorded". The names are the ledger's, which came from the server: the caller shows
// them as visible text.
std::string problemText(const VerifyProblem& problem);

} // namespace sdcb

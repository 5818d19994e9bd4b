#include "core/housekeeping/auto_clear.h"

#include "core/settings/wide_text.h"

#include <windows.h>

namespace sdcb {
namespace {

std::string failure(std::string_view action, const std::string& shownName, DWORD error) {
  std::string text(action);
  text.append(" ").append(shownName).append(": ").append(systemErrorText(error));
  return text;
}

// A junction or a symbolic link (a reparse point) may lead anywhere: never entered, never
// emptied, never removed.
bool isReparsePoint(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Only writable ordinary files go: read-only files were marked as worth keeping, and links and
// folders are not ours to delete.
void deleteOrdinaryFiles(const std::wstring& folder) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD kept =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (entry.cFileName[0] == L'.' || (entry.dwFileAttributes & kept) != 0) continue;
    ::DeleteFileW((folder + L"\\" + entry.cFileName).c_str());
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}

// The folder as a full path: a relative one is taken from the current directory now, before the
// changes of directory below move it.
std::wstring fullPath(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

} // namespace

AutoClearOutcome clearDatedFolder(const std::string& downloadFolderWithDelimiter,
                                  std::string_view stamp) {
  AutoClearOutcome outcome;
  // Anything but a plain name would point the deletion at the download folder or elsewhere.
  if (stamp.empty() || stamp == "." || stamp == ".." ||
      stamp.find_first_of("/\\:") != std::string_view::npos)
    return outcome;
  const std::string datedName = downloadFolderWithDelimiter + std::string(stamp);
  const std::wstring download = fullPath(wideText(downloadFolderWithDelimiter));
  const std::wstring dated = fullPath(wideText(datedName));
  const DWORD attributes = ::GetFileAttributesW(dated.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      isReparsePoint(attributes))
    return outcome;
  outcome.folderFound = true;

  if (!::SetCurrentDirectoryW(dated.c_str())) {
    outcome.error = failure("cannot change the current directory to", datedName, ::GetLastError());
    return outcome;
  }
  deleteOrdinaryFiles(dated);
  if (!::SetCurrentDirectoryW(download.c_str())) {
    outcome.error = failure("cannot change the current directory to", downloadFolderWithDelimiter,
                            ::GetLastError());
    return outcome;
  }
  // Looked at again right before: a link put in the folder's place meanwhile stays.
  const DWORD now = ::GetFileAttributesW(dated.c_str());
  if (now == INVALID_FILE_ATTRIBUTES || isReparsePoint(now)) return outcome;
  outcome.removed = ::RemoveDirectoryW(dated.c_str()) != 0;
  return outcome;
}

} // namespace sdcb

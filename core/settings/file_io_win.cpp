/*
 * Reads and writes whole files through the Win32 API. readWholeFile tells a missing file apart
 * from one that cannot be read, accepts only disk files and reads in 64 KiB blocks.
 * writeFileAtomically writes to a new temporary file beside the target, flushes and closes it,
 * then moves it over the target. Handle closes each opened HANDLE when it leaves scope, and
 * failure words every error as action, path and reason.
 */
#include "core/settings/file_io.h"

#include "core/settings/wide_text.h"

#include <algorithm>
#include <random>

#include <windows.h>

namespace sdcb {
namespace {

// Example: action "cannot read", path "dir/a.ini" and reason "x" give "cannot read dir\a.ini: x".
// The path is copied first because make_preferred changes it in place.
std::string failure(std::string_view action, const std::filesystem::path& path,
                    std::string_view reason) {
  std::string text(action);
  // Named as Windows writes paths, with "\" throughout.
  const std::u8string name = std::filesystem::path(path).make_preferred().u8string();
  text.append(" ").append(name.begin(), name.end()).append(": ").append(reason);
  return text;
}

std::string failure(std::string_view action, const std::filesystem::path& path, DWORD error) {
  return failure(action, path, systemErrorText(error));
}

class Handle {
public:
  explicit Handle(HANDLE handle) : m_handle(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(m_handle);
  }
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
  bool close() {
    const HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

private:
  HANDLE m_handle;
};

bool writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count, so each call asks for at most 1 GiB (1 << 30), and the loop
    // goes on after a short write; 3 GiB takes at least three calls.
    const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

} // namespace

FileReadResult readWholeFile(const std::filesystem::path& path) {
  FileReadResult result;
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    // A missing file or folder leaves exists false and error empty. Any other error means
    // something is there that could not be opened.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      result.exists = true;
      // A folder cannot be opened as a file: say what it is.
      const DWORD attributes = ::GetFileAttributesW(path.c_str());
      result.error =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
              ? failure("cannot read", path, "Is a directory")
              : failure("cannot read", path, error);
    }
    return result;
  }
  result.exists = true;
  // Pipes, consoles and other devices are refused.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    result.error = failure("cannot read", path, "not a regular file");
    return result;
  }
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    // A failed read drops the bytes read so far.
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) {
      result.error = failure("cannot read", path, ::GetLastError());
      result.bytes.clear();
      return result;
    }
    if (count == 0) break;
    result.bytes.append(buffer, count);
  }
  return result;
}

bool folderIsWritable(const std::filesystem::path&) {
  // Windows decides by the folder's access list; the write itself says what is wrong.
  return true;
}

std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                const FolderProbe&) {
  const DWORD existing = ::GetFileAttributesW(path.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0)
    return failure("cannot write", path, "the file is read-only");

  // A bare file name puts the temporary in the current folder. The temporary sits beside the
  // target so that the move stays on one volume.
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
  std::random_device random;
  std::filesystem::path temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  // Created anew under a name nobody uses; a taken name means another try.
  for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
    // The name looks like ".app.ini.123456.tmp" in the target's folder. CREATE_NEW fails with
    // ERROR_FILE_EXISTS when the name is taken, and any other error ends the loop.
    temporary =
        folder / (L"." + path.filename().wstring() + L"." + std::to_wstring(random()) + L".tmp");
    created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (created == INVALID_HANDLE_VALUE) return failure("cannot write", path, ::GetLastError());
  Handle file(created);
  // error keeps only the first failure. The close runs even after a failed write, but the move
  // runs only when every step before it succeeded.
  DWORD error = 0;
  if (!writeAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) error = ::GetLastError();
  if (!file.close() && error == 0) error = ::GetLastError();
  // MOVEFILE_WRITE_THROUGH returns only once the move has reached the disk.
  if (error == 0 && !::MoveFileExW(temporary.c_str(), path.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = ::GetLastError();
  // On failure the temporary is removed and the target keeps its old content.
  if (error != 0) {
    ::DeleteFileW(temporary.c_str());
    return failure("cannot write", path, error);
  }
  return {};
}

} // namespace sdcb

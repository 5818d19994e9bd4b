#include "core/settings/file_io.h"
#include "support/files.h"
#include "support/permission_bits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace sdcb {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class FileIo : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file_io_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override {
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_folder);
  }

  static fs::perms modeOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
  }
  static struct stat stat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }
  std::size_t entryCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_folder), {}));
  }

  fs::path m_folder;
};

TEST_F(FileIo, MissingFileIsNoError) {
  const auto result = readWholeFile(m_folder / "none.ini");
  EXPECT_FALSE(result.exists);
  EXPECT_EQ(result.error, "");
}

TEST_F(FileIo, ReadGivesEveryByteBack) {
  const std::string bytes = "[IP_Cam]\r\nURL=\xE9\0x\r"s + std::string(200000, 'z');
  ASSERT_TRUE(writeFile(m_folder / "a.ini", bytes));
  const auto result = readWholeFile(m_folder / "a.ini");
  EXPECT_TRUE(result.exists);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.bytes, bytes);
}

TEST_F(FileIo, ReadingAFolderSaysWhatAndWhy) {
  const auto result = readWholeFile(m_folder);
  EXPECT_TRUE(result.exists);
  EXPECT_EQ(result.error, "cannot read " + m_folder.string() + ": Is a directory");
}

TEST_F(FileIo, NewFileIsPrivateWhateverTheUmask) {
  const mode_t old = ::umask(0);
  const auto error = writeFileAtomically(m_folder / "new.ini", "Password=secret\n");
  ::umask(old);
  EXPECT_EQ(error, "");
  EXPECT_EQ(modeOf(m_folder / "new.ini"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readWholeFile(m_folder / "new.ini").bytes, "Password=secret\n");
  EXPECT_EQ(entryCount(), 1u);
}

TEST_F(FileIo, ReplacedFileKeepsItsMode) {
  const auto path = m_folder / "old.ini";
  ASSERT_TRUE(writeFile(path, "old"));
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(path, mode);
  EXPECT_EQ(writeFileAtomically(path, "new"), "");
  EXPECT_EQ(modeOf(path), mode);
  EXPECT_EQ(readWholeFile(path).bytes, "new");
  EXPECT_EQ(entryCount(), 1u);
}

TEST_F(FileIo, LinkedFileIsReplacedAndTheLinkStays) {
  fs::create_directory(m_folder / "real");
  ASSERT_TRUE(writeFile(m_folder / "real" / "a.ini", "old"));
  fs::create_symlink("real/a.ini", m_folder / "a.ini");
  EXPECT_EQ(writeFileAtomically(m_folder / "a.ini", "new"), "");
  EXPECT_TRUE(fs::is_symlink(m_folder / "a.ini"));
  EXPECT_EQ(readWholeFile(m_folder / "real" / "a.ini").bytes, "new");
}

// Failures that even root meets: the old content stays and no temporary file is left behind.
TEST_F(FileIo, FailedWriteSaysWhatAndWhyAndLeavesNothingBehind) {
  fs::create_directory(m_folder / "taken.ini");
  ASSERT_TRUE(writeFile(m_folder / "taken.ini" / "inside", "kept"));
  const std::pair<fs::path, std::string> cases[] = {
      {m_folder / "taken.ini", "Is a directory"},
      {m_folder / "missing" / "a.ini", "No such file or directory"},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_EQ(writeFileAtomically(path, "new"), "cannot write " + path.string() + ": " + reason);
    EXPECT_EQ(entryCount(), 1u) << path;
  }
  EXPECT_EQ(readWholeFile(m_folder / "taken.ini" / "inside").bytes, "kept");
}

// The owner's marking decides, not what the system would allow: these hold for root too.
TEST_F(FileIo, FileWithoutOwnerWritePermissionIsKeptByteForByte) {
  const std::string old = "[IP_Cam]\r\nURL=kept\r\n";
  const fs::perms modes[] = {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                             fs::perms::owner_read, fs::perms::owner_read | fs::perms::group_write};
  for (const auto mode : modes) {
    const auto path = m_folder / "a.ini";
    fs::remove(path);
    ASSERT_TRUE(writeFile(path, old));
    fs::permissions(path, mode);
    const auto inode = stat(path).st_ino;
    // Directly and through a link, which is followed to the same file.
    fs::create_symlink("a.ini", m_folder / "link.ini");
    for (const auto& name : {path, m_folder / "link.ini"})
      EXPECT_EQ(writeFileAtomically(name, "new"),
                "cannot write " + name.string() + ": the file is read-only");
    fs::remove(m_folder / "link.ini");
    EXPECT_EQ(modeOf(path), mode);
    EXPECT_EQ(stat(path).st_ino, inode);
    EXPECT_EQ(readWholeFile(path).bytes, old);
    EXPECT_EQ(entryCount(), 1u);
  }
}

TEST_F(FileIo, FolderIsWritableOnlyWithItsOwnersWritePermission) {
  const std::pair<fs::perms, bool> cases[] = {
      {fs::perms::owner_all, true},
      {fs::perms::owner_all | fs::perms::group_all, true},
      {fs::perms::owner_read | fs::perms::owner_exec, false},
      {fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_all | fs::perms::others_all,
       false}};
  for (const auto& [mode, writable] : cases) {
    fs::permissions(m_folder, mode);
    EXPECT_EQ(folderIsWritable(m_folder), writable) << int(mode);
  }
}

// A file placed beside an installed program: we may write it but make nothing beside it.
TEST_F(FileIo, WritableFileInAReadOnlyFolderIsRewrittenInPlace) {
  const std::string olds[] = {"a much longer old content than the new one", "ol"};
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  for (const auto& old : olds) {
    fs::permissions(m_folder, fs::perms::owner_all);
    const auto path = m_folder / "a.ini";
    ASSERT_TRUE(writeFile(path, old));
    fs::permissions(path, mode);
    const auto inode = stat(path).st_ino;
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(writeFileAtomically(path, "new!"), "") << old;
    EXPECT_EQ(readWholeFile(path).bytes, "new!") << old;
    EXPECT_EQ(modeOf(path), mode) << old;
    EXPECT_EQ(stat(path).st_ino, inode) << old;
    EXPECT_EQ(entryCount(), 1u) << old;
  }
}

TEST_F(FileIo, ProbeSaysWhetherTheFolderTakesANewFile) {
  const auto path = m_folder / "a.ini";
  ASSERT_TRUE(writeFile(path, "old"));
  const auto inode = stat(path).st_ino;
  EXPECT_EQ(writeFileAtomically(path, "in place", [](const fs::path&) { return false; }), "");
  EXPECT_EQ(stat(path).st_ino, inode);
  EXPECT_EQ(writeFileAtomically(path, "replaced", [](const fs::path&) { return true; }), "");
  EXPECT_NE(stat(path).st_ino, inode);
  EXPECT_EQ(readWholeFile(path).bytes, "replaced");
  EXPECT_EQ(entryCount(), 1u);
}

TEST_F(FileIo, ReadOnlyFolderWithoutTheFileGivesAnError) {
  const auto path = m_folder / "a.ini";
  fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(writeFileAtomically(path, "new"),
            "cannot write " + path.string() + ": Permission denied");
  EXPECT_EQ(entryCount(), 0u);
}

// The system refuses the temporary file although the folder's marking allows it.
TEST_F(FileIo, FolderThatRefusesANewFileAfterAllStillGetsTheFileRewritten) {
  const auto path = m_folder / "a.ini";
  ASSERT_TRUE(writeFile(path, "old"));
  fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec);
  const PermissionBitsApply asAnyUser;
  ASSERT_TRUE(asAnyUser.active());
  EXPECT_EQ(writeFileAtomically(path, "new", [](const fs::path&) { return true; }), "");
  EXPECT_EQ(readWholeFile(path).bytes, "new");
  EXPECT_EQ(entryCount(), 1u);
}

} // namespace
} // namespace sdcb

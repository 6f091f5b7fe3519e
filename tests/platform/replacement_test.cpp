// Replacements: the old file keeps every byte until the commit, whatever happens before it.
#include "platform/replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "test_files.h"

namespace {

using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

// Takes file replacements through their stages: begin on a target path, open the replacement by
// handle, write, close, then commit or abandon. Reading the target and listing its directory
// between the stages shows that written bytes stay aside until the commit. Other cases cover
// permissions, starting from the old content, symbolic links, and targets that cannot be replaced.
void WriteThrough(int32_t handle, const std::string& bytes) {
    // A fatal assertion needs a function returning void and leaves only this helper, so the
    // calling test runs on after a short write.
    ASSERT_EQ(plat::lwrite(handle, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
}

TEST(Replacement, TheOldFileStaysUntilTheCommitAndNothingElseAppears) {
    TempDir dir;
    const std::string target = dir.File("doc.rtf");
    WriteFile(target, "old bytes");
    ::chmod(target.c_str(), 0640);
    plat::Replacement r;
    ASSERT_EQ(plat::BeginReplacement(target.c_str(), false, r), plat::ReplaceStart::Started);
    int32_t h = plat::OpenReplacement(r, 2);
    ASSERT_GE(h, 0);
    WriteThrough(h, "new content");
    plat::lclose(h);
    EXPECT_EQ(ReadFile(target), "old bytes");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"doc.rtf"});  // the file aside has no name
    EXPECT_EQ(plat::ReplacementSize(r), 11);

    ASSERT_EQ(plat::CommitReplacement(r), 0);
    EXPECT_EQ(ReadFile(target), "new content");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"doc.rtf"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The bits match the chmod above, so the new file takes over the old one's mode; the mask
    // 07777 also covers the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Replacement, AbandoningLeavesTheOldFileAndANewNameNeverAppears) {
    TempDir dir;
    const std::string old_file = dir.File("kept.txt");
    WriteFile(old_file, "keep me");
    // One name exists and the other does not: the first must keep its bytes, the second must not
    // show up in the listing.
    for (const std::string& name : {old_file, dir.File("fresh.txt")}) {
        plat::Replacement r;
        ASSERT_EQ(plat::BeginReplacement(name.c_str(), false, r), plat::ReplaceStart::Started);
        int32_t h = plat::OpenReplacement(r, 2);
        WriteThrough(h, "partial");
        plat::lclose(h);
        plat::AbandonReplacement(r);
    }
    EXPECT_EQ(ReadFile(old_file), "keep me");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"kept.txt"});
}

TEST(Replacement, ANewFileGetsTheUsualPermissions) {
    TempDir dir;
    const std::string target = dir.File("new.txt");
    // With this mask a new file gets 0666 & ~027 = 0640. The mask is put back before the first
    // assertion, so a failure cannot leave it changed for later tests, and before the commit, so
    // the mode has to be settled when the replacement begins.
    mode_t old_mask = ::umask(027);
    plat::Replacement r;
    auto start = plat::BeginReplacement(target.c_str(), false, r);
    ::umask(old_mask);
    ASSERT_EQ(start, plat::ReplaceStart::Started);
    // Nothing was opened or written, yet the commit still creates the file.
    ASSERT_EQ(plat::CommitReplacement(r), 0);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(Replacement, ReadWriteAndAppendOpensStartFromTheOldContent) {
    TempDir dir;
    const std::string target = dir.File("log.txt");
    WriteFile(target, "line one\n");
    plat::Replacement r;
    // Passing true makes the replacement start as a copy of the old content instead of empty.
    ASSERT_EQ(plat::BeginReplacement(target.c_str(), true, r), plat::ReplaceStart::Started);
    int32_t h = plat::OpenReplacement(r, 4);
    WriteThrough(h, "line two\n");
    plat::lclose(h);
    EXPECT_EQ(ReadFile(target), "line one\n");
    // A replacement can be opened again after a close and before the commit; this handle reads
    // what the first one left.
    int32_t reader = plat::OpenReplacement(r, 1);
    char buffer[64] = {};
    // Nine old bytes and nine appended ones, each line counted with its line end.
    EXPECT_EQ(plat::lread(reader, buffer, sizeof buffer), 18);
    plat::lclose(reader);
    ASSERT_EQ(plat::CommitReplacement(r), 0);
    EXPECT_EQ(ReadFile(target), "line one\nline two\n");
}

TEST(Replacement, ALinkKeepsPointingAtTheReplacedFile) {
    TempDir dir;
    const std::string real = dir.File("real.txt");
    const std::string link = dir.File("link.txt");
    WriteFile(real, "old");
    // The link's target is relative, so it resolves in the link's own directory, not in the
    // working directory.
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    plat::Replacement r;
    ASSERT_EQ(plat::BeginReplacement(link.c_str(), false, r), plat::ReplaceStart::Started);
    int32_t h = plat::OpenReplacement(r, 2);
    WriteThrough(h, "new");
    plat::lclose(h);
    ASSERT_EQ(plat::CommitReplacement(r), 0);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and could not tell whether the commit
    // had put a regular file in its place.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(real), "new");
}

TEST(Replacement, SpecialFilesAreWrittenInPlaceAndUnwritableDirectoriesRefused) {
    plat::Replacement r;
    // A device has no old content to keep, and replacing its name would put an ordinary file where
    // the device was.
    EXPECT_EQ(plat::BeginReplacement("/dev/null", false, r), plat::ReplaceStart::InPlace);
    EXPECT_EQ(plat::BeginReplacement("/nonexistent-dir/x.txt", false, r),
              plat::ReplaceStart::Failed);
    EXPECT_EQ(plat::BeginReplacement("", false, r), plat::ReplaceStart::Failed);
}

}  // namespace

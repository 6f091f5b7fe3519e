// Shared blocks: memory of their own or a mapping of a file, opened by name in another
// process, for this user only.
#include "platform/shared_block.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "separate_names.h"
#include "test_files.h"

namespace {

using plat::SharedBlock;

std::string FreshName() {
    return pvx::detail::UniqueHexName() + ":TestBlock";
}

// Writes text at offset 100 of the block named name from a child process.
bool WriteFromChild(const std::string& name, size_t size, const char* text) {
    pid_t pid = ::fork();
    if (pid == 0) {
        auto block = SharedBlock::Open(name, size);
        if (block == nullptr) ::_exit(2);
        std::memcpy(block->data() + 100, text, std::strlen(text) + 1);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SharedBlock, MemoryBlockIsSharedWithAnotherProcess) {
    const std::string name = FreshName();
    auto block = SharedBlock::Create(name, 14708);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size(), 14708u);
    EXPECT_EQ(block->data()[14707], 0);  // zero-filled to its end
    ASSERT_TRUE(WriteFromChild(name, 14708, "from the child"));
    EXPECT_STREQ(reinterpret_cast<const char*>(block->data() + 100), "from the child");
    // Asked for more than it holds, nobody gets it.
    EXPECT_EQ(SharedBlock::Open(name, 14709), nullptr);
    EXPECT_EQ(SharedBlock::Create(name, 10), nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm/vorlin-" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    block.reset();
    EXPECT_EQ(SharedBlock::Open(name, 1), nullptr);
}

TEST(SharedBlock, FileMappingIsSeenThroughTheFile) {
    testfiles::TempDir dir;
    const std::string file = dir.File("N.tmp");
    testfiles::WriteFile(file, std::string(16384, '\0'));
    const std::string name = FreshName();
    auto block = SharedBlock::CreateOnFile(name, file, 16384);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(WriteFromChild(name, 14708, "through the file"));
    EXPECT_STREQ(reinterpret_cast<const char*>(block->data() + 100), "through the file");
    EXPECT_EQ(testfiles::ReadFile(file).substr(100, 16), "through the file");
    // A file shorter than the mapping is refused.
    EXPECT_EQ(SharedBlock::CreateOnFile(FreshName(), file, 16385), nullptr);
    EXPECT_EQ(SharedBlock::CreateOnFile(FreshName(), dir.File("missing"), 10), nullptr);
    // Without the name, the mapping stays usable to those who have it.
    block->RemoveName();
    EXPECT_EQ(SharedBlock::Open(name, 1), nullptr);
    block->data()[0] = 7;
    EXPECT_EQ(testfiles::ReadFile(file)[0], 7);
}

TEST(SharedBlock, PageSizeIsReported) {
    size_t page = plat::MemoryPageSize();
    EXPECT_GT(page, 0u);
    EXPECT_EQ(page & (page - 1), 0u);
}

}  // namespace

// The file layer: kinds of handle, host-served files, the run's file tables, names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "files_internal.h"
#include "platform/files.h"
#include "run_state.h"
#include "test_filter.h"

namespace {

using testfilter::Exists;
using testfilter::ReadFile;
using testfilter::RunInside;
using testfilter::TempDir;
using testfilter::WriteFile;

// A host that serves files from memory and records every call.
struct MemoryHost {
    // File contents by name. Closing a handle leaves them in place, so a test can still check what
    // was written once the run is over.
    std::map<std::string, std::string> files;
    struct Open {
        std::string name;
        size_t position = 0;
    };
    // HostClose erases its entry here, so an empty map after a run means that each handle the host
    // gave out was closed again.
    std::map<intptr_t, Open> open;
    // Handles start at 100 and are not reused. The layer's own results, 0 and up, therefore can't
    // be mistaken for host handles: when a test sees 0 or 1, it has an index into the
    // caller-handle table.
    intptr_t next = 100;
    std::vector<std::string> calls;
};
// The callbacks are plain functions without a context argument, so they find their host here. It
// must be set before the run starts and stay set until RunFilter returns, because the end of the
// run still calls HostClose.
MemoryHost* g_host = nullptr;

intptr_t HostOpen(const char* name, int32_t mode, int32_t tag) {
    g_host->calls.push_back("open " + std::string(name) + " " + std::to_string(mode) + " " +
                            std::to_string(tag));
    // Only mode 1 refuses a missing name. The other modes succeed with any name, so a failed open
    // in those modes comes from the file layer and not from this host.
    if (mode == 1 && g_host->files.count(name) == 0) return -1;
    // operator[] adds a missing name, so mode 2 both creates a file and empties an existing one.
    if (mode == 2) g_host->files[name].clear();
    intptr_t h = g_host->next++;
    // Mode 4 starts at the end of the contents, the other modes at 0.
    g_host->open[h] = {name, mode == 4 ? g_host->files[name].size() : 0};
    return h;
}
int32_t HostRead(intptr_t h, void* buffer, int32_t count) {
    auto& f = g_host->open.at(h);
    const std::string& data = g_host->files[f.name];
    // The inner min keeps the unsigned subtraction from wrapping when a seek has moved past the
    // end. With "hello", position 0 and a count of 16, n is min(16, 5 - 0) = 5; at position 5 it
    // is 0, which the caller sees as the end of the file.
    size_t n =
        std::min(static_cast<size_t>(count), data.size() - std::min(f.position, data.size()));
    std::memcpy(buffer, data.data() + f.position, n);
    f.position += n;
    return static_cast<int32_t>(n);
}
int32_t HostWrite(intptr_t h, const void* buffer, int32_t count) {
    auto& f = g_host->open.at(h);
    std::string& data = g_host->files[f.name];
    // Grows the contents just enough for this write and never shortens them. With 3 bytes held,
    // position 3 and a count of 2, the new size is 5; a gap left by a seek past the end is filled
    // with zero bytes.
    if (data.size() < f.position + count) data.resize(f.position + count);
    std::memcpy(data.data() + f.position, buffer, static_cast<size_t>(count));
    f.position += static_cast<size_t>(count);
    return count;
}
int32_t HostClose(intptr_t h) {
    g_host->calls.push_back("close");
    // Erasing an unknown handle does nothing, whereas read, write and seek look it up with at(),
    // which throws if it is not open.
    g_host->open.erase(h);
    return 0;
}
int32_t HostSeek(intptr_t h, int32_t offset, int32_t origin) {
    auto& f = g_host->open.at(h);
    // Origin 0 counts from the start, 1 from the current position, and any other value from the
    // end.
    size_t base = origin == 0 ? 0 : origin == 1 ? f.position : g_host->files[f.name].size();
    // A negative offset wraps when cast to size_t, and the unsigned addition wraps back: from 5
    // with offset -2 the new position is 3.
    f.position = base + static_cast<size_t>(offset);
    return static_cast<int32_t>(f.position);
}
int32_t HostDelete(const char* name) {
    g_host->calls.push_back("delete " + std::string(name));
    // Drops the contents only. A handle still open on the name stays in the open map until
    // HostClose is called for it.
    g_host->files.erase(name);
    return 0;
}

TEST(FileLayer, HostServedFilesGoThroughTheCallbacks) {
    MemoryHost host;
    g_host = &host;
    host.files["in.doc"] = "hello";
    // No seek slot: positioning a host file must fail rather than reach the platform.
    PvxCallback table[] = {reinterpret_cast<PvxCallback>(&HostOpen),
                           reinterpret_cast<PvxCallback>(&HostRead),
                           reinterpret_cast<PvxCallback>(&HostWrite),
                           reinterpret_cast<PvxCallback>(&HostClose), nullptr};
    testfilter::RunSpec spec;
    spec.first = "out.int";
    spec.second = "target.doc";
    spec.callbacks = table;
    testfilter::RunFilter(spec, [](int, char**) {
        pvx::FileHandle in = pvx::FileOpenMode("in.doc", 1);
        EXPECT_EQ(in, 0);  // the first entry of the caller-handle table
        char buffer[16] = {};
        // 16 bytes are asked for and 5 arrive. The buffer starts zero-filled, so the text read is
        // terminated for the string comparison that follows.
        EXPECT_EQ(pvx::FileRead(in, buffer, sizeof buffer), 5);
        EXPECT_STREQ(buffer, "hello");
        EXPECT_EQ(pvx::FileSeek(in, 0, 0), -1);
        pvx::FileHandle out = pvx::FileOpenMode("made.txt", 2);
        // Entry 0 is still taken, because the first file stays open, so this open gets entry 1.
        EXPECT_EQ(out, 1);
        EXPECT_EQ(pvx::FileWrite(out, "abc", 3), 3);
        EXPECT_EQ(pvx::FileClose(out), 0);
        EXPECT_EQ(pvx::FileRead(out, buffer, 1), -1);  // closed: no longer a handle
        // Without a delete slot the platform deletes; no exists slot: the platform answers.
        EXPECT_NE(pvx::FileMissing("made.txt"), 0);
        return 0;
    });
    EXPECT_EQ(host.files["made.txt"], "abc");
    // The handle the run left open is closed at its end.
    EXPECT_TRUE(host.open.empty());
    // The host is a local of this test, so the global must not keep pointing at it after the test
    // returns.
    g_host = nullptr;
}

// Fills the table to its limit, then checks that one open more is refused, that a freed entry is
// used again, and that a delete reaches the host when the callback table has a slot for it.
TEST(FileLayer, TheCallerHandleTableHoldsTwentyFive) {
    MemoryHost host;
    g_host = &host;
    PvxCallback table[] = {reinterpret_cast<PvxCallback>(&HostOpen),
                           reinterpret_cast<PvxCallback>(&HostRead),
                           reinterpret_cast<PvxCallback>(&HostWrite),
                           reinterpret_cast<PvxCallback>(&HostClose),
                           reinterpret_cast<PvxCallback>(&HostSeek),
                           reinterpret_cast<PvxCallback>(&HostDelete),
                           nullptr};
    testfilter::RunSpec spec;
    spec.first = "out.int";
    spec.second = "target.doc";
    spec.callbacks = table;
    testfilter::RunFilter(spec, [](int, char**) {
        for (int i = 0; i < pvx::kCallerHandleCount; ++i) {
            // Nothing is closed inside the loop, so each open takes the next free entry and the
            // result equals i.
            EXPECT_EQ(pvx::FileOpenMode(("f" + std::to_string(i)).c_str(), 2), i);
        }
        // HostOpen accepts every mode 2 open, so this refusal can only come from the full table.
        EXPECT_EQ(pvx::FileOpenMode("one-too-many", 2), pvx::kNoFile);
        pvx::FileClose(7);
        // Entry 7 is the only free one at this point, so the new file must land there.
        EXPECT_EQ(pvx::FileOpenMode("reuses-seven", 2), 7);
        pvx::FileDelete("f3");
        return 0;
    });
    EXPECT_EQ(host.files.count("f3"), 0u);
    // The run ended with the whole table in use, including the entry of the deleted f3. Each of
    // those handles must have been closed through HostClose by the time RunFilter returned.
    EXPECT_TRUE(host.open.empty());
    g_host = nullptr;
}

TEST(FileLayer, PlatformHandlesNeverLookLikeOtherKinds) {
    TempDir dir;
    RunInside([&](int, char**) {
        pvx::FileHandle h = pvx::FileOpenMode(dir.File("a").c_str(), 2);
        // The kind of a handle is told from its number alone. Platform files therefore have to
        // start at the base, clear of the small caller-table indices and of the pseudo-file's
        // number.
        EXPECT_GE(h, plat::kFileHandleBase);
        EXPECT_NE(h, pvx::kTempBlockHandle);
        // Without callbacks, small numbers and 999 are not files.
        char c;
        EXPECT_EQ(pvx::FileRead(0, &c, 1), -1);
        EXPECT_EQ(pvx::FileWrite(pvx::kTempBlockHandle, &c, 1), -1);
        EXPECT_EQ(pvx::FileClose(3), -1);
        return 0;
    });
}

TEST(FileLayer, TheStreamedIntermediateIsAPseudoFile) {
    TempDir dir;
    RunInside([&](int, char**) {
        // This flag together with the intermediate's name turns an open into the pseudo-file. Both
        // are set by hand here, before the first open.
        pvx::detail::g_run.temp_block_mode = true;
        pvx::Options().intermediate_name = dir.File("blocks.int");
        // Points into the option's own string, so the option must not be assigned again while name
        // is in use.
        const char* name = pvx::Options().intermediate_name.c_str();
        EXPECT_EQ(pvx::FileOpenMode(name, 1), pvx::kTempBlockHandle);
        EXPECT_EQ(pvx::FileOpenMode(name, 2), pvx::kTempBlockHandle);
        EXPECT_EQ(pvx::FileOpenTracked(name, 2, 3), pvx::kTempBlockHandle);
        // This open also leaves a real file on disk under the intermediate's name. The delete
        // check at the end of the test needs it to be there.
        pvx::FileHandle update = pvx::FileOpenMode(name, 3);
        EXPECT_GE(update, plat::kFileHandleBase);  // modes 3 and 4 open a real file
        pvx::FileClose(update);
        // The name is compared with its case: BLOCKS.INT is not blocks.int and opens as an
        // ordinary file.
        EXPECT_GE(pvx::FileOpenMode(dir.File("BLOCKS.INT").c_str(), 2), plat::kFileHandleBase);
        // The pseudo-file has no position to move, so seeking fails, while closing it succeeds and
        // does not end its use.
        EXPECT_EQ(pvx::FileSeek(pvx::kTempBlockHandle, 0, 0), -1);
        EXPECT_EQ(pvx::FileClose(pvx::kTempBlockHandle), 0);
        EXPECT_EQ(pvx::FileOpenMode(name, 1), pvx::kTempBlockHandle);  // still usable
        // Never deleted while it streams.
        pvx::FileDelete(name);
        EXPECT_TRUE(Exists(name));
        // The flag lives in the global run state and would otherwise still be set when the run is
        // wound up after this body returns.
        pvx::detail::g_run.temp_block_mode = false;
        return 0;
    });
}

TEST(FileLayer, TemporariesAreDeletedAtTheEndOfTheRunHoweverMany) {
    TempDir dir;
    // Declared outside the run, because the files can only be checked for deletion after RunInside
    // has returned.
    std::vector<std::string> names;
    RunInside([&](int, char**) {
        for (int i = 0; i < 60; ++i) {
            std::string name = dir.File("tmp" + std::to_string(i));
            pvx::FileHandle h = pvx::FileOpenTracked(name.c_str(), 2, pvx::kTagTemporary);
            EXPECT_NE(h, pvx::kNoFile);
            // The even ones, 30 of the 60, are closed here and the odd ones stay open, so the
            // deletion has to cope with both.
            if (i % 2 == 0) pvx::FileClose(h);  // closed early: still deleted at the end
            names.push_back(name);
        }
        // A file opened for reading with any tag is only closed, never deleted.
        WriteFile(dir.File("kept"), "x");
        pvx::FileOpenTracked(dir.File("kept").c_str(), 1, pvx::kTagTemporary);
        // Closing a file does not take it off the list of created files, and "kept", opened in
        // mode 1, is not added to it: 60 remain.
        EXPECT_EQ(pvx::detail::CreatedFileCount(), 60u);
        return 0;
    });
    for (const std::string& name : names)
        EXPECT_FALSE(Exists(name)) << name;
    EXPECT_TRUE(Exists(dir.File("kept")));
}

TEST(FileLayer, TheIntermediateIsNeverDeletedByTheEndOfTheRunOrWhileKept) {
    TempDir dir;
    std::string intermediate = dir.File("x.int");
    RunInside([&](int, char**) {
        pvx::Options().intermediate_name = intermediate;
        // Created in mode 2 with the temporary tag, just like the files that the end of the run
        // deletes. Being the named intermediate is what spares it.
        pvx::FileOpenTracked(intermediate.c_str(), 2, pvx::kTagTemporary);
        // Must be set before the FileDelete call, since that is the call it has to hold back.
        pvx::Options().keep_intermediate = true;
        pvx::FileDelete(intermediate.c_str());
        EXPECT_TRUE(Exists(intermediate));
        return 0;
    });
    // Checked again outside the run, because the deletions at its end have happened only now.
    EXPECT_TRUE(Exists(intermediate));
}

TEST(FileLayer, TemporariesAreCreatedFreshAndPrivate) {
    TempDir dir;
    WriteFile(dir.File("taken"), "someone else's");
    RunInside([&](int, char**) {
        // A temporary is never opened over an existing file: the open fails instead of emptying
        // it, and the contents are compared again after the run.
        EXPECT_EQ(pvx::FileOpenTracked(dir.File("taken").c_str(), 2, pvx::kTagTemporary),
                  pvx::kNoFile);
        std::string name;
        pvx::FileHandle h = pvx::TempCreate(dir.File("doc.int").c_str(), name);
        EXPECT_NE(h, pvx::kNoFile);
        struct stat st {};
        EXPECT_EQ(::stat(name.c_str(), &st), 0);
        // Only the owner may read and write the temporary, with no access for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        return 0;
    });
    EXPECT_EQ(ReadFile(dir.File("taken")), "someone else's");
    // The file from TempCreate is gone as well, so it was entered for deletion without a separate
    // call.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"taken"}));
}

TEST(FileLayer, TempNamesLieBesideTheReference) {
    TempDir dir;
    RunInside([&](int, char**) {
        struct Case {
            std::string reference;
            std::string directory;
        } cases[] = {{dir.File("doc.tmp"), dir.path() + "/"},
                     {"C:\\work\\doc.tmp", "C:\\work\\"},
                     {"doc.tmp", ""},
                     {"", ""}};
        for (auto& c : cases) {
            std::string name;
            EXPECT_EQ(pvx::TempName(c.reference.c_str(), name), 0);
            // The 12 characters are PX, six digits and .TMP (2 + 6 + 4). The assertion stops the
            // test on a wrong length, because the substr calls and the loop below rely on it.
            ASSERT_EQ(name.size(), c.directory.size() + 12) << name;
            EXPECT_EQ(name.substr(0, c.directory.size() + 2), c.directory + "PX");
            EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
            for (size_t i = c.directory.size() + 2; i < name.size() - 4; ++i) {
                EXPECT_TRUE(name[i] >= '0' && name[i] <= '9') << name;
            }
        }
        std::string a, b;
        pvx::TempName("x", a);
        pvx::TempName("x", b);
        EXPECT_NE(a, b);  // the counter moves on
    });
}

TEST(FileLayer, NamesFromADocumentAreLookedForBesideIt) {
    TempDir in;
    TempDir elsewhere;
    WriteFile(in.File("sub.doc"), "beside");
    WriteFile(elsewhere.File("other.doc"), "elsewhere");
    RunInside([&](int, char**) {
        // Only the directory of this name matters here: main.doc itself is never created.
        std::string reference = in.File("main.doc");
        struct Case {
            std::string name;
            std::string expected;
        } cases[] = {
            {"sub.doc", in.File("sub.doc")},                             // bare name beside
            {"missing.doc", "missing.doc"},                              // not there: as given
            {"Z:\\old\\sub.doc", in.File("sub.doc")},                    // dead path: beside
            {elsewhere.File("other.doc"), elsewhere.File("other.doc")},  // exists: unchanged
        };
        for (auto& c : cases) {
            EXPECT_EQ(std::string(pvx::ResolveBesideFile(c.name.c_str(), reference.c_str())),
                      c.expected)
                << c.name;
        }
        return 0;
    });
}

TEST(FileLayer, ByteOrderHelpers) {
    const uint8_t b1234[] = {0x12, 0x34, 0x56, 0x78};
    const uint8_t ffff[] = {0xFF, 0xFF};
    EXPECT_EQ(pvx::GetInt16(b1234, 0), 0x3412);
    EXPECT_EQ(pvx::GetInt16(b1234, 1), 0x1234);
    EXPECT_EQ(pvx::GetInt16(b1234, 2), 0x3412);  // any flag but 1 is little-endian
    // The same two bytes FF FF are sign-extended to -1 here and read as 65535 by the unsigned
    // reader.
    EXPECT_EQ(pvx::GetInt16(ffff, 0), -1);
    EXPECT_EQ(pvx::GetUInt16(ffff, 0), 65535);
    EXPECT_EQ(pvx::GetInt32(b1234, 0), 0x78563412);
    EXPECT_EQ(pvx::GetInt32(b1234, 1), 0x12345678);
    uint8_t out[4] = {};
    pvx::PutInt32(0x11223344, out, 0);
    // Flag 0 stores the low byte of 0x11223344 first, which is 0x44; flag 1 stores the high byte
    // 0x11 first.
    EXPECT_EQ(out[0], 0x44);
    pvx::PutInt32(0x11223344, out, 1);
    EXPECT_EQ(out[0], 0x11);
    pvx::PutInt16(-2, out, 0);
    EXPECT_EQ(pvx::GetInt16(out, 0), -2);
    EXPECT_EQ(pvx::ByteOrder16(0x1234, 1), 0x3412);
    EXPECT_EQ(pvx::ByteOrder32(0x12345678, 0), 0x12345678u);
}

TEST(FileLayer, PathParts) {
    struct Case {
        const char* path;
        const char* name;
        const char* directory;
        const char* extension;
    } cases[] = {
        {"C:\\DOCS\\LETTER.DOC", "LETTER", "C:\\DOCS\\", "DOC"},
        {"/home/u/a.b.c", "a", "/home/u/", "c"},
        {"D:", "", "D:", ""},
        {"plain", "plain", "", ""},
    };
    for (auto& c : cases) {
        // The name ends at the first dot and the extension starts after the last one, so a.b.c
        // gives "a" and "c" and the middle part is in neither. The directory keeps its trailing
        // separator, and a drive's colon counts as one.
        EXPECT_EQ(pvx::PathPart(c.path, 0), c.name) << c.path;
        EXPECT_EQ(pvx::PathPart(c.path, 1), c.directory) << c.path;
        EXPECT_EQ(pvx::PathPart(c.path, 2), c.extension) << c.path;
    }
    std::string joined = "x";
    // PathJoin appends to the string it is given: "x" becomes "xdir/name.ext". The dot is added
    // only with a non-empty extension, and a null directory adds nothing, so the second call
    // appends just "more".
    pvx::PathJoin("dir/", "name", "ext", joined);
    pvx::PathJoin(nullptr, "more", "", joined);
    EXPECT_EQ(joined, "xdir/name.extmore");
}

}  // namespace

namespace {

// Offsets past 2 GiB: a sparse file costs no disk, and every position is reached.
TEST(FileLayer, FilesPastTwoGigabytesArePositionedAndSized) {
    TempDir dir;
    const std::string name = dir.File("big.bin");
    // The 64-bit literal is needed because 5 << 30 does not fit in an int. Cut to 32 bits the
    // offset would become 1 GiB + 17, so a narrowed position shows up in the comparisons.
    constexpr int64_t kFar = (int64_t{5} << 30) + 17;  // 5 GiB and a little
    int result = RunInside([&](int, char**) {
        pvx::FileHandle h = pvx::FileOpenMode(name.c_str(), 2);
        ASSERT_NE(h, pvx::kNoFile);
        EXPECT_EQ(pvx::FileSeek(h, kFar, 0), kFar);
        // One byte written at kFar makes the file kFar + 1 bytes long, which is what the seek to
        // the end and FileSizeByName must both report.
        EXPECT_EQ(pvx::FileWrite(h, "Z", 1), 1);
        EXPECT_EQ(pvx::FileSeek(h, 0, 2), kFar + 1);
        // One step back from the end lands on the byte just written, so the read that follows must
        // return it.
        EXPECT_EQ(pvx::FileSeek(h, -1, 1), kFar);
        char c = 0;
        EXPECT_EQ(pvx::FileRead(h, &c, 1), 1);
        EXPECT_EQ(c, 'Z');
        pvx::FileClose(h);
        EXPECT_EQ(pvx::FileSizeByName(name.c_str()), kFar + 1);
    });
    EXPECT_EQ(result, 0);
}

}  // namespace

// The exception list: blocks appended per run, byte for byte; the ignore set; marks in the
// document; and failures of the list file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "test_filter.h"

namespace {

using layoutfixture::Rec;
namespace codes = pvx::codes;

// Both constants must stay above kDocument, whose initializer reads them: objects at namespace
// scope in one file are initialized in the order of their definitions. Neither may ever enter the
// code table, which the first test checks with FindCode.
const int kUnknownA = pvx::CodePack("ZZZ");
const int kUnknownB = pvx::CodePack("QQ1");

// Two records no writer handles, one of them holding nested records three deep, between
// text, records of the ignore set and a paragraph end.
const std::string kDocument =
    Rec(codes::SourceFilterId, {"19"}) + "a" +
    Rec(kUnknownA, {"1", "x" + Rec(codes::HiddenText, {Rec(codes::BoldOn, {"500"}) + "y"})}) + "b" +
    Rec(codes::DocumentSummary, {"subject", "", "author"}) + Rec(codes::QuietCode7E77) +
    Rec(kUnknownB) + "c" + Rec(codes::HardReturn);

// There is one result per record handed to ExceptionListNote, in document order, and open keeps
// what ExceptionListOpen returned. For kDocument that makes five results; the two unknown records
// are at index 1 and 4.
struct Noted {
    std::vector<int> results;
    int open = -1;
};

// The dispatcher of a "to" side that handles text and HardReturn only: it reads ESC, GS and
// the letters itself and hands every other record to the list.
Noted Convert(pvx::FileHandle in, pvx::FileHandle out, pvx::MarkWriterFn mark = nullptr) {
    Noted noted;
    // The name comes from the parsed options, so ParseOptions must have run before this function.
    noted.open = pvx::ExceptionListOpen(pvx::Options().exception_list_name.c_str(), mark);
    for (int b = pvx::InByte(); b != -1; b = pvx::InByte()) {
        if (b != 0x1B) {
            pvx::OutByte(b);
            continue;
        }
        pvx::InByte();  // GS
        // The three letters have no terminating zero, so the array is not a C string.
        char letters[3];
        for (char& c : letters)
            c = static_cast<char>(pvx::InByte());
        if (pvx::CodePack(letters) == codes::HardReturn) {
            // The input still stands inside the record, after its letters. Without this skip its
            // RS would be copied into the document as text.
            pvx::CodeSkip();
            pvx::OutByte('\n');
            continue;
        }
        noted.results.push_back(pvx::ExceptionListNote(in, out, letters));
        // ExceptionListNote overwrites the first letter with RS, so the letters are of no use to
        // the caller after the call.
        EXPECT_EQ(letters[0], '\x1E');
    }
    pvx::ExceptionListClose();
    return noted;
}

struct Result {
    int code = -1;
    Noted noted;
    std::string document;  // what the run wrote
};

Result RunTo(const testfilter::TempDir& dir, const std::string& input,
             const std::vector<std::string>& options, const std::string& target = "out.txt",
             pvx::MarkWriterFn mark = nullptr) {
    testfilter::WriteFile(dir.File("in.int"), input);
    testfilter::RunSpec spec;
    spec.first = dir.File("in.int");
    spec.second = dir.File(target);
    spec.options = options;
    Result r;
    r.code = testfilter::RunFilter(spec, [&](int argc, char** argv) {
        pvx::ParseOptions(argc - 2, argv + 2);
        pvx::FileHandle in = pvx::FileOpenMode(spec.first.c_str(), 1);
        pvx::FileHandle out = pvx::FileOpenMode(spec.second.c_str(), 2);
        EXPECT_EQ(pvx::StreamOpen(in, out, 4096), 0);
        // Convert reads and writes through the open stream, and the stream is closed while both of
        // its file handles are still valid.
        r.noted = Convert(in, out, mark);
        pvx::StreamClose();
        pvx::FileClose(in);
        pvx::FileClose(out);
    });
    r.document = testfilter::ReadFile(spec.second);
    return r;
}

std::string Block(const std::string& target) {
    static const char kHeader[] = "PALVEX Exception List \0\r\nFor file ==> \0";
    // The header contains zero bytes, so its length is passed explicitly; as a C string it would
    // end after "List ". Subtracting 1 drops the terminator that the compiler adds but keeps the
    // zero written at the end, which belongs to the block.
    return std::string(kHeader, sizeof kHeader - 1) + target + "\r\n\r\n<ZZZ>\r\n<QQ1>\r\n";
}

TEST(ExceptionList, EachRunAppendsOneBlockWithALinePerUnhandledRecord) {
    ASSERT_EQ(pvx::FindCode(kUnknownA), nullptr);
    ASSERT_EQ(pvx::FindCode(kUnknownB), nullptr);
    testfilter::TempDir dir;
    const std::string list = dir.File("ex.lst");
    Result first = RunTo(dir, kDocument, {"/PE=" + list});
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.noted.open, 0);
    // Five records reach the list: the source filter, ZZZ, the summary, the quiet code and QQ1.
    // The bold record nested inside ZZZ gives no result of its own, since the outer record is
    // skipped as a whole.
    EXPECT_EQ(first.noted.results, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(first.document, "abc\n");  // every skipped record skipped whole
    EXPECT_EQ(testfilter::ReadFile(list), Block(dir.File("out.txt")));

    Result second = RunTo(dir, kDocument, {"/PE=" + list}, "second.txt");
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(testfilter::ReadFile(list),
              Block(dir.File("out.txt")) + Block(dir.File("second.txt")));

    // A run that meets only codes of the ignore set adds nothing.
    std::string quiet;
    // A 't' after each record shows that skipping stopped at the right place: the document must
    // end up with one per code. The list stays unchanged to the byte, so a run without anything to
    // report does not even write a header.
    for (int code : pvx::ExceptionIgnoreCodes())
        quiet += Rec(code, {"1"}) + "t";
    Result third = RunTo(dir, quiet, {"/PE=" + list});
    EXPECT_EQ(third.document, std::string(pvx::ExceptionIgnoreCodes().size(), 't'));
    EXPECT_EQ(testfilter::ReadFile(list),
              Block(dir.File("out.txt")) + Block(dir.File("second.txt")));
}

int g_counted_marks = 0;
int CountingMark(int byte) {
    // The byte is passed on as well as counted, so the document comes out the same as without a
    // mark writer. The counter is global because the writer is a plain function without a context
    // argument.
    ++g_counted_marks;
    return pvx::PutOutputByteCounted(byte);
}

TEST(ExceptionList, MarksGoIntoTheDocumentAndNoFileIsTouched) {
    testfilter::TempDir dir;
    const std::string list = dir.File("ex.lst");
    // Both options are given on purpose: marks in the document take precedence, and the list file
    // is not even created.
    Result r = RunTo(dir, kDocument, {"/PC", "/PE=" + list});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.document, "a<ZZZ> b<QQ1> c\n");
    EXPECT_FALSE(testfilter::Exists(list));

    g_counted_marks = 0;
    r = RunTo(dir, kDocument, {"/PC"}, "counted.txt", CountingMark);
    EXPECT_EQ(r.document, "a<ZZZ> b<QQ1> c\n");
    // Each mark is six bytes with its trailing space, "<ZZZ> " and "<QQ1> ", and all twelve must
    // pass through the given writer.
    EXPECT_EQ(g_counted_marks, 12);
}

TEST(ExceptionList, WithoutEitherOptionRecordsAreSkippedSilently) {
    testfilter::TempDir dir;
    Result r = RunTo(dir, kDocument, {});
    EXPECT_EQ(r.document, "abc\n");
    EXPECT_EQ(r.noted.results, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.int", "out.txt"}));
}

TEST(ExceptionList, AListThatCannotBeOpenedFailsEachReportButTheRecordsStillGo) {
    testfilter::TempDir dir;
    Result r = RunTo(dir, kDocument, {"/PE=" + dir.File("missing/ex.lst")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.noted.open, 6);
    // Only the two unknown records report 7. Records of the ignore set never need the file, so
    // they give 0 although opening it failed.
    EXPECT_EQ(r.noted.results, (std::vector<int>{0, 7, 0, 0, 7}));
    EXPECT_EQ(r.document, "abc\n");
}

// A host that serves every file from memory; writes to the list file answer as told.
struct MemoryHost {
    std::map<std::string, std::string> files;
    std::map<intptr_t, std::pair<std::string, size_t>> open;  // name, position
    intptr_t next = 100;
    int32_t list_write_answer = 0;
};
// The callbacks have no argument for a host object, so they find it here. RunOnHost sets it before
// the run and clears it afterwards.
MemoryHost* g_host = nullptr;

intptr_t HostOpen(const char* name, int32_t mode, int32_t) {
    // Mode 1 requires an existing file. Mode 2 creates or empties it, and mode 4 starts at its
    // end, creating it if needed through the map's index operator.
    if (mode == 1 && g_host->files.count(name) == 0) return -1;
    if (mode == 2) g_host->files[name].clear();
    size_t position = mode == 4 ? g_host->files[name].size() : 0;
    g_host->open[g_host->next] = {name, position};
    return g_host->next++;
}
int32_t HostRead(intptr_t h, void* buffer, int32_t count) {
    auto& [name, position] = g_host->open.at(h);
    const std::string& data = g_host->files[name];
    // The inner min keeps the unsigned subtraction from wrapping when a seek went past the end:
    // with 10 bytes and position 12 the result is 0, which the reader sees as the end of the file.
    auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count),
                                                   data.size() - std::min(position, data.size())));
    std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
    position += static_cast<size_t>(n);
    return n;
}
int32_t HostWrite(intptr_t h, const void* buffer, int32_t count) {
    auto& [name, position] = g_host->open.at(h);
    // Nothing is stored for the list file; the answer alone plays the failure, -1 for an error and
    // 0 for a write that took no bytes.
    if (name == "ex.lst") return g_host->list_write_answer;
    std::string& data = g_host->files[name];
    // The string must grow first, because replace needs the position to lie within it. With 5
    // bytes, position 3 and count 4 it grows to 7, and bytes 3 to 6 are then overwritten.
    data.resize(std::max(data.size(), position + static_cast<size_t>(count)));
    data.replace(position, static_cast<size_t>(count), static_cast<const char*>(buffer),
                 static_cast<size_t>(count));
    position += static_cast<size_t>(count);
    return count;
}
int32_t HostClose(intptr_t h) {
    g_host->open.erase(h);
    return 0;
}
int32_t HostSeek(intptr_t h, int32_t offset, int32_t origin) {
    auto& [name, position] = g_host->open.at(h);
    size_t base = origin == 0 ? 0 : origin == 1 ? position : g_host->files[name].size();
    // A negative offset wraps when cast, but the unsigned sum wraps back: from the end of 10
    // bytes, -3 gives 7.
    position = base + static_cast<size_t>(offset);
    return static_cast<int32_t>(position);
}
int32_t HostDelete(const char* name) {
    g_host->files.erase(name);
    return 0;
}

Result RunOnHost(MemoryHost& host) {
    g_host = &host;
    host.files["in.int"] = kDocument;
    // The order of the entries is fixed, since each callback loses its own type in the cast and is
    // known only by its place. The null entry closes the table.
    PvxCallback table[] = {reinterpret_cast<PvxCallback>(&HostOpen),
                           reinterpret_cast<PvxCallback>(&HostRead),
                           reinterpret_cast<PvxCallback>(&HostWrite),
                           reinterpret_cast<PvxCallback>(&HostClose),
                           reinterpret_cast<PvxCallback>(&HostSeek),
                           reinterpret_cast<PvxCallback>(&HostDelete),
                           nullptr};
    testfilter::RunSpec spec;
    spec.first = "in.int";
    spec.second = "out.txt";
    spec.options = {"/PE=ex.lst"};
    spec.callbacks = table;
    Result r;
    r.code = testfilter::RunFilter(spec, [&](int argc, char** argv) {
        pvx::ParseOptions(argc - 2, argv + 2);
        pvx::FileHandle in = pvx::FileOpenMode("in.int", 1);
        pvx::FileHandle out = pvx::FileOpenMode("out.txt", 2);
        EXPECT_EQ(pvx::StreamOpen(in, out, 4096), 0);
        r.noted = Convert(in, out);
        pvx::StreamClose();
    });
    // The lookup uses find because the index operator would create an empty out.txt, and the
    // caller could no longer see that the run had deleted its target.
    if (auto it = host.files.find("out.txt"); it != host.files.end()) r.document = it->second;
    g_host = nullptr;
    return r;
}

// An error answer of -1 costs only the report: each unknown record gives 7 and the conversion
// finishes. An answer of 0 ends the whole run with the write error code.
TEST(ExceptionList, WriteFailuresOfTheList) {
    MemoryHost failing;
    failing.list_write_answer = -1;
    Result r = RunOnHost(failing);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.noted.results, (std::vector<int>{0, 7, 0, 0, 7}));
    EXPECT_EQ(r.document, "abc\n");

    MemoryHost full;  // a write that takes nothing: the disk is full
    full.list_write_answer = 0;
    r = RunOnHost(full);
    EXPECT_EQ(r.code, pvx::kExitWriteError);
    // The results are empty because the run ended inside Convert, which never returned, so its
    // value was never assigned to r.noted.
    EXPECT_TRUE(r.noted.results.empty());
    EXPECT_EQ(full.files.count("out.txt"), 0u);  // the failed run's target is gone
}

}  // namespace

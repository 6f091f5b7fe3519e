// Conversion options: the option forms, continuation texts, option files, the dependent-file
// list, side-file paths and recorded temporaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_internal.h"
#include "test_filter.h"

namespace {

using pvx::Options;
using pvx::RunOptions;
using testfilter::Exists;
using testfilter::ReadFile;
using testfilter::RunFilter;
using testfilter::RunInside;
using testfilter::RunSpec;
using testfilter::TempDir;
using testfilter::WriteFile;

// An argument vector as a document routine gets it: program, document, then the options.
class Args {
  public:
    // The pointers go into the strings of text_, so every string must be in place before the first
    // data() is taken; growing the vector afterwards could move them. A copy of an Args would
    // still point into the strings of the one it was made from. The null entry ends the vector as
    // it does for main.
    Args(std::string document, std::vector<std::string> options) {
        text_ = {"PROGRAM", std::move(document)};
        text_.insert(text_.end(), options.begin(), options.end());
        for (std::string& s : text_)
            argv_.push_back(s.data());
        argv_.push_back(nullptr);
    }
    // Counts the options alone, without program and document: two options make four strings, and 4
    // - 2 = 2.
    int count() const { return static_cast<int>(text_.size()) - 2; }
    // Points at the third entry, but the two before it must remain reachable: ParseOptions is
    // given no other source for the program and document names, which the tests find in Options()
    // afterwards.
    char** options() { return argv_.data() + 2; }

  private:
    std::vector<std::string> text_;
    std::vector<char*> argv_;
};

// Does not reset anything first. Options() is shared by all tests, so a caller that needs the
// defaults calls ResetOptions itself, and one that leaves it out is checking what survives from
// one parse to the next.
uint32_t Parse(const std::string& document, std::vector<std::string> options) {
    Args args(document, std::move(options));
    pvx::ParseOptions(args.count(), args.options());
    return Options().option_word;
}

TEST(Options, EachFormSetsItsFieldAndBits) {
    using Check = void (*)(const RunOptions&);
    struct Case {
        const char* option;
        // The value ParseOption returns, holding the bits of this one option. Options that only
        // fill in a field return 0.
        uint32_t bits;
        // Looks at the fields the option should have set; null where the bits say all there is to
        // check.
        Check check;
    } cases[] = {
        {"/A", 0x4000, nullptr},
        {"/B", 0x1, nullptr},
        {"/Bxyz", 0x1, nullptr},
        {"/BP=12", 0, [](const RunOptions& o) { EXPECT_EQ(o.bp, 12); }},
        {"/BP", 0, [](const RunOptions& o) { EXPECT_EQ(o.bp, 0); }},
        {"/BT=side.bti", 0, [](const RunOptions& o) { EXPECT_EQ(o.bti_name, "side.bti"); }},
        {"/BTside", 0, [](const RunOptions& o) { EXPECT_EQ(o.bti_name, "side"); }},
        {"/CP850", 0, [](const RunOptions& o) { EXPECT_EQ(o.code_page, 850); }},
        {"/cp 1250", 0, [](const RunOptions& o) { EXPECT_EQ(o.code_page, 1250); }},
        {"/CP50", 0, [](const RunOptions& o) { EXPECT_EQ(o.code_page, 437); }},
        {"/CP10000", 0, [](const RunOptions& o) { EXPECT_EQ(o.code_page, 437); }},
        {"/CDC", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x1u); }},
        {"/DT", 0, [](const RunOptions& o) { EXPECT_TRUE(o.keep_intermediate); }},
        {"/Dx", 0, [](const RunOptions& o) { EXPECT_FALSE(o.keep_intermediate); }},
        {"/ERRORS=err.txt", 0, [](const RunOptions& o) { EXPECT_EQ(o.err_text, "err.txt"); }},
        {"/ERR", 0, [](const RunOptions& o) { EXPECT_FALSE(o.err_text); }},
        {"/E=ename", 0, [](const RunOptions& o) { EXPECT_EQ(o.e_name, "ename"); }},
        {"/Ftext here", 0, [](const RunOptions& o) { EXPECT_EQ(o.f_text, "text here"); }},
        {"/GD", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x3u); }},
        {"/GX", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x5u); }},
        {"/GRR", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x11u); }},
        {"/GRE", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x21u); }},
        {"/gRer", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x41u); }},
        {"/GVR", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x91u); }},
        {"/GVRH", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x491u); }},
        {"/GVX", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x111u); }},
        {"/GER", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x601u); }},
        {"/G1", 0,
         [](const RunOptions& o) {
             // Unlike other /G forms, such as /Gzz with its 0x1, this one sets its own field and
             // leaves the graphics flags at 0.
             EXPECT_TRUE(o.g1);
             EXPECT_EQ(o.graphics_flags, 0u);
         }},
        {"/GEX0A0b0C0D", 0, [](const RunOptions& o) { EXPECT_EQ(o.parent_block, 0x0D0C0B0Au); }},
        {"/GEX12zz", 0, [](const RunOptions& o) { EXPECT_EQ(o.parent_block, 0x12u); }},
        {"/GS100,200", 0,
         [](const RunOptions& o) {
             // The comma parts the two numbers; in the next case, which has no comma, the second
             // number is 0.
             EXPECT_EQ(o.gs_first, 100);
             EXPECT_EQ(o.gs_second, 200);
         }},
        {"/GS12", 0,
         [](const RunOptions& o) {
             EXPECT_EQ(o.gs_first, 12);
             EXPECT_EQ(o.gs_second, 0);
         }},
        {"/GTF33", 0, [](const RunOptions& o) { EXPECT_EQ(o.gtf, 33); }},
        {"/GTF-3", 0, [](const RunOptions& o) { EXPECT_EQ(o.gtf, 0); }},  // digits only
        {"/GRAPHICS=gfx", 0, [](const RunOptions& o) { EXPECT_EQ(o.grap_text, "gfx"); }},
        {"/Gzz", 0, [](const RunOptions& o) { EXPECT_EQ(o.graphics_flags, 0x1u); }},
        {"/IF", 0x2000, nullptr},
        {"/INx=7", 0x400, [](const RunOptions& o) { EXPECT_EQ(o.in, 7); }},
        {"/IN", 0, [](const RunOptions& o) { EXPECT_EQ(o.in, -1); }},
        {"/INxy=7", 0, [](const RunOptions& o) { EXPECT_EQ(o.in, -1); }},
        {"/I", 0x2, nullptr},
        {"/Ixyz", 0x2, nullptr},
        {"/L", 0, [](const RunOptions& o) { EXPECT_EQ(o.lw_word, 0u); }},
        {"/W", 0, [](const RunOptions& o) { EXPECT_EQ(o.lw_word, 0u); }},
        {"/MZmz text", 0, [](const RunOptions& o) { EXPECT_EQ(o.mz_text, "mz text"); }},
        {"/Mx", 0, [](const RunOptions& o) { EXPECT_EQ(o.mz_text, ""); }},
        {"/N", 0x80, nullptr},
        {"/Nothing", 0x80, nullptr},
        {"/NRabc", 0x200, [](const RunOptions& o) { EXPECT_EQ(o.r_name, "abc"); }},
        {"/OO", 0, [](const RunOptions& o) { EXPECT_EQ(o.o_byte, 1); }},
        {"/ON", 0, [](const RunOptions& o) { EXPECT_EQ(o.o_byte, 2); }},
        {"/OP", 0, [](const RunOptions& o) { EXPECT_EQ(o.o_byte, 4); }},
        {"/OD", 0, [](const RunOptions& o) { EXPECT_EQ(o.o_byte, 0xC); }},
        {"/OUab=9", 0x400, [](const RunOptions& o) { EXPECT_EQ(o.ou, 9); }},
        {"/OUa=9", 0, [](const RunOptions& o) { EXPECT_EQ(o.ou, -1); }},
        {"/P", 0x40, nullptr},
        {"/Pxyz", 0, nullptr},
        {"/PC", 0x28, nullptr},
        {"/PE", 0x8, [](const RunOptions& o) { EXPECT_EQ(o.exception_list_name, "except.lst"); }},
        {"/PE=mylist.txt", 0x8,
         [](const RunOptions& o) { EXPECT_EQ(o.exception_list_name, "mylist.txt"); }},
        {"/PID=42", 0, [](const RunOptions& o) { EXPECT_EQ(o.pid, 42); }},
        {"/Ppicture=p.wmf", 0, [](const RunOptions& o) { EXPECT_EQ(o.picture_text, "p.wmf"); }},
        {"/Q -12", 0, [](const RunOptions& o) { EXPECT_EQ(o.q, -12); }},
        {"/Q99999999999", 0, [](const RunOptions& o) { EXPECT_EQ(o.q, INT32_MAX); }},
        {"/RL=deps.lst", 0,
         [](const RunOptions& o) { EXPECT_EQ(o.dependent_list_name, "deps.lst"); }},
        {"/RF=D:\\OUT", 0,
         [](const RunOptions& o) {
             // The directory and the flag are separate because /RF without a name is also valid:
             // it sets the flag alone, and OutputFilePath then uses the directory of the reference
             // file.
             EXPECT_EQ(o.output_directory, "D:\\OUT");
             EXPECT_TRUE(o.output_directory_flag);
         }},
        {"/RF", 0,
         [](const RunOptions& o) {
             EXPECT_FALSE(o.output_directory);
             EXPECT_TRUE(o.output_directory_flag);
         }},
        {"/RULER=r", 0, [](const RunOptions& o) { EXPECT_EQ(o.rul_text, "r"); }},
        {"/RUL", 0x0, [](const RunOptions& o) { EXPECT_EQ(o.r_name, ""); }},
        {"/Rsheet1", 0x100, [](const RunOptions& o) { EXPECT_EQ(o.r_name, "sheet1"); }},
        {"/RLx", 0x100, [](const RunOptions& o) { EXPECT_EQ(o.r_name, "Lx"); }},
        {"/Sab", 0,
         [](const RunOptions& o) {
             // Two characters are enough for this text to open, while /Sa is too short and leaves
             // it unset. Mode 2 marks it as the text that unmarked entries will join.
             EXPECT_EQ(o.s_text, "ab");
             EXPECT_EQ(o.continuation_mode, 2);
         }},
        {"/Sa", 0, [](const RunOptions& o) { EXPECT_FALSE(o.s_text); }},
        {"/SETx", 0, [](const RunOptions& o) { EXPECT_FALSE(o.s_text); }},
        {"/T=other.int", 0,
         [](const RunOptions& o) { EXPECT_EQ(o.intermediate_name, "other.int"); }},
        {"/Tx", 0, [](const RunOptions& o) { EXPECT_EQ(o.intermediate_name, "pvx99int.tmp"); }},
        {"/TW", 0x1000, nullptr},
        {"/V2x", 0, [](const RunOptions& o) { EXPECT_EQ(o.version_code, "2x"); }},
        {"/V123456789012345678901234567890123", 0,
         [](const RunOptions& o) { EXPECT_EQ(o.version_code, "12345678901234567890123456789"); }},
        {"/Xabc", 0,
         [](const RunOptions& o) {
             // This text needs three characters, one more than /S: /Xab below sets nothing. While
             // it is open the mode is 1.
             EXPECT_EQ(o.x_text, "abc");
             EXPECT_EQ(o.continuation_mode, 1);
         }},
        {"/Xab", 0, [](const RunOptions& o) { EXPECT_FALSE(o.x_text); }},
        // Either marker, either case, leading blanks; an unmarked entry is an option too.
        {"-n", 0x80, nullptr},
        {"  \t/a", 0x4000, nullptr},
        {"N", 0x80, nullptr},
        // No form: nothing set, nothing given.
        {"//***", 0, nullptr},
        {"/", 0, nullptr},
        {"", 0, nullptr},
        {"/H", 0, nullptr},
        {"/Jx", 0, nullptr},
        {"/K", 0, nullptr},
        {"/U", 0, nullptr},
        {"/Y", 0, nullptr},
        {"-Zabort=4", 0, nullptr},
        {"/1", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Fields keep their values between calls. Without the reset, /CP50 would find the 1250
        // left by the case before it, not the default 437 that an out-of-range code page has to
        // leave alone.
        pvx::ResetOptions();
        EXPECT_EQ(pvx::ParseOption(c.option), c.bits);
        if (c.check != nullptr) c.check(Options());
    }
    pvx::ResetOptions();
}

TEST(Options, BtiNameFromTheDocument) {
    struct Case {
        const char* document;
        // Empty when there is no document name to derive one from.
        std::optional<std::string> bti;
    } cases[] = {
        {"C:\\DOCS\\LETTER.DOC", "C:\\DOCS\\LETTER.bti"}, {"letter.v2.doc", "letter.v2.bti"},
        {"C:\\my.dir\\LETTER", "C:\\my.dir\\LETTER.bti"},  // the "." is not the extension's
        {"/home/a/NOTES", "/home/a/NOTES.bti"},           {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // Only the last extension is replaced, so letter.v2.doc becomes letter.v2.bti. A dot
        // before the last separator belongs to a directory, and then .bti is added to the whole
        // name.
        Parse(c.document, {"/BT"});
        EXPECT_EQ(Options().bti_name, c.bti);
        pvx::ResetOptions();
        // An equals sign with nothing after it has to act like the bare option, not as an empty
        // name.
        Parse(c.document, {"/BT="});
        EXPECT_EQ(Options().bti_name, c.bti);
        pvx::ResetOptions();
    }
}

TEST(Options, ParseOptionsKeepsNamesAndStartsTheWordAfresh) {
    pvx::ResetOptions();
    // /N gives 0x80, /PE 0x8 and /B 0x1, together 0x89; /V1 and /T only set fields.
    EXPECT_EQ(Parse("C:\\IN\\A.DOC", {"/N", "/PE", "/V1", "/B", "/T=a.int"}), 0x89u);
    EXPECT_EQ(Options().program_name, "PROGRAM");
    EXPECT_EQ(Options().document_name, "C:\\IN\\A.DOC");
    EXPECT_EQ(Options().version_code, "1");
    EXPECT_EQ(Options().intermediate_name, "a.int");
    // There is deliberately no reset before this parse. The 0x88 of the first one is gone, so the
    // word was not carried on, while the 0x1 is there without any /B: each parse starts the word
    // from that bit.
    EXPECT_EQ(Parse("B.DOC", {"/A"}), 0x4001u);
    EXPECT_EQ(Options().document_name, "B.DOC");
    pvx::ResetOptions();
}

TEST(Options, ContinuationTexts) {
    pvx::ResetOptions();
    // Unmarked entries join the open text until the next option; after it they are options.
    EXPECT_EQ(Parse("doc", {"/Xabc", "def", "  ghi", "/B", "N"}), 0x81u);
    // Entries are joined with one space and lose their leading blanks, so "  ghi" adds "ghi". /B
    // closes the text, which is why the N after it counts as an option and adds 0x80.
    EXPECT_EQ(Options().x_text, "abc def ghi");
    EXPECT_EQ(Options().continuation_mode, 0);
    pvx::ResetOptions();
    // /X closes the /S text and opens its own, so "more" goes to the later of the two.
    Parse("doc", {"/Sfirst", "second", "/Xlong", "more"});
    EXPECT_EQ(Options().s_text, "first second");
    EXPECT_EQ(Options().x_text, "long more");
    // Nothing closed the last text, so the mode is still open when the parse ends. The parse below
    // depends on this state.
    EXPECT_EQ(Options().continuation_mode, 1);
    // A text the next parse finds open does not swallow its first entry.
    EXPECT_EQ(Parse("doc", {"N"}), 0x81u);
    EXPECT_EQ(Options().x_text, "long more");
    pvx::ResetOptions();
}

TEST(Options, NothingCarriesOverToTheNextRun) {
    TempDir dir;
    RunSpec first;
    first.first = dir.File("one.int");
    first.second = dir.File("one.out");
    // One option for each sort of state that could leak: a number, a name, a directory with its
    // flag, an open text and a switch. The recorded temporary adds a list.
    first.options = {"/CP850", "/PE=list.txt", "/RF=out", "/Xtext", "more", "/DT"};
    RunFilter(first, [](int argc, char** argv) {
        // A filter is called with the whole argument vector, so the two leading entries are
        // skipped here just as Args::options() does.
        pvx::ParseOptions(argc - 2, argv + 2);
        EXPECT_EQ(Options().code_page, 850);
        EXPECT_EQ(Options().x_text, "text more");
        pvx::RecordTempFile("t.tmp");
        return 0;
    });
    RunSpec second;
    second.first = dir.File("two.int");
    second.second = dir.File("two.out");
    RunFilter(second, [&](int argc, char** argv) {
        pvx::ParseOptions(argc - 2, argv + 2);
        const RunOptions& o = Options();
        // No ResetOptions stands between the two runs, so starting a run must itself bring the
        // defaults back. The intermediate name is the exception among the values below: it comes
        // from this run's first path.
        EXPECT_EQ(o.code_page, 437);
        EXPECT_EQ(o.exception_list_name, "except.lst");
        EXPECT_FALSE(o.output_directory_flag);
        EXPECT_FALSE(o.x_text);
        EXPECT_FALSE(o.keep_intermediate);
        EXPECT_TRUE(o.temp_files.empty());
        EXPECT_EQ(o.intermediate_name, dir.File("two.int"));
        EXPECT_EQ(o.version_code, "0");
        return 0;
    });
}

TEST(Options, TheWrappersOwnOptionsAreParsedLikeTheHosts) {
    RunSpec spec;
    spec.first = "/nonexistent/vorlin-test/w.int";
    spec.second = "/nonexistent/vorlin-test/w.out";
    // No /V appears in the options below, so the "2x" found in the version code has to come from
    // this format name.
    spec.format = "Test format two";
    spec.options = {"/N"};
    // Filled inside the run and checked after it. The 0x81 expected is the 0x80 of /N with the 0x1
    // that every parse starts from.
    uint32_t word = 0;
    RunFilter(spec, [&](int argc, char** argv) {
        pvx::ParseOptions(argc - 2, argv + 2);
        word = Options().option_word;
        EXPECT_EQ(Options().version_code, "2x");
        // The run's first path becomes the intermediate file and its second the document. Neither
        // has to exist, since parsing handles names only.
        EXPECT_EQ(Options().intermediate_name, "/nonexistent/vorlin-test/w.int");
        EXPECT_EQ(Options().document_name, "/nonexistent/vorlin-test/w.out");
        return 0;
    });
    EXPECT_EQ(word, 0x81u);
}

TEST(Options, NextLineSplitsAtRunsOfLineEnds) {
    const char* text = "/N\r\n\n\r/PE=x\n  /A";
    std::vector<std::string> lines;
    std::string line;
    // NextLine fills in one line and returns the start of the next, having stepped over the whole
    // run of line ends between them. Each call moves forward, so the loop ends at the NUL.
    for (const char* p = text; *p != '\0';) {
        p = pvx::NextLine(p, line);
        lines.push_back(line);
    }
    // Any mix of CR and LF counts as one break, so no empty lines appear. Leading blanks stay in
    // the line and are left for ParseOption to skip.
    EXPECT_EQ(lines, (std::vector<std::string>{"/N", "/PE=x", "  /A"}));
}

TEST(Options, OptionFiles) {
    struct Case {
        const char* name;
        std::string text;
        // Just the bits of the options in the file, without the 0x1 that ParseOptions adds: /A and
        // /TW give 0x4000 + 0x1000 = 0x5000. The case with a NUL gives its length of 8 explicitly,
        // because the literal would otherwise end at the NUL and /PE would not be in the file at
        // all.
        uint32_t bits;
    } cases[] = {
        {"two lines", "/N\r\n/PE\r\n", 0x88},
        {"text after ^Z is not read", "/N\r\n\x1A/PE\r\n", 0x80},
        {"runs of line ends, no final line end", "\r\n\r\n  /A\n\n\r/TW", 0x5000},
        {"a NUL ends the text", std::string("/N\n\0/PE\n", 8), 0x80},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("opts.txt"), c.text);
        RunInside([&](int, char**) {
            EXPECT_EQ(pvx::ReadOptionFile(dir.File("opts.txt").c_str()), c.bits);
            return 0;
        });
    }
    RunInside([](int, char**) {
        // A file that cannot be opened and a null name both count as a file without options;
        // neither stops the run.
        EXPECT_EQ(pvx::ReadOptionFile("/nonexistent/vorlin-test/opts.txt"), 0u);
        EXPECT_EQ(pvx::ReadOptionFile(nullptr), 0u);
        return 0;
    });
}

TEST(Options, AnOptionFileInPlaceOfTheDocumentOrAsAnOption) {
    TempDir dir;
    WriteFile(dir.File("opts.txt"), "/N\r\n/Xcontinued\r\ntext\r\n/CP850\r\n");
    RunInside([&](int, char**) {
        // The file stands where the document name would be and its options count with those of the
        // command line: 0x80 from /N in the file, 0x4000 from /A, and the starting 0x1.
        EXPECT_EQ(Parse("/C=" + dir.File("opts.txt"), {"/A"}), 0x4081u);
        // Lines of a file continue an open text as separate arguments do, and the /CP850 line
        // closes it.
        EXPECT_EQ(Options().x_text, "continued text");
        EXPECT_EQ(Options().code_page, 850);
        pvx::ResetOptions();
        // The equals sign is optional and the letter may be in either case; both spellings have to
        // give the same word.
        EXPECT_EQ(Parse("doc", {"-c" + dir.File("opts.txt")}), 0x81u);
        pvx::ResetOptions();
        EXPECT_EQ(Parse("doc", {"/C=" + dir.File("opts.txt")}), 0x81u);
        return 0;
    });
}

TEST(Options, OptionFilesNestToAFixedDepth) {
    TempDir dir;
    // Each file sets Q to its number and names the next one.
    for (int i = 1; i <= 12; ++i) {
        // Q is set before the next file is named, so every deeper file overwrites it and the final
        // value is the number of the last file that was read.
        WriteFile(dir.File("f" + std::to_string(i)),
                  "/Q" + std::to_string(i) + "\r\n/C=" + dir.File("f" + std::to_string(i + 1)));
    }
    WriteFile(dir.File("self"), "/C=" + dir.File("self") + "\r\n/N\r\n");
    RunInside([&](int, char**) {
        Parse("doc", {"/C=" + dir.File("f1")});
        // Starting from f1, the number of the last file read is the depth itself.
        EXPECT_EQ(Options().q, pvx::kOptionFileDepth);
        // A file that names itself ends, and its other lines still count.
        EXPECT_EQ(pvx::ReadOptionFile(dir.File("self").c_str()), 0x80u);
        // The depth is back at 0 after each file.
        Parse("doc", {"/C=" + dir.File("f3")});
        // Counting from f3, the last file is two further on. The loop above writes 12 files, so
        // the check holds only while kOptionFileDepth is at most 10; a larger depth needs more
        // files.
        EXPECT_EQ(Options().q, pvx::kOptionFileDepth + 2);
        return 0;
    });
}

TEST(Options, LongOptionLinesAreKeptWhole) {
    TempDir dir;
    std::string ruler(3000, 'r');
    // Only the name is stored, so no such file has to exist, and its length cannot run into a
    // limit of the file system.
    std::string list = dir.File(std::string(300, 'L'));
    WriteFile(dir.File("opts.txt"), "/RUL=" + ruler + "\r\n/PE=" + list + "\r\n/N\r\n");
    RunInside([&](int, char**) {
        // 0x8 from /PE and 0x80 from /N. The last line shows that reading goes on correctly after
        // the two long ones.
        EXPECT_EQ(pvx::ReadOptionFile(dir.File("opts.txt").c_str()), 0x88u);
        EXPECT_EQ(Options().rul_text, ruler);
        EXPECT_EQ(Options().exception_list_name, list);
        return 0;
    });
}

TEST(Options, AnOptionFileThatCannotBeBufferedGivesNothing) {
    TempDir dir;
    WriteFile(dir.File("opts.txt"), "/N\r\n");
    RunInside([&](int, char**) {
        // The gate refuses one size alone: the 4 bytes of the file plus the 10 that its buffer
        // takes in addition. Both the text written above and this sum have to change together, or
        // the gate refuses nothing.
        auto old = pvx::detail::SetMemAllocGate([](size_t size) { return size != 4 + 10; });
        EXPECT_EQ(pvx::ReadOptionFile(dir.File("opts.txt").c_str()), 0u);
        // The former gate has to be put back before the second read. That read then gives 0x80,
        // which shows that the refused buffer was the only reason for the 0.
        pvx::detail::SetMemAllocGate(old);
        EXPECT_EQ(pvx::ReadOptionFile(dir.File("opts.txt").c_str()), 0x80u);
        return 0;
    });
}

TEST(Options, DependentFileList) {
    TempDir dir;
    std::string list = dir.File("deps.lst");
    RunInside([&](int, char**) {
        // Without "/RL=" nothing is written anywhere.
        pvx::AddDependentFile("A.WMF", 2);
        EXPECT_FALSE(Exists(list));
        Parse("doc", {"/RL=" + list});
        // Goes one past the kinds that have a word of their own. Kind 0 gets an empty word and
        // kind 9 a question mark, and both still get their line.
        for (int kind = 0; kind <= 9; ++kind) {
            pvx::AddDependentFile(("F" + std::to_string(kind)).c_str(), kind);
        }
        // A null name adds no line, as the comparison after the run shows.
        pvx::AddDependentFile(nullptr, 2);
        return 0;
    });
    using namespace std::string_literals;
    // The s suffix keeps the NUL between name and kind. As plain literals the lines would end at
    // it, and the words would be lost from the expected text.
    const std::string all_kinds =
        "F0\0\r\n"s
        "F1\0ole\r\n"s
        "F2\0graphic\r\n"s
        "F3\0stylesheet\r\n"s
        "F4\0text\r\n"s
        "F5\0spreadsheet\r\n"s
        "F6\0formatting\r\n"s
        "F7\0footnote\r\n"s
        "F8\0dependent\r\n"s
        "F9\0?\r\n"s;
    EXPECT_EQ(ReadFile(list), all_kinds);
    // A later run appends.
    RunInside([&](int, char**) {
        Parse("doc", {"/RL=" + list});
        pvx::AddDependentFile("A.WMF", 2);
        return 0;
    });
    // The list now has the earlier ten lines and one more, so it is opened for appending and is
    // not a temporary that goes with its run.
    EXPECT_EQ(ReadFile(list), all_kinds + "A.WMF\0graphic\r\n"s);
}

TEST(Options, OutputFilePath) {
    struct Case {
        std::vector<std::string> options;
        // Its directory is used when /RF names none. If it has no directory either, as with
        // "A.DOC", the result is the bare file name.
        const char* reference;
        const char* name;
        const char* result;
    } cases[] = {
        {{}, "C:\\DOCS\\A.DOC", "C:\\TMP\\PIC.WMF", "C:\\TMP\\PIC.WMF"},
        {{"/RF=D:\\OUT"}, "C:\\DOCS\\A.DOC", "C:\\TMP\\PIC.WMF", "D:\\OUT\\PIC.WMF"},
        {{"/RF=D:\\OUT\\"}, "C:\\DOCS\\A.DOC", "C:\\TMP\\PIC.WMF", "D:\\OUT\\PIC.WMF"},
        {{"/RF=/out/"}, "/in/a.doc", "/tmp/pic.wmf", "/out/pic.wmf"},
        {{"/RF=D:"}, "C:\\DOCS\\A.DOC", "PIC.WMF", "D:PIC.WMF"},
        {{"/RF"}, "C:\\DOCS\\A.DOC", "C:\\TMP\\PIC.WMF", "C:\\DOCS\\PIC.WMF"},
        {{"/RF="}, "/in/a.doc", "pic.wmf", "/in/pic.wmf"},
        {{"/RF"}, "A.DOC", "C:\\TMP\\PIC.WMF", "PIC.WMF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no /RF" : c.options[0]);
        pvx::ResetOptions();
        Parse("doc", c.options);
        // Starts with other text so that a result that was appended to, or not set at all, would
        // show.
        std::string result = "old";
        EXPECT_EQ(pvx::OutputFilePath(c.reference, c.name, result), 0);
        // A separator is added only where one is needed: "D:\OUT" gets one, "D:\OUT\" and "/out/"
        // do not get a second, and "D:" stays without, giving D:PIC.WMF.
        EXPECT_EQ(result, c.result);
    }
    // Leaves no /RF behind for the tests that follow, since the options outlive the test.
    pvx::ResetOptions();
}

TEST(Options, RecordedTemporariesAreDeletedInOrder) {
    TempDir dir;
    // The second of the three names is left unwritten on purpose: c.tmp, recorded after it, must
    // still be deleted.
    WriteFile(dir.File("a.tmp"), "a");
    WriteFile(dir.File("c.tmp"), "c");
    RunInside([&](int, char**) {
        pvx::RecordTempFile(dir.File("a.tmp").c_str());
        pvx::RecordTempFile(dir.File("b.tmp").c_str());  // never made: passed over
        pvx::RecordTempFile(dir.File("c.tmp").c_str());
        // The list keeps each name in the order of the calls, whether or not the file exists.
        EXPECT_EQ(
            Options().temp_files,
            (std::vector<std::string>{dir.File("a.tmp"), dir.File("b.tmp"), dir.File("c.tmp")}));
        pvx::DeleteRecordedTemps();
        return 0;
    });
    EXPECT_TRUE(dir.List().empty());
}

}  // namespace

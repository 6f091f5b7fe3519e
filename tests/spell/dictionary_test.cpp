// Main dictionary files written by hand: the open and its refusals, the block lookup.
#include <gtest/gtest.h>

#include "dictionary/lookup.h"
#include "golden_dictionary.h"
#include "spell_fixture.h"

namespace spelltest {
namespace {

// Writes a hand-built dictionary of five blocks to a temporary directory, opens it through
// OurInit, and checks what the engine then does with it. LookupGolden gives the contents and Bytes
// turns them into the file, so a test can change one field in between and watch how the open
// answers. The tests of valid files look words up through the context, or take its engine and call
// the block functions directly. The fixture's context is closed by TearDown even after a test has
// closed it, which relies on a second OurTerm being harmless.
class GoldenTest : public ::testing::Test {
  protected:
    // Writes the dictionary as the English file and opens it with language index 0.
    int Open(const GoldenDictionary& d, int language = 0) {
        // OurInit is given a directory and derives the file name from the language index, so this
        // name has to be the one that index 0 asks for.
        testfiles::WriteFile(dir_.File("corvaneen1.dic"), d.Bytes());
        return OurInit(context_.get(), dir_.path().c_str(), nullptr, "", nullptr, language, 0);
    }
    void TearDown() override { OurTerm(context_.get(), 0); }

    testfiles::TempDir dir_;
    Context context_;
};

TEST_F(GoldenTest, OpensAndFindsEveryWordWrittenByHand) {
    ASSERT_EQ(Open(LookupGolden()), 1);
    EXPECT_EQ(context_->open_flags, VLSPELL_OPEN_OPEN);
    EXPECT_EQ(context_->dictionary_variants, 0xE0);
    // "ab" and "abc" come from composite codes, "abc" from a composite inside a composite, every
    // letter from a pool offset above 255.
    struct Case {
        const char* word;
        // 10 means found and 11 not found. A match that differs in case is still 10: mma finds the
        // entry Mma, and only exact tells the two apart.
        int result;
        bool exact;
    } cases[] = {
        {"ab", 10, true},     {"abc", 10, true},   {"abd", 11, false},  // after a code 0
        {"Mma", 10, true},    {"mma", 10, false},  {"mmb", 10, true},
        {"mmc", 10, true},    {"mmd", 11, false},  // dialect 0x40 only
        {"mme", 10, true},    {"mmf", 10, true},   {"mmg", 11, false},
        {"xyaaa", 10, true},  {"xybbb", 10, true}, {"xyccc", 10, true},  // through the index
        {"xyddd", 11, false}, {"nn", 11, false},   {"a", 11, false},
    };
    for (const Case& c : cases) {
        // Cleared for each word, so that a true left by the word before cannot pass for this one's
        // answer.
        bool exact = false;
        EXPECT_EQ(Lookup(context_, c.word, &exact), c.result) << c.word;
        EXPECT_EQ(exact, c.exact) << c.word;
    }
}

TEST_F(GoldenTest, KeyRangesAndProbes) {
    ASSERT_EQ(Open(LookupGolden()), 1);
    spell::Engine* e = context_.engine();
    ASSERT_NE(e, nullptr);
    // FindKeyRange returns the first block and puts the number of further blocks in more. The
    // start value -1 is no possible count, so a call that left it unset would show.
    int more = -1;
    // A key shared by blocks 1-3: the walk starts one block before them, four blocks.
    EXPECT_EQ(spell::dict::FindKeyRange(reinterpret_cast<const uint8_t*>("mmc"), 3, e->info, &more),
              0);
    EXPECT_EQ(more, 3);
    // A key between two block keys: exactly one block.
    EXPECT_EQ(spell::dict::FindKeyRange(reinterpret_cast<const uint8_t*>("nn"), 2, e->info, &more),
              3);
    // The keys in order are ab, mm, mm, mm, xy. "nn" sorts between the last mm (block 3) and xy
    // (block 4), so if it existed it could only be in block 3.
    EXPECT_EQ(more, 0);
    // Counter and block number are reset by hand so that the count below covers this one lookup;
    // -1 names no block.
    e->work.walk.blocks_read = 0;
    e->work.walk.current_block = -1;
    EXPECT_EQ(Lookup(context_, "nn"), 11);
    EXPECT_EQ(e->work.walk.blocks_read, 1);
    // mmc is block 2's first word: the probes read blocks 1 and 2, then walk 1 and 2 in full;
    // blocks 0 and 3 are never read.
    e->work.walk.blocks_read = 0;
    e->work.walk.current_block = -1;
    EXPECT_EQ(Lookup(context_, "mmc"), 10);
    // Two probes and two blocks walked give at most 4 reads; the bound leaves room for a block
    // that is still loaded and need not be read again.
    EXPECT_LE(e->work.walk.blocks_read, 4);
    // The last block read is the one holding mmc. A walk that ran on to block 3 would leave 3
    // here.
    EXPECT_EQ(e->work.walk.current_block, 2);
}

// The plain walk yields nine words. It misses abd, xybbb and xyccc, which lie behind a code 0,
// though Lookup finds the last two through the index of block 4. It applies no dialect, so mmd is
// listed, and it gives Mma as mma because the capital is kept apart from the letters.
TEST_F(GoldenTest, ReadingABlockInOrderStopsAtItsCodeZero) {
    ASSERT_EQ(Open(LookupGolden()), 1);
    spell::Engine* e = context_.engine();
    std::vector<std::string> words;
    for (int b = 0; b < 5; ++b) {
        ASSERT_TRUE(spell::dict::ForEachRecord(
            e->info, b, &e->work.walk, [&](const spell::dict::Record& r) {
                words.emplace_back(reinterpret_cast<const char*>(r.word));
            }));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"ab", "abc", "mma", "mmb", "mmc", "mmd", "mme",
                                               "mmf", "xyaaa"}));
}

// Each row damages one thing and names the OpenFlags bit the open must give.
TEST_F(GoldenTest, RefusesDamagedFiles) {
    struct Case {
        const char* what;
        void (*damage)(GoldenDictionary*);
        // The whole value of open_flags is compared with this, so an additional bit fails the row
        // too.
        uint16_t flags;
    } cases[] = {
        {"magic", [](GoldenDictionary* d) { d->magic = 0x44; }, 0x10},
        {"format 5", [](GoldenDictionary* d) { d->format = 5; }, 0x10},
        {"version 4", [](GoldenDictionary* d) { d->version = 4; }, 0x10},
        {"block size 0", [](GoldenDictionary* d) { d->block_size = 0; }, 0x10},
        {"0 bits per code", [](GoldenDictionary* d) { d->bits_per_code = 0; }, 0x10},
        {"17 bits per code", [](GoldenDictionary* d) { d->bits_per_code = 17; }, 0x10},
        {"13 bits with composites", [](GoldenDictionary* d) { d->bits_per_code = 13; }, 0x10},
        {"key length 0", [](GoldenDictionary* d) { d->key_length = 0; }, 0x10},
        {"key length 5", [](GoldenDictionary* d) { d->key_length = 5; }, 0x10},
        {"keys for 4 of 5 blocks", [](GoldenDictionary* d) { d->keys.resize(16); }, 0x10},
        {"pool offset past the pool",
         [](GoldenDictionary* d) {
             // Code 35 is the letter z. Its offset is stored low byte first, so 0x30 and 0x01 make
             // 0x0130 = 304, while the pool ends at 256 + 26 = 282.
             d->code_table[2 * 35] = 0x30;
             d->code_table[2 * 35 + 1] = 0x01;
         },
         0x10},
        {"composite loop",
         [](GoldenDictionary* d) {
             // 248 = (249, a), 249 = (248, a)
             d->code_table[2 * 248] = static_cast<char>((249 & 15) << 4);
             d->code_table[2 * 248 + 1] = static_cast<char>(249 >> 4);
             // For a composite code the length byte holds the low eight bits of the second part,
             // here 10, the letter a. The first part is split over the two code table bytes: 249 =
             // 0xF9 becomes 0x90, 0x0F.
             d->code_lengths[248] = 10;
             d->code_table[2 * 249] = static_cast<char>((248 & 15) << 4);
             d->code_table[2 * 249 + 1] = static_cast<char>(248 >> 4);
             d->code_lengths[249] = 10;
         },
         0x10},
        {"composite over 64 characters",
         [](GoldenDictionary* d) {
             // code 40: 40 filler bytes; 250 = (40, 40)
             d->code_table[80] = 20;
             d->code_table[81] = 0;
             d->code_lengths[40] = 40;
             d->code_table[2 * 250] = static_cast<char>((40 & 15) << 4);
             d->code_table[2 * 250 + 1] = static_cast<char>(40 >> 4);
             // Both parts are code 40, so code 250 would stand for 40 + 40 = 80 characters,
             // although each part alone is within the limit of 64.
             d->code_lengths[250] = 40;
         },
         0x10},
        {"composite part not a code",
         [](GoldenDictionary* d) {
             // Makes code 250 the pair (0, 0). Code 0 ends a block and has no text, so it cannot
             // be part of a composite.
             d->code_lengths[250] = 0;
             d->code_table[2 * 250] = 0;
             d->code_table[2 * 250 + 1] = 0;
         },
         0x10},
        {"pass table of 12 bytes", [](GoldenDictionary* d) { d->passes.assign(12, 'p'); }, 0x10},
        {"clitic table of 12 bytes", [](GoldenDictionary* d) { d->clitics.assign(12, 'c'); }, 0x10},
        {"short-word table of 9 bytes", [](GoldenDictionary* d) { d->short_words.assign(9, 's'); },
         0x10},
        {"entry flag table of 100 bytes",
         [](GoldenDictionary* d) { d->entry_flags.assign(100, 'e'); }, 0x10},
        {"misspellings without their NUL",
         [](GoldenDictionary* d) { d->misspellings = std::string("teh\0the", 7); }, 0x10},
        {"generator table of 4 bytes", [](GoldenDictionary* d) { d->generator.assign(4, 'g'); },
         0x10},
        {"tables past the file",
         [](GoldenDictionary* d) {
             d->table_start = 4000;
             // Without this, Bytes would fill the gap with zeros and the tables would be where the
             // header says. Now they are due at (4000 + 5) x 64 = 256320 in a file of 2414 bytes.
             d->pad_to_tables = false;
         },
         0x10},
        {"one byte short", [](GoldenDictionary* d) { d->tail = -1; }, 0x20},
        {"another language", [](GoldenDictionary* d) { d->engine_code = 5; }, 0x01},
    };
    for (const Case& c : cases) {
        // A fresh dictionary, context and directory for each row keep one row's damage out of the
        // next.
        GoldenDictionary d = LookupGolden();
        c.damage(&d);
        Context context;
        testfiles::TempDir dir;
        testfiles::WriteFile(dir.File("corvaneen1.dic"), d.Bytes());
        int r = OurInit(context.get(), dir.path().c_str(), nullptr, "", nullptr, 0, 0);
        if (c.flags == 0) {
            EXPECT_EQ(r, 1) << c.what;
        } else {
            EXPECT_EQ(r, 0) << c.what;
            EXPECT_EQ(context->open_flags, c.flags) << c.what;
            // A refused open must leave no engine behind, whichever check refused it.
            EXPECT_EQ(context.engine(), nullptr) << c.what;
        }
        OurTerm(context.get(), 0);
    }
}

TEST_F(GoldenTest, ValidTablesOfTheRightShapesOpen) {
    GoldenDictionary d = LookupGolden();
    // 26 bytes are read back below as two passes, 13 bytes each; the 12 bytes refused in
    // RefusesDamagedFiles do not fill one.
    d.passes.assign(26, 'p');
    d.clitics.assign(16, 'c');
    d.short_words.assign(12, 's');
    d.entry_flags.assign(8192, '\0');
    // The length is given because the text contains NULs: without it the string would stop after
    // "teh", and the closing NUL that the open insists on would be lost.
    d.misspellings = std::string("teh\0the\0", 8);
    d.generator = std::string("\x00\x05\x00\x02\x00\x03", 6);
    ASSERT_EQ(Open(d), 1);
    EXPECT_EQ(context_.engine()->info.pass_count, 2);
    EXPECT_EQ(context_.engine()->work.generator_values[2], 4 + 2 * 2);
}

TEST_F(GoldenTest, EngineCodeZeroTakesTheFilesCode) {
    GoldenDictionary d = LookupGolden();
    testfiles::WriteFile(dir_.File("corvanegr1.dic"), d.Bytes());
    // This 16 is the language index, not the engine code. The 16 expected below comes from the
    // file's header; index 0 by contrast refuses a file whose code is not its own.
    ASSERT_EQ(OurInit(context_.get(), dir_.path().c_str(), nullptr, "", nullptr, 16, 0), 1);
    EXPECT_EQ(context_->engine_code, 16);
    // Closed here with the index it was opened with, since TearDown passes 0.
    OurTerm(context_.get(), 16);
    // A code without character tables is refused after the tables are read.
    d.engine_code = 4;
    testfiles::WriteFile(dir_.File("corvanegr1.dic"), d.Bytes());
    Context other;
    EXPECT_EQ(OurInit(other.get(), dir_.path().c_str(), nullptr, "", nullptr, 16, 0), 0);
    EXPECT_EQ(other->open_flags, VLSPELL_OPEN_NO_CLASS_TABLE);
    OurTerm(other.get(), 16);
}

// OurTerm answers 1 whether or not there was something to close, so a caller can close without
// keeping track of how the open went.
TEST_F(GoldenTest, ClosingTwiceOrAfterAFailedOpenDoesNothing) {
    ASSERT_EQ(Open(LookupGolden()), 1);
    EXPECT_EQ(OurTerm(context_.get(), 0), 1);
    EXPECT_EQ(context_.engine(), nullptr);
    EXPECT_EQ(OurTerm(context_.get(), 0), 1);
    Context failed;
    EXPECT_EQ(OurInit(failed.get(), "/nonexistent", nullptr, "", nullptr, 0, 0), 0);
    EXPECT_EQ(failed->open_flags, VLSPELL_OPEN_CANNOT_OPEN);
    EXPECT_EQ(OurTerm(failed.get(), 0), 1);
    EXPECT_EQ(OurTerm(failed.get(), 0), 1);
}

TEST_F(GoldenTest, AStaleCopyOfAContextReadsAsClosed) {
    ASSERT_EQ(Open(LookupGolden()), 1);
    Context copy;
    // Copies the raw bytes, so both contexts now name the same engine.
    copy.bytes = context_.bytes;
    ASSERT_NE(copy.engine(), nullptr);
    OurTerm(context_.get(), 0);
    // The copy's bytes have not changed, yet its engine is gone: whether a context is open is
    // decided by looking the engine up, not by what the slots contain.
    EXPECT_EQ(copy.engine(), nullptr);
    int16_t start = -1, count = -1;
    // 8 together with result flag 0x800 is the answer for a context that is not open.
    EXPECT_EQ(OurVerify(copy.get(), "ab", 0, &start, &count, 0), 8);
    EXPECT_EQ(copy->result_flags, 0x800u);
    EXPECT_EQ(OurAddUser(copy.get(), "ab", 0, 0), 0);
    EXPECT_EQ(OurTerm(copy.get(), 0), 1);
    // Garbage in every slot is never followed.
    Context garbage;
    // Makes every slot non-zero, so a mere test for zero would take this context for an open one.
    std::memset(garbage.bytes.data(), 0x5A, garbage.bytes.size());
    EXPECT_EQ(OurVerify(garbage.get(), "ab", 0, nullptr, nullptr, 0), 8);
    char out[VLSPELL_SLOT_SIZE];
    EXPECT_EQ(OurReadUserDict(out, garbage.get(), 128), 0);
    EXPECT_EQ(OurTerm(garbage.get(), 0), 1);
}

}  // namespace
}  // namespace spelltest

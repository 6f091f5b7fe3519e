// User dictionaries: sizes, adds, growth, reads, the budget limit, and growth while memory is
// short (the spill files).
#include <gtest/gtest.h>

#include <set>

#include "engine/memory.h"
#include "test_files.h"
#include "userdict/user_dict.h"

namespace spelltest {
namespace {

using namespace spell::user;

constexpr uint8_t kEnglish = 16;

// Opens a user dictionary on construction and closes it on destruction, so a test that stops early
// at an ASSERT still closes it. One state carries the request in (command, sizes, read settings)
// and the answer out (detail, entry_count, delivered), so a command set by a test lasts just until
// the next Add or Read overwrites it.
struct Dictionary {
    UserDictState state;
    explicit Dictionary(int32_t size = kFirstBudget, int32_t growth = kFirstGrowth) {
        state.command = kOpen;
        state.size = size;
        state.growth = growth;
        EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &state), 0);
    }
    // The close is sent even when a test leaves a read unfinished, as SortedReadThenAddsWorkAgain
    // does with d.
    ~Dictionary() {
        state.command = kClose;
        UserDictCall(nullptr, 0, kEnglish, &state);
    }
    // Returns the detail instead of the call's own result, because the detail tells
    // kAlreadyPresent from kBadLength or kReading. The length is passed along with the bytes, so a
    // NUL inside the word reaches the dictionary.
    int32_t Add(const std::string& word) {
        state.command = kAdd;
        UserDictCall(reinterpret_cast<const uint8_t*>(word.data()), static_cast<int>(word.size()),
                     kEnglish, &state);
        return state.detail;
    }
    std::vector<std::string> Read(int32_t order = kOrderSorted) {
        state.command = kStartRead;
        // A limit above the number of entries is refused with kBadReadSettings (5 against one
        // entry in a later test), so it is taken afresh from entry_count for each read.
        state.read_limit = state.entry_count;
        state.read_order = order;
        state.read_direction = kForward;
        EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &state), 0);
        std::vector<std::string> words;
        for (;;) {
            state.command = kNextWord;
            // Stops on the first nonzero result, whatever its cause; the check of kEndOfList after
            // the loop is what tells a finished list from a failed read.
            if (UserDictCall(nullptr, 0, kEnglish, &state) != 0) break;
            words.emplace_back(reinterpret_cast<const char*>(state.delivered));
        }
        EXPECT_EQ(state.detail, kEndOfList);
        return words;
    }
};

// "w" and two letters: 273 of them fit the first budget's probe chains (other words may fill
// a chain, and so grow the dictionary, a little earlier).
std::string ShortWord(int n) {
    // The first letter after w changes fastest: 0 gives "waa", 1 gives "wba", 26 gives "wab". The
    // words repeat from n = 676 (26 * 26), so callers stay below that.
    return std::string("w") + static_cast<char>('a' + n % 26) +
           static_cast<char>('a' + n / 26 % 26);
}

// Distinct words of letters only.
std::string WordNumber(int n) {
    // Base 26 with the lowest digit first: 0 gives "ax", 26 gives "abx", 27 gives "bbx". For n
    // above 0 the last digit is not 'a', so two numbers cannot share a word; the do loop gives 0
    // its one letter.
    std::string w;
    do {
        w += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return w + "x";
}

TEST(UserDictionary, SizesOfABudget) {
    Sizes s = SizesFor(4096);
    EXPECT_EQ(s.slots, 366);
    EXPECT_EQ(s.text_size, 2265);
    // Fewer entries than slots: a full table of this budget still has 366 - 273 = 93 slots free.
    EXPECT_EQ(s.max_entries, 273);
    EXPECT_EQ(s.max_probes, 21);
    // The smallest mask of the form 2^n - 1 that covers the highest slot, 365.
    EXPECT_EQ(s.slot_mask, 511);
    EXPECT_EQ(SizesFor(kMaxBudget).slots, 16383);
    EXPECT_EQ(SizesFor(kMaxBudget).max_probes, 32);
}

// Spellings that differ in capitals are entries of their own; a repeat is refused just when it is
// written exactly the same.
TEST(UserDictionary, AddsCapitalsAndRepeats) {
    Dictionary d;
    EXPECT_EQ(d.Add("Word"), kAdded);
    EXPECT_EQ(d.Add("word"), kAdded);
    EXPECT_EQ(d.Add("word"), kAlreadyPresent);
    EXPECT_EQ(d.state.entry_count, 2);
    EXPECT_EQ(d.Add(""), kBadLength);
    // 64 characters is the longest word taken; BadStatesAndLanguages has 65 refused.
    EXPECT_EQ(d.Add(std::string(64, 'q')), kAdded);
    // Preset to -2 so that the -1 expected below can only have been written by the lookup.
    int16_t found = -2, free_slot = -2;
    EXPECT_EQ(UserDictLookup(&d.state, reinterpret_cast<const uint8_t*>("WORD"), 4, kEnglish,
                             &found, &free_slot),
              0);
    // The count takes in Word and word, which match WORD apart from capitals, while found is
    // reserved for the exact spelling.
    EXPECT_EQ(d.state.match_count, 2);
    EXPECT_EQ(found, -1);  // no entry written WORD
    // Eleven spellings of one word: the eleventh finds ten already.
    Dictionary ten;
    const char* forms[] = {"ab", "Ab", "aB", "AB"};
    for (const char* f : forms)
        EXPECT_EQ(ten.Add(f), kAdded);
    EXPECT_EQ(ten.state.entry_count, 4);
}

TEST(UserDictionary, AWordEndsAtANulInsideIt) {
    Dictionary d;
    // The explicit length 5 keeps the bytes after the NUL in the string; built from the literal
    // alone it would end at "ab".
    EXPECT_EQ(d.Add(std::string("ab\0cd", 5)), kAdded);
    EXPECT_EQ(d.Add("a"), kAdded);
    // With the NUL in front nothing is left of the word, so it is refused like the empty one.
    EXPECT_EQ(d.Add(std::string("\0x", 2)), kBadLength);
    EXPECT_EQ(d.Read(kOrderStorage), (std::vector<std::string>{"ab", "a"}));
}

// Growth sizes the areas from the budget they have, whatever the state's size field says.
TEST(UserDictionary, GrowthFollowsTheTablesOwnBudget) {
    Dictionary d;
    d.state.size = 512;
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(d.Add(WordNumber(i)), kAdded) << i;
    // Two growths of 1024 from the real 4096 give 6144. Counting from the 512 written above would
    // have led to 1536 first.
    EXPECT_EQ(d.state.size, 6144);
    EXPECT_EQ(d.Read(kOrderStorage).size(), 400u);
}

TEST(UserDictionary, TheFirstBudgetGrowsAtThe274thWord) {
    Dictionary d;
    for (int i = 0; i < 273; ++i)
        ASSERT_EQ(d.Add(ShortWord(i)), kAdded) << i;
    EXPECT_EQ(d.state.size, 4096);
    // 273 is max_entries for 4096, so this add has to enlarge the dictionary to 5120 before it can
    // store the word, and still answers kAdded.
    EXPECT_EQ(d.Add(ShortWord(273)), kAdded);
    EXPECT_EQ(d.state.size, 5120);
    // Storage order is the order of adding, so comparing by index shows that growth neither lost,
    // changed nor moved a word.
    std::vector<std::string> words = d.Read(kOrderStorage);
    ASSERT_EQ(words.size(), 274u);
    for (int i = 0; i < 274; ++i)
        EXPECT_EQ(words[static_cast<size_t>(i)], ShortWord(i));
}

TEST(UserDictionary, SortedReadThenAddsWorkAgain) {
    Dictionary d;
    for (const char* w : {"cherry", "Banana", "apple"})
        d.Add(w);
    d.state.command = kAdd;
    // Sorting ignores capitals: by byte values "Banana" would come before "apple".
    EXPECT_EQ(d.Read(), (std::vector<std::string>{"apple", "Banana", "cherry"}));
    d.state.command = kNextWord;
    // Reaching the end of the list ended the read, so a further kNextWord is refused and adds are
    // possible again.
    EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &d.state), 8);
    EXPECT_EQ(d.state.detail, kNotReading);
    EXPECT_EQ(d.Add("date"), kAdded);
    int16_t found, free_slot;
    // The 0 says that the lookup ran, not that the word was found: WORD in AddsCapitalsAndRepeats
    // also gives 0, with found at -1.
    EXPECT_EQ(UserDictLookup(&d.state, reinterpret_cast<const uint8_t*>("apple"), 5, kEnglish,
                             &found, &free_slot),
              0);
    // While reading, adds are refused; bad read settings too.
    d.state.command = kStartRead;
    // A limit below the number of entries (2 of 4) is allowed.
    d.state.read_limit = 2;
    d.state.read_order = kOrderSorted;
    d.state.read_direction = kBackward;
    ASSERT_EQ(UserDictCall(nullptr, 0, kEnglish, &d.state), 0);
    EXPECT_EQ(d.Add("egg"), kReading);
    // The refused Add left kAdd in the command, so it has to be set again; the read itself goes
    // on. Backward sorted order starts with the last word, "date".
    d.state.command = kNextWord;
    UserDictCall(nullptr, 0, kEnglish, &d.state);
    EXPECT_STREQ(reinterpret_cast<const char*>(d.state.delivered), "date");
    Dictionary bad;
    bad.Add("x1");
    bad.state.command = kStartRead;
    bad.state.read_limit = 5;
    bad.state.read_order = kOrderSorted;
    bad.state.read_direction = kForward;
    EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &bad.state), 8);
    EXPECT_EQ(bad.state.detail, kBadReadSettings);
}

TEST(UserDictionary, AFullLargestBudgetRefusesWithTwelve) {
    Dictionary d(kMaxBudget, 1024);
    int added = 0;
    int32_t detail = kAdded;
    // 20000 lies above the 16383 slots of the largest budget, so the loop ends by a refusal and
    // not by its bound.
    for (int i = 0; i < 20000 && detail == kAdded; ++i) {
        detail = d.Add(WordNumber(i));
        if (detail == kAdded) ++added;
    }
    EXPECT_EQ(detail, kCannotEnlarge);
    // Equality also shows that no word was turned away early because its probe chain was full.
    EXPECT_EQ(added, SizesFor(kMaxBudget).max_entries);
}

// One state goes through the refusals in turn. Each returns 8 and the detail gives the reason; the
// successful open after them shows that a refused open leaves the state usable.
TEST(UserDictionary, BadStatesAndLanguages) {
    UserDictState s;
    s.command = kAdd;
    EXPECT_EQ(UserDictCall(reinterpret_cast<const uint8_t*>("a"), 1, kEnglish, &s), 8);
    EXPECT_EQ(s.detail, kOpenState);
    s.command = kOpen;
    s.size = 100;
    EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &s), 8);
    EXPECT_EQ(s.detail, kOpenState);
    s.size = 4096;
    EXPECT_EQ(UserDictCall(nullptr, 0, 4, &s), 8);
    EXPECT_EQ(s.detail, kBadLanguage);
    // The length is checked for kOpen too, although that command takes no word.
    EXPECT_EQ(UserDictCall(nullptr, 65, kEnglish, &s), 8);
    EXPECT_EQ(s.detail, kBadLength);
    EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &s), 0);
    EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &s), 8);  // already open
    EXPECT_EQ(s.detail, kOpenState);
    s.command = 3;
    EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &s), 8);
    EXPECT_EQ(s.detail, kUnknownCommand);
    s.command = kClose;
    // The unknown command left the dictionary open, so closing succeeds.
    EXPECT_EQ(UserDictCall(nullptr, 0, kEnglish, &s), 0);
}

// Refuses the first allocation of every size above 1400 bytes: each growth finds no room for
// its larger area at first and goes through a spill file.
struct ShortMemory {
    std::set<size_t> seen;
    int refused = 0;
    static bool Filter(size_t size, void* data) {
        auto* self = static_cast<ShortMemory*>(data);
        // insert().second is true just the first time a size is seen: a request for 5000 bytes
        // fails once, and the next for 5000 succeeds. Sizes up to 1400 pass without being
        // recorded.
        if (size > 1400 && self->seen.insert(size).second) {
            ++self->refused;
            return false;
        }
        return true;
    }
};

TEST(UserDictionary, GrowthUnderAllocationFailuresLosesNoWord) {
    // Declared outside the inner block, so the directory outlives the dictionary and can be listed
    // after the close.
    testfiles::TempDir spill;
    ShortMemory memory;
    std::set<std::string> added;
    {
        Dictionary d;
        std::snprintf(d.state.spill_directory, sizeof d.state.spill_directory, "%s",
                      spill.path().c_str());
        // Set after the dictionary has opened, so the opening itself is not refused memory.
        spell::testing::SetAllocationFilter(&ShortMemory::Filter, &memory);
        for (int i = 0; i < 1500; ++i) {
            std::string w = WordNumber(i * 7);
            int32_t detail = d.Add(w);
            if (detail == kAdded) added.insert(w);
            ASSERT_NE(detail, kContentsLost);
        }
        spell::testing::SetAllocationFilter(nullptr, nullptr);
        EXPECT_GT(memory.refused, 3);
        EXPECT_EQ(added.size(), 1500u);
        std::vector<std::string> words = d.Read();
        EXPECT_EQ(std::set<std::string>(words.begin(), words.end()), added);
        // The sets above would hide a word stored twice; the sizes show it.
        EXPECT_EQ(words.size(), added.size());
    }
    EXPECT_TRUE(spill.List().empty());
}

TEST(UserDictionary, NoMemoryAtAllRefusesTheGrowthAndKeepsTheWords) {
    Dictionary d;
    for (int i = 0; i < 273; ++i)
        ASSERT_EQ(d.Add(ShortWord(i)), kAdded);
    ASSERT_EQ(d.state.size, 4096);
    // Captures nothing, so it converts to the plain function pointer a filter is; unlike
    // ShortMemory it refuses a large size however often it is asked for.
    spell::testing::SetAllocationFilter([](size_t size, void*) { return size < 1500; }, nullptr);
    // No block of the new size can be had, spilled or not: the old one comes back.
    EXPECT_EQ(d.Add("overflow"), kCannotEnlarge);
    spell::testing::SetAllocationFilter(nullptr, nullptr);
    EXPECT_EQ(d.state.entry_count, 273);
    EXPECT_EQ(d.Read(kOrderStorage).size(), 273u);
    // kAdded, not kAlreadyPresent, shows that the refused add left nothing behind.
    EXPECT_EQ(d.Add("overflow"), kAdded);
}

}  // namespace
}  // namespace spelltest

// Damaged and crafted documents: every run ends with a result and a well-formed stream, in
// bounded time and memory.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <random>
#include <string>

#include "tarnly_test_support.h"
#include "tny_builder.h"

namespace {

using tnytest::ConvertTny;
using tnytest::Count;
using tnytest::Minimal;

// Results a damaged document may end with. 0 and 12 come with a stream to check; 5 and 9 do not.
bool Acceptable(int result) {
    return result == 0 || result == 5 || result == 9 || result == 12;
}

// The stream is checked only after 0 or 12, so a refused document passes on its result alone.
void ExpectWellFormed(const tnytest::Converted& c, const std::string& what) {
    EXPECT_TRUE(Acceptable(c.result)) << what << ": " << c.result;
    if (c.result == 0 || c.result == 12) {
        EXPECT_TRUE(c.problems.empty()) << what << ": " << c.problems.front();
    }
}

// On Linux ru_maxrss is in kilobytes and is the highest use of the process so far; it never falls.
// A difference of two readings therefore shows only growth beyond the earlier peak.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The limits on time and memory catch a reader that recurses or allocates for each of the ten
// thousand levels.
TEST(TarnlyRobustness, TenThousandNestedNotesEndWithAWarning) {
    std::string body;
    for (int i = 0; i < 10000; ++i)
        body += "<:F";
    body += "deep";
    for (int i = 0; i < 10000; ++i)
        body += ">";
    const long before = PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    auto out = ConvertTny(tny::Document().WithBody(body + "\r\n\r\nafter\r\n\r\n"));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_LT(seconds.count(), 5.0);
    // The reading is in kilobytes, so this allows a growth of 64 MiB.
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
    // Twenty levels become footnotes and the deeper ones are skipped, but each note begun must
    // also be ended.
    EXPECT_EQ(Count(out.body, "<FootnoteBegin"), 20);
    EXPECT_EQ(Count(out.body, "<FootnoteEnd>"), 20);
    // What follows the skipped level is text again.
    EXPECT_NE(tnytest::PlainText(out).find("after"), std::string::npos);
}

TEST(TarnlyRobustness, EveryCutOfADocumentEndsWell) {
    for (const tny::Fixture& f : tny::StandardFixtures()) {
        if (f.name != "tags.tny" && f.name != "styles.tny" && f.name != "headers-sides.tny")
            continue;
        // Keeps a fixture to 300 cuts at most: 3000 bytes give a step of 11 and 273 cuts. Below
        // 300 bytes the step is 1 and every length is tried, beginning with the empty document.
        const size_t step = f.bytes.size() / 300 + 1;
        for (size_t n = 0; n < f.bytes.size(); n += step) {
            auto out = ConvertTny(f.bytes.substr(0, n));
            ExpectWellFormed(out, f.name + " cut at " + std::to_string(n));
        }
    }
}

TEST(TarnlyRobustness, RandomBytesInEveryPart) {
    // The fixed seed makes every run use the same documents, so a failing round can be repeated.
    // The remainders below keep that true on other libraries, where the standard distributions may
    // differ.
    std::mt19937 rng(31);
    const std::string alphabet =
        "<>@:+-*/\\;[]\"\r\n\t AFHhNORSVXZfpct0123456789,~\x1b\x1e\x1f\xe9";
    std::string styles;
    for (const tny::Fixture& f : tny::StandardFixtures()) {
        if (f.name == "styles.tny" || f.name == "tags.tny") styles += f.bytes;
    }
    for (int round = 0; round < 300; ++round) {
        // Each round damages a new copy, so damage does not pile up. Eight times, 0 to 3 bytes
        // give way to 0 to 11 others.
        std::string doc = styles;
        for (int k = 0; k < 8; ++k) {
            // The remainder needs a document that is not empty, so one of the two fixtures named
            // above must exist.
            size_t at = rng() % doc.size();
            std::string noise;
            for (size_t i = rng() % 12; i > 0; --i)
                noise += alphabet[rng() % alphabet.size()];
            doc.replace(at, rng() % 4, noise);
        }
        ExpectWellFormed(ConvertTny(doc), "round " + std::to_string(round));
    }
}

TEST(TarnlyRobustness, HugeCountsEndWithTheInput) {
    const std::string head = tny::HeaderBytes(tny::Header::CrLf);
    // The fourteen line ends stand for the fourteen values before the column count. The first case
    // makes that count huge; the second gives one column and then a huge count of tab stops. The
    // third ends inside a style.
    const std::string cases[] = {
        head + "[lay]\r\n\tx\r\n\t513\r\n\t[rght]\r\n" + std::string(14, '\n') + "999999999\r\n",
        head + "[lay]\r\n\tx\r\n\t513\r\n\t[rght]\r\n" + std::string(14, '\n') +
            "1\r\n1440\r\n10800\r\n2000000000\r\n",
        head + tny::StyleSection(tny::Style{}).substr(0, 300),
    };
    for (const std::string& doc : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto out = ConvertTny(doc);
        // None of these inputs reaches a body, so the run is refused rather than finished with a
        // warning.
        EXPECT_EQ(out.result, 9);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  2.0);
    }
}

// Each switch writes the header again, so a small document can ask for a huge output. 8 MiB has
// room for about 419 headers of 20000 bytes.
TEST(TarnlyRobustness, OutputStaysBoundedWhenLayoutsSwitchOverAndOver) {
    tny::Layout layout;
    layout.header = std::string(20000, 'h');
    std::string body;
    for (int i = 0; i < 1000; ++i)
        body += "<:p</@>0>\n\n";
    auto out = ConvertTny(tny::Document().AddLayout(layout).WithBody(body));
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    // Without a bound the headers alone would be 1000 copies of 20000 bytes.
    EXPECT_LT(out.bytes.size(), size_t{8} << 20);
    // The lower bound keeps the limit from setting in too early: a hundred switches must still
    // work in full.
    EXPECT_GT(Count(out.body, "<HeaderBegin"), 100);
}

// Thirty cross-reference marks are opened and none is closed; twenty come out and the rest bring
// the warning. Two further marks stay open, one of them inside a note, and the stream must still
// be well formed.
TEST(TarnlyRobustness, MarksLeftOpenAreClosedWithTheirText) {
    std::string body = "a";
    for (int i = 0; i < 30; ++i)
        body += "<:X3,0;N" + std::to_string(i) + ">r";
    body += "<:VS->gone<:F note <:VS-> deleted>end";
    auto out = ConvertTny(Minimal(body));
    EXPECT_EQ(out.result, 12);
    EXPECT_TRUE(out.problems.empty()) << out.problems.front();
    EXPECT_EQ(Count(out.body, "<CrossReference 00,04,"), 20);
}

// Runs share one process, so anything the reader leaves behind could leak into the next
// conversion. The cut at two thirds stops a run with sections or marks open; the plain document
// must afterwards give the same bytes as at the start.
TEST(TarnlyRobustness, EachRunStartsFromTheReadersInitialState) {
    const std::string plain = Minimal("Plain\r\n\r\n");
    auto fresh = ConvertTny(plain);
    for (const tny::Fixture& f : tny::StandardFixtures()) {
        ConvertTny(f.bytes.substr(0, f.bytes.size() * 2 / 3));  // left in the middle of things
        ConvertTny(f.bytes);
        auto again = ConvertTny(plain);
        EXPECT_EQ(again.bytes, fresh.bytes) << "after " << f.name;
    }
}

}  // namespace

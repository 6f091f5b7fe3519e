// Crafted documents whose cost grew faster than their length: a function's lookup of a packet,
// a style or a font does not walk the index, and a closing function does not walk the
// records still open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "wp6_builder.h"
#include "wp6_test_support.h"

namespace {

using namespace wp6test;

// The best of three conversions, in seconds.
double Seconds(const Document& doc, int expected_result) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Converted c = ConvertDocument(doc);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(c.result, expected_result);
        best = std::min(best, s);
    }
    return best;
}

// packets lookup packets in the index, then the text.
Document WithIndex(int packets, const std::string& text) {
    Document doc;
    for (int i = 0; i < packets; ++i)
        doc.packets.push_back(Packet{0x09, U16(0) + U8(0x10) + U8(0) + WideText("b"), 0});
    doc.text = text;
    return doc;
}

// Functions that name packets, styles and fonts by index numbers past a large index: each
// lookup used to walk the whole list kept from the index.
TEST(Wp6Scale, LookupsCostTheSameWhateverTheIndexSize) {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        const int missing = 0xFFF0;
        text += Function(0xD4, 0x25, "", {missing});                     // a bookmark
        text += Function(0xDD, 0x00, "", {missing});                     // a style in use
        text += Function(0xD4, 0x1A, std::string(10, '\0'), {missing});  // a font change
    }
    const double small = Seconds(WithIndex(10, text), 0);
    const double large = Seconds(WithIndex(60000, text), 0);
    std::printf("10 packets %.3f s, 60000 packets %.3f s\n", small, large);
    // The large index costs its own reading; the functions cost the same.
    EXPECT_LT(large, 3 * small + 0.25);
}

// Cross-references left open, then functions that close merge commands, none of which is open:
// each closing function used to walk every record still open. (The records left open nest in
// the stream, so their number stays moderate.)
TEST(Wp6Scale, ClosingFunctionsDoNotWalkTheOpenRecords) {
    auto doc = [](int open) {
        std::string text;
        for (int i = 0; i < open; ++i)
            text += Function(0xD5, 0x04, WideText("r"));
        for (int i = 0; i < 200000; ++i)
            text += Function(0xDE, 49, "");
        return WithIndex(0, text);
    };
    // The references never end: the text's end closes them, with warning 5.
    const double small = Seconds(doc(200), 12);
    const double large = Seconds(doc(2000), 12);
    std::printf("200000 closing functions: 200 open records %.3f s, 2000 %.3f s\n", small, large);
    // Ten times the open records cost the closing functions nothing (a walk each made them
    // about ten times as dear: 1.0 s against 0.1 s); what the open records cost themselves,
    // and a busy machine, get room.
    EXPECT_LT(large, 3 * small + 0.3);
}

}  // namespace

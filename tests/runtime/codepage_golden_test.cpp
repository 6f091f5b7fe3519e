// A short document through the real record writers and CharOut, byte for byte, and read back.
#include <gtest/gtest.h>

#include <string>

#include "pvx/runtime.h"
#include "stream_fixture.h"

namespace {

using streamfixture::WithStreams;

// Filter 19's stream: "Hi" in bold (weight 500), e acute from the Windows character set, a
// paragraph end.
void WriteDocument() {
    using namespace pvx;
    CodeBegin(codes::SourceFilterId);
    ParamDecWord(19);
    CodeEnd();
    CodeBegin(codes::BoldOn);
    ParamDecWord(500);
    CodeEnd();
    OutByte('H');
    OutByte('i');
    CodeBare(codes::BoldOff);
    CharOut(0xE9, kCodePageWindows);
    CodeBare(codes::HardReturn);
}

const std::string kGolden =
    "\x1B\x1D"
    "DID"
    "19\x1F"
    "\x1E"  // SourceFilterId 0x1124: 19
    "\x1B\x1D"
    "BBT"
    "500\x1F"
    "\x1E"  // BoldOn 0x5042: 500
    "Hi"    //
    "\x1B\x1D"
    "EBT"
    "\x1E"  // BoldOff 0x5045
    "\x1B\x1D"
    "XCS"
    "819\x1F"
    "E9\x1F"
    "\x1E"  // CodePageCharacter 0x4C78: 819, E9
    "\x1B\x1D"
    "UCS"
    "82\x1F"
    "\x1E"  // ExtendedCharacter 0x4C75: 82, its 437 form
    "\x1B\x1D"
    "HNL"
    "\x1E";  // HardReturn 0x31C8

TEST(IntermediateGolden, TheWritersProduceTheseBytes) {
    EXPECT_EQ(pvx::codes::SourceFilterId, 0x1124);
    EXPECT_EQ(pvx::codes::BoldOn, 0x5042);
    EXPECT_EQ(pvx::codes::BoldOff, 0x5045);
    EXPECT_EQ(pvx::codes::CodePageCharacter, 0x4C78);
    EXPECT_EQ(pvx::codes::ExtendedCharacter, 0x4C75);
    EXPECT_EQ(pvx::codes::HardReturn, 0x31C8);
    EXPECT_EQ(WithStreams("", WriteDocument).written, kGolden);
}

// A "to" filter's reading of the same bytes: the source filter, then the text in the Windows
// character set, with the bold records skipped.
TEST(IntermediateGolden, TheReadersTakeThemApart) {
    std::string text;
    int source = -1;
    auto streamed = WithStreams(kGolden, [&] {
        using namespace pvx;
        ReadSourceFilterCode();
        source = SourceFilterNumber();
        for (;;) {
            int code = CodeRead();
            if (code == codes::CodePageCharacter) {
                text += static_cast<char>(ReadForeignChar(code, kCodePageWindows));
            } else if (code == codes::HardReturn) {
                CodeSkip();
                text += '\n';
            } else if (code >= 0) {
                CodeSkip();
            } else {
                int b = InByte();
                if (b == -1) break;
                text += static_cast<char>(b);
            }
        }
    });
    EXPECT_EQ(source, 19);
    EXPECT_EQ(text, "Hi\xE9\n");
    EXPECT_EQ(streamed.rest, "");
}

}  // namespace

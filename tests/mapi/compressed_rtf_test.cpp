// Compressed RTF: "LZFu" round trips with references, "MELA" is stored, and damage is found.
#include <gtest/gtest.h>

#include <string>

#include "mapi/standin.h"

namespace {

std::string RoundTrip(const std::string& text, bool compress, HRESULT* result, ULONG* packed) {
    ULONG size = 0;
    BYTE* bytes = nullptr;
    EXPECT_EQ(mapistub::RtfCompress(reinterpret_cast<const BYTE*>(text.data()),
                                    static_cast<ULONG>(text.size()), compress, &size, &bytes),
              S_OK);
    *packed = size;
    ULONG out_size = 0;
    BYTE* out = nullptr;
    *result = mapistub::RtfDecompress(bytes, size, &out_size, &out);
    std::string back(reinterpret_cast<const char*>(out), out_size);
    MAPIFreeBuffer(out);
    MAPIFreeBuffer(bytes);
    return back;
}

}  // namespace

TEST(CompressedRtf, RoundTripsAndCompresses) {
    std::string long_text = "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n";
    for (int i = 0; i < 400; ++i)
        long_text += "\\par Line " + std::to_string(i % 7) + " of the same words again.";
    const std::string cases[] = {"", "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n",
                                 std::string(5000, 'a'), long_text};
    for (const std::string& text : cases) {
        for (bool compress : {true, false}) {
            HRESULT r = S_OK;
            ULONG packed = 0;
            EXPECT_EQ(RoundTrip(text, compress, &r, &packed), text);
            EXPECT_EQ(r, S_OK);
            if (compress && text.size() > 1000) {
                EXPECT_LT(packed, text.size() / 3);
            }
        }
    }
}

TEST(CompressedRtf, DamageIsCorruptData) {
    const std::string text = "{\\rtf1 Some text of a body, some text of a body.}";
    ULONG size = 0;
    BYTE* bytes = nullptr;
    ASSERT_EQ(mapistub::RtfCompress(reinterpret_cast<const BYTE*>(text.data()),
                                    static_cast<ULONG>(text.size()), true, &size, &bytes),
              S_OK);
    std::string good(reinterpret_cast<const char*>(bytes), size);
    MAPIFreeBuffer(bytes);
    auto decode = [](std::string b) {
        ULONG n = 0;
        BYTE* out = nullptr;
        HRESULT r = mapistub::RtfDecompress(reinterpret_cast<const BYTE*>(b.data()),
                                            static_cast<ULONG>(b.size()), &n, &out);
        MAPIFreeBuffer(out);
        return r;
    };
    EXPECT_EQ(decode(good), S_OK);
    std::string crc = good;
    crc[20] ^= 1;  // a data byte: the CRC no longer fits
    EXPECT_EQ(decode(crc), MAPI_E_CORRUPT_DATA);
    EXPECT_EQ(decode(good.substr(0, good.size() - 3)), MAPI_E_CORRUPT_DATA);
    std::string raw = good;
    raw[4] = static_cast<char>(0xFF);  // a raw size the data cannot give
    raw[5] = static_cast<char>(0xFF);
    EXPECT_EQ(decode(raw), MAPI_E_CORRUPT_DATA);
    std::string type = good;
    type[8] = 'X';
    EXPECT_EQ(decode(type), MAPI_E_CORRUPT_DATA);
    EXPECT_EQ(decode(std::string(8, '\0')), MAPI_E_CORRUPT_DATA);
    EXPECT_EQ(mapistub::LiveAllocations(), 0u);
}

// Compressed RTF: "LZFu" round trips with references, "MELA" is stored, and damage is found.
#include <gtest/gtest.h>

#include <string>

#include "mapi/standin.h"

namespace {

// Compresses and then decompresses text. The decompression result and the packed size go back
// through the pointers, so the caller judges them. The output is copied into a string before both
// blocks are freed.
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
    // The loop adds 400 pieces of 36 characters, 14400 in total, which is more than three times
    // the 4096-byte window, so the write position wraps several times. The digit i % 7 keeps
    // neighbouring pieces from being identical.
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
            // The bound is checked just for the run of 5000 and the long text. For the run it is
            // 5000 / 3 = 1666 bytes. Short texts may not shrink, because the header alone takes 16
            // bytes.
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
    // Frees out after a failure too, so that the allocation count at the end of the test also
    // covers the failing paths.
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
    // The size field at the front still counts the three bytes cut off here.
    EXPECT_EQ(decode(good.substr(0, good.size() - 3)), MAPI_E_CORRUPT_DATA);
    std::string raw = good;
    // The raw size is little-endian at offset 4, so two 0xFF bytes claim 65535 bytes for a text of
    // 49. The CRC covers just the data after the header and still fits.
    raw[4] = static_cast<char>(0xFF);  // a raw size the data cannot give
    raw[5] = static_cast<char>(0xFF);
    EXPECT_EQ(decode(raw), MAPI_E_CORRUPT_DATA);
    std::string type = good;
    // The type at offset 8 is now neither "LZFu" nor "MELA".
    type[8] = 'X';
    EXPECT_EQ(decode(type), MAPI_E_CORRUPT_DATA);
    // Eight bytes are less than the 16-byte header.
    EXPECT_EQ(decode(std::string(8, '\0')), MAPI_E_CORRUPT_DATA);
    EXPECT_EQ(mapistub::LiveAllocations(), 0u);
}

TEST(CompressedRtf, ReferencesIntoThePreambleAndOverlappingCopies) {
    // Made by hand from the format: a control byte, then a reference to the preamble's first
    // six bytes ("{\rtf1"), the literals " x", a reference that copies bytes it writes itself
    // (four from two back: "x x x"), "}", and the end marker at the write position.
    auto crc = [](const std::string& data) {
        // CRC-32 with the reflected polynomial, but starting at 0 and without the usual final
        // inversion.
        uint32_t x = 0;
        for (unsigned char b : data) {
            uint32_t c = (x ^ b) & 0xFF;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            x = c ^ (x >> 8);
        }
        return x;
    };
    const std::string expected = "{\\rtf1 x x x}";
    // Output starts at position 207, after the preamble. The 13 expected characters end at 220 =
    // 0xDC, which gives the marker bytes 0x0D 0xC0.
    const uint32_t end = (207 + static_cast<uint32_t>(expected.size())) % 4096;
    std::string body;
    body += static_cast<char>(0x01 | 0x08 | 0x20);  // items 0, 3 and 5 are references
    // The explicit length keeps the leading zero byte, at which a plain C string would end.
    body += std::string("\x00\x04", 2);             // offset 0, length 6
    body += " x";
    // Six preamble bytes and " x" make 8, so this is 213 = 0xD5. With the length 4 stored as 2,
    // the two bytes are 0x0D 0x52.
    const uint32_t back = (207 + 8 - 2) % 4096;  // two bytes back from the write position
    body += static_cast<char>(back >> 4);
    body += static_cast<char>(((back & 0xF) << 4) | (4 - 2));
    body += "}";
    body += static_cast<char>(end >> 4);
    body += static_cast<char>((end & 0xF) << 4);
    std::string value(16, '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            value[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The size leaves out its own four bytes: 10 bytes of body and the other 12 of the header give
    // 22.
    put(0, static_cast<uint32_t>(body.size() + 12));
    put(4, static_cast<uint32_t>(expected.size()));
    // Written low byte first, this reads "LZFu".
    put(8, 0x75465A4Cu);
    put(12, crc(body));
    value += body;
    ULONG n = 0;
    BYTE* out = nullptr;
    ASSERT_EQ(mapistub::RtfDecompress(reinterpret_cast<const BYTE*>(value.data()),
                                      static_cast<ULONG>(value.size()), &n, &out),
              S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), expected);
    MAPIFreeBuffer(out);
}

// Compressed RTF as messages store it: a 16-byte header (size of what follows its first field,
// raw size, "LZFu" or "MELA", CRC-32 of the compressed bytes), then for "LZFu" groups of a
// control byte and eight items (bit clear: a literal byte; set: a big-endian reference of a
// 12-bit position in a 4096-byte dictionary and a 4-bit length less 2). The dictionary starts
// with a fixed RTF preamble; a reference to the current write position ends the data.
#include <cstring>
#include <string>
#include <vector>

#include "mapi/standin.h"
#include "objects.h"

namespace {

// Turns RTF text into its stored form and back. Decode checks the header before it unpacks the
// body; Encode packs a body, and RtfCompress puts the header in front of it. Both directions share
// one numbering: the preamble takes positions 0 to 206, the data follows, and a position's place
// in the dictionary is its value modulo kRing. RtfCompress and RtfDecompress hand out MAPI memory
// through Output, while WrapCompressedRTFStream reads a stream to its end, decodes it and answers
// with a new stream.
constexpr uint32_t kLzfu = 0x75465A4Cu;  // "LZFu"
constexpr uint32_t kMela = 0x414C454Du;  // "MELA"
constexpr size_t kHeader = 16;
constexpr size_t kRing = 4096;
// The four length bits hold 0 to 15 and stand for 2 to 17 bytes.
constexpr size_t kMaxMatch = 17;
// Larger raw sizes are not believed (a message body this size is no body).
constexpr uint32_t kMaxRaw = 256u << 20;

constexpr char kPreamble[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
// Without the terminating NUL: the first data byte must land at position 207, or references into
// the data would be off by one.
constexpr size_t kPreambleSize = sizeof kPreamble - 1;
static_assert(kPreambleSize == 207);

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. Each byte
// is widened before its shift, as a top byte of 128 or more shifted by 24 does not fit an int.
uint32_t Get32(const BYTE* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void Put32(BYTE* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Built once, on the first call; the static vector keeps the returned pointer valid afterwards. An
// entry is its index pushed through eight shift steps: 128 becomes 1 after seven of them, and the
// eighth gives 0xEDB88320.
const uint32_t* CrcTable() {
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table.data();
}

// Starts at 0 and does not invert the result, unlike the usual CRC-32 of zlib, so a library's
// crc32 with its defaults would not match. Empty input gives 0.
uint32_t Crc(const BYTE* data, size_t size) {
    const uint32_t* table = CrcTable();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Copies the bytes to a block that the caller frees with MAPIFreeBuffer. The out parameters are
// written only once the allocation has succeeded.
HRESULT Output(const std::string& bytes, ULONG* out_size, BYTE** out) {
    void* block = nullptr;
    HRESULT r = MAPIAllocateBuffer(static_cast<ULONG>(bytes.size()), &block);
    if (r != S_OK) return r;
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    *out = static_cast<BYTE*>(block);
    *out_size = static_cast<ULONG>(bytes.size());
    return S_OK;
}

// On failure raw_out may hold part of the text, so callers use it only after S_OK.
HRESULT Decode(const BYTE* data, size_t size, std::string* raw_out) {
    if (data == nullptr || size < kHeader) return MAPI_E_CORRUPT_DATA;
    const uint32_t comp_size = Get32(data);
    const uint32_t raw_size = Get32(data + 4);
    const uint32_t type = Get32(data + 8);
    const uint32_t crc = Get32(data + 12);
    // The stored size counts what follows the size field; bytes past it are ignored.
    if (comp_size < kHeader - 4 || comp_size - (kHeader - 4) > size - kHeader)
        return MAPI_E_CORRUPT_DATA;
    if (raw_size > kMaxRaw) return MAPI_E_CORRUPT_DATA;
    const BYTE* in = data + kHeader;
    const size_t in_size = comp_size - (kHeader - 4);
    std::string& raw = *raw_out;
    raw.clear();
    if (type == kMela) {
        // A plain body is taken as it stands: its checksum field is not compared, and bytes past
        // raw_size are left out.
        if (raw_size > in_size) return MAPI_E_CORRUPT_DATA;
        raw.assign(reinterpret_cast<const char*>(in), raw_size);
        return S_OK;
    }
    if (type != kLzfu || Crc(in, in_size) != crc) return MAPI_E_CORRUPT_DATA;
    // A reference of two bytes gives at most 17: the raw size cannot exceed that ratio.
    if (raw_size / 9 > in_size + 1) return MAPI_E_CORRUPT_DATA;
    raw.reserve(raw_size);
    // Zeroed, because a reference may name a place that neither the preamble nor the data has
    // filled yet; it then yields NUL bytes.
    char ring[kRing] = {};
    std::memcpy(ring, kPreamble, kPreambleSize);
    size_t write = kPreambleSize;
    size_t at = 0;
    bool ended = false;
    // The end reference is not required: running out of input also ends the loop, and the size
    // comparison after it decides whether the text is complete.
    while (at < in_size && !ended) {
        const BYTE control = in[at++];
        for (int bit = 0; bit < 8 && at < in_size; ++bit) {
            if ((control & (1u << bit)) == 0) {
                const char c = static_cast<char>(in[at++]);
                if (raw.size() >= raw_size) return MAPI_E_CORRUPT_DATA;
                raw.push_back(c);
                ring[write] = c;
                write = (write + 1) % kRing;
                continue;
            }
            if (in_size - at < 2) return MAPI_E_CORRUPT_DATA;
            const uint32_t word = (uint32_t{in[at]} << 8) | in[at + 1];
            at += 2;
            // Example: the word 0x0005 means offset 0 and length 7, which copies the first seven
            // preamble bytes, "{\rtf1\".
            const size_t offset = word >> 4;
            const size_t length = (word & 0xF) + 2;
            // Tested before the length is used, so the low four bits of the end reference do not
            // matter.
            if (offset == write) {
                ended = true;
                break;
            }
            if (raw.size() + length > raw_size) return MAPI_E_CORRUPT_DATA;
            // One byte at a time, because source and target may overlap: an offset one behind the
            // write position with length 17 repeats the last byte 17 times. A block copy would
            // read bytes not yet written.
            for (size_t i = 0; i < length; ++i) {
                const char c = ring[(offset + i) % kRing];
                raw.push_back(c);
                ring[write] = c;
                write = (write + 1) % kRing;
            }
        }
    }
    if (raw.size() != raw_size) return MAPI_E_CORRUPT_DATA;
    return S_OK;
}

// Greedy matching: at each position the longest earlier match found is taken, without trying
// whether a literal first would pay more. Empty input gives the control byte 01 and the end
// reference 0C F0 (207 shifted left by 4).
std::string Encode(const BYTE* data, size_t size) {
    // The text as the decoder sees it: the preamble, then the data.
    std::string v(kPreamble, kPreambleSize);
    v.append(reinterpret_cast<const char*>(data), size);
    constexpr size_t kHash = 1u << 14;
    // head holds the newest position for each hash value, previous the one before it with the same
    // hash, so following them visits candidates from near to far; -1 ends a chain. previous needs
    // only kRing slots, as older positions cannot be referenced.
    std::vector<int64_t> head(kHash, -1);
    std::vector<int64_t> previous(kRing, -1);
    auto hash = [&](size_t p) {
        const uint32_t h = (static_cast<uint8_t>(v[p]) << 16) |
                           (static_cast<uint8_t>(v[p + 1]) << 8) | static_cast<uint8_t>(v[p + 2]);
        // The shift by 18 leaves 14 bits, which is exactly the index range of head; kHash and the
        // shift must change together.
        return (h * 2654435761u) >> 18;
    };
    auto insert = [&](size_t p) {
        // A hash covers three bytes, so the last two positions of the text are not entered.
        if (p + 2 >= v.size()) return;
        const uint32_t h = hash(p);
        previous[p % kRing] = head[h];
        head[h] = static_cast<int64_t>(p);
    };
    // Entering the preamble lets the very first data bytes refer to it.
    for (size_t p = 0; p < kPreambleSize; ++p)
        insert(p);
    std::string out;
    // An index and not a pointer, since out may move as it grows.
    size_t control_at = 0;
    int bit = 8;
    auto item = [&](bool reference) {
        // A control byte is reserved before the first of its eight items and its bits are set as
        // they come. Starting with bit at 8 makes the first item open one.
        if (bit == 8) {
            control_at = out.size();
            out.push_back('\0');
            bit = 0;
        }
        if (reference) out[control_at] = static_cast<char>(out[control_at] | (1 << bit));
        ++bit;
    };
    size_t p = kPreambleSize;
    while (p < v.size()) {
        size_t best = 0;
        size_t best_at = 0;
        if (p + 2 < v.size()) {
            int64_t q = head[hash(p)];
            // At most 32 candidates are tried, which bounds the time spent on repetitive text.
            for (int chain = 0; chain < 32 && q >= 0; ++chain) {
                const size_t qq = static_cast<size_t>(q);
                // The distance must stay below 4096: at exactly 4096 the offset would equal the
                // write position and the decoder would take the match for the end of the data.
                if (qq + kRing <= p) break;
                size_t n = 0;
                // Compared from the first byte, since different bytes can share a hash. The match
                // may run past p into the bytes being encoded, which the decoder's bytewise copy
                // reproduces.
                while (n < kMaxMatch && p + n < v.size() && v[qq + n] == v[p + n])
                    ++n;
                if (n > best) {
                    best = n;
                    best_at = qq;
                    if (n == kMaxMatch) break;
                }
                const int64_t next = previous[qq % kRing];
                if (next >= q) break;
                q = next;
            }
        }
        // A match of two bytes would cost as much as two literals, so references start at three.
        if (best >= 3) {
            item(true);
            const uint32_t word = static_cast<uint32_t>(((best_at % kRing) << 4) | (best - 2));
            out.push_back(static_cast<char>(word >> 8));
            out.push_back(static_cast<char>(word & 0xFF));
            // Positions inside the match are entered too, so that later text can refer to them.
            for (size_t i = 0; i < best; ++i)
                insert(p + i);
            p += best;
        } else {
            item(false);
            out.push_back(v[p]);
            insert(p);
            ++p;
        }
    }
    // Here p is the length of the whole text, so p modulo kRing is the decoder's write position.
    item(true);
    const uint32_t end = static_cast<uint32_t>((p % kRing) << 4);
    out.push_back(static_cast<char>(end >> 8));
    out.push_back(static_cast<char>(end & 0xFF));
    return out;
}

}  // namespace

namespace mapistub {

HRESULT RtfCompress(const BYTE* data, ULONG size, bool compress, ULONG* out_size, BYTE** out) {
    if (out_size == nullptr || out == nullptr || (data == nullptr && size > 0))
        return MAPI_E_INVALID_PARAMETER;
    *out_size = 0;
    *out = nullptr;
    if (size > kMaxRaw) return MAPI_E_NOT_ENOUGH_MEMORY;
    std::string body =
        compress ? Encode(data, size) : std::string(reinterpret_cast<const char*>(data), size);
    std::string whole(kHeader, '\0');
    auto* h = reinterpret_cast<BYTE*>(whole.data());
    // The size field does not count itself, hence 12 bytes of header plus the body: 15 for
    // compressed empty input.
    Put32(h, static_cast<uint32_t>(body.size() + kHeader - 4));
    Put32(h + 4, size);
    Put32(h + 8, compress ? kLzfu : kMela);
    Put32(h + 12, compress ? Crc(reinterpret_cast<const BYTE*>(body.data()), body.size()) : 0);
    // Appending may move the string's memory, so h must not be used from here on.
    whole += body;
    return Output(whole, out_size, out);
}

HRESULT RtfDecompress(const BYTE* data, ULONG size, ULONG* out_size, BYTE** out) {
    if (out_size == nullptr || out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out_size = 0;
    *out = nullptr;
    std::string raw;
    HRESULT r = Decode(data, size, &raw);
    if (r != S_OK) return r;
    return Output(raw, out_size, out);
}

}  // namespace mapistub

extern "C" HRESULT WrapCompressedRTFStream(IStream* compressed, ULONG flags, IStream** plain) {
    if (plain == nullptr) return MAPI_E_INVALID_PARAMETER;
    *plain = nullptr;
    if (compressed == nullptr) return MAPI_E_INVALID_PARAMETER;
    // Only reading is offered; a stream that compresses what is written to it is refused.
    if ((flags & MAPI_MODIFY) != 0) return MAPI_E_NO_SUPPORT;
    // The whole value is read first (from the stream's start), then decoded.
    LARGE_INTEGER start{};
    compressed->Seek(start, STREAM_SEEK_SET, nullptr);
    std::string bytes;
    char chunk[16384];
    for (;;) {
        ULONG got = 0;
        HRESULT r = compressed->Read(chunk, sizeof chunk, &got);
        if (MapiFailed(r)) return r;
        // A short read does not end the loop, only one that delivers nothing. An empty stream then
        // fails in Decode, as it has no header.
        if (got == 0) break;
        if (got > sizeof chunk || bytes.size() + got > kMaxRaw) return MAPI_E_CORRUPT_DATA;
        bytes.append(chunk, got);
    }
    std::string raw;
    HRESULT r = Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &raw);
    if (r != S_OK) return r;
    return mapistub::NewByteStream(raw.data(), static_cast<ULONG>(raw.size()), plain);
}

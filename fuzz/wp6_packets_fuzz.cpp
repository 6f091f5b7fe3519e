// Random packets behind a valid WordPerfect 6 header and index, each named by every function
// that reads a packet, through the WordPerfect 6 reader inside a real "from" run: the prefix
// readers (fonts, the initial font, the summary, styles) and the packet readers of headers,
// notes, boxes, borders, fills, styles in use, marks, references, included files, tables and
// the outline.
//
// Input: a count byte (1 to 16 packets), then per packet its type byte (below 0x80 one of the
// types the format knows, else the low seven bits as they are), its flags byte, a 16-bit
// length and that many bytes (cut at the input's end). What follows the last packet is more
// document text behind the functions the target writes. The header and the index are built
// here and always valid; the properties are those of wp6_reader_fuzz.
#include <cstdint>
#include <string>
#include <vector>

#include "wp6_reader_run.h"

namespace {

constexpr uint8_t kTypes[] = {0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x11, 0x12,
                              0x17, 0x18, 0x1B, 0x20, 0x22, 0x25, 0x30, 0x31, 0x40,
                              0x41, 0x42, 0x43, 0x44, 0x55, 0x61, 0x66, 0x6F, 0x70};

std::string Le16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string Le32(uint32_t v) {
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

// A variable-length function as the format frames it.
std::string Function(int code, int subgroup, const std::string& data, const std::vector<int>& ids) {
    std::string inner;
    if (!ids.empty()) {
        inner += static_cast<char>(ids.size());
        for (int id : ids)
            inner += Le16(id);
    }
    inner += Le16(static_cast<int>(data.size())) + data;
    const int size = static_cast<int>(inner.size()) + 8;
    std::string f;
    f += static_cast<char>(code);
    f += static_cast<char>(subgroup);
    f += Le16(size);
    f += static_cast<char>(ids.empty() ? 0 : 0x80);
    f += inner + Le16(size);
    f += static_cast<char>(code);
    return f;
}

// The functions that read the packet of index number id (all names every packet, for the
// functions that take several).
std::string FunctionsNaming(int id, const std::vector<int>& all) {
    const std::string z(32, '\0');
    std::string t;
    t += Function(0xD6, 0x00, "\x03", {id});                    // header
    t += Function(0xD6, 0x02, "\x01", {id});                    // footer
    t += Function(0xD7, 0x00, z.substr(0, 6), {id});            // footnote
    t += Function(0xD7, 0x02, z.substr(0, 6), {id});            // endnote
    t += Function(0xDF, 0x01, z.substr(0, 18) + Le16(0), all);  // box
    t += Function(0xDF, 0x00, z.substr(0, 18) + Le16(0), {id});
    t += Function(0xDF, 0x02, z.substr(0, 20), {id, id});
    t += Function(0xDD, 0x00, "", {id});  // style in use
    t += Function(0xDD, 0x02, "", {id});
    t += Function(0xD4, 0x25, "", {id});               // bookmark
    t += Function(0xD4, 0x08, "", {id});               // reference target
    t += Function(0xD4, 0x09, Le16(2), {id});          // included file
    t += Function(0xD4, 0x1A, z.substr(0, 10), {id});  // font change
    t += Function(0xD4, 0x1D, "", {id});               // comment
    t += Function(0xD3, 0x08, z.substr(0, 4), {id});   // generated text
    t += Function(0xD3, 0x16, z.substr(0, 4), {id});
    t += Function(0xD3, 0x0E, z.substr(0, 26), {id});  // outline definition
    t += Function(0xD3, 0x0F, "", {id, id});           // paragraph border
    t += Function(0xD1, 0x10, "", {id, id});           // page border
    t += Function(0xD4, 0x32, z.substr(0, 4), {id});   // paragraph number
    t += Function(0xD4, 0x2A, z.substr(0, 4), {id});   // table definition
    t += Function(0xD4, 0x2B, "", {});
    t += Function(0xD0, 0x0B, Le16(0), {id, id});  // table row
    t += "a";
    t += Function(0xD0, 0x0A, Le16(0), {id});  // table cell
    t += "\xBD";
    t += Function(0xDE, 0x30, "", {id});  // merge command
    t += "m";
    t += Function(0xDE, 0x31, "", {});
    return t;
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    return wp6fuzz::ReaderFilter();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    size_t at = 0;
    const int count = data[at++] % 16 + 1;
    struct Packet {
        uint8_t type;
        uint8_t flags;
        std::string bytes;
    };
    std::vector<Packet> packets;
    for (int i = 0; i < count && at + 4 <= size; ++i) {
        Packet p;
        const uint8_t t = data[at];
        p.type = t < 0x80 ? kTypes[t % sizeof kTypes] : static_cast<uint8_t>(t & 0x7F);
        p.flags = data[at + 1];
        const size_t length = data[at + 2] | (size_t{data[at + 3]} << 8);
        at += 4;
        const size_t n = std::min(length, size - at);
        p.bytes.assign(reinterpret_cast<const char*>(data) + at, n);
        at += n;
        packets.push_back(std::move(p));
    }
    if (packets.empty()) return 0;

    const size_t index_at = 16;
    const size_t n = packets.size();
    uint32_t place = static_cast<uint32_t>(index_at + 14 * (n + 2));
    std::string index;
    index += '\x02';
    index += '\0';
    index += Le16(static_cast<int>(n + 1));
    index += std::string(10, '\0');
    std::string bodies;
    std::vector<int> ids;
    for (size_t i = 0; i < n; ++i) {
        const Packet& p = packets[i];
        index += static_cast<char>(p.flags);
        index += static_cast<char>(p.type);
        index += Le16(1) + Le16(0) + Le32(static_cast<uint32_t>(p.bytes.size()));
        index += Le32(place + static_cast<uint32_t>(bodies.size()));
        bodies += p.bytes;
        ids.push_back(static_cast<int>(i + 1));
    }
    index += std::string(14, '\0');  // the spare slot the reader takes
    std::string text;
    for (int id : ids)
        text += FunctionsNaming(id, ids);
    text.append(reinterpret_cast<const char*>(data) + at, size - at);

    std::string document = "\xFFWPC";
    document += Le32(place + static_cast<uint32_t>(bodies.size()));
    document += std::string("\x01\x0A\x02\x01\x00\x00\x10\x00", 8);
    document += index + bodies + text;
    wp6fuzz::ReadAndCheck(document);
    return 0;
}

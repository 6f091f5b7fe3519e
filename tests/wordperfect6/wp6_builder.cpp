/*
 * Puts the bytes of WordPerfect 6 test files together as strings. U8, U16 and U32 turn numbers
 * into bytes for the other helpers. Some helpers return functions and characters for the document
 * area, others the contents of a single packet. A test places these pieces in a Document's text
 * and packets, and Build then lays out header, index, packet data and text and works out the
 * offsets between them. The helpers keep no state, so pieces can be made in any order and joined
 * by plain concatenation.
 */
#include "wp6_builder.h"

namespace wp6test {

std::string U8(int value) {
    return std::string(1, static_cast<char>(value & 0xFF));
}

// Low byte first. A negative value comes out in two's complement: -5 gives FB FF, which the style
// packets with values below zero rely on.
std::string U16(int value) {
    return U8(value) + U8(value >> 8);
}

std::string U32(uint32_t value) {
    return U16(static_cast<int>(value & 0xFFFF)) + U16(static_cast<int>(value >> 16));
}

std::string Document::Build() const {
    // The index cannot start inside the 16 header bytes, so a smaller offset is moved up to 16
    // here. The header below still stores index_offset as the test gave it.
    const uint32_t index_at = index_offset < 16 ? 16 : index_offset;
    const size_t slots = packets.size() + 1 + (spare_slot ? 1 : 0);
    // Packet data starts behind the last slot. With two packets, the spare slot and the index at
    // 16 there are 4 slots of 14 bytes, so data starts at 16 + 56 = 72.
    uint32_t data_at = index_at + static_cast<uint32_t>(14 * slots);
    // The stored count includes this first entry, which describes the index itself, but not the
    // spare slot.
    std::string index = U8(index_mark) + U8(0) + U16(static_cast<int>(packets.size() + 1)) +
                        U16(0) + U32(0) + U32(0);
    std::string data;
    for (const Packet& p : packets) {
        index += U8(p.flags) + U8(p.type) + U16(1) + U16(0) +
                 U32(static_cast<uint32_t>(p.data.size())) +
                 U32(data_at + static_cast<uint32_t>(data.size()));
        data += p.data;
    }
    if (spare_slot) index += std::string(14, '\0');
    const uint32_t area = data_at + static_cast<uint32_t>(data.size());
    std::string header = "\xFFWPC" + U32(area) + U8(product_type) + U8(file_type) +
                         U8(major_version) + U8(minor_version) + U16(encryption) +
                         U16(index_offset);
    std::string file = header;
    // Fills the gap up to the index with zeros. The header is exactly 16 bytes and index_at is at
    // least 16, so this cannot cut anything off.
    file.resize(index_at, '\0');
    return file + index + data + text;
}

std::string Function(int code, int subgroup, const std::string& data,
                     const std::vector<int>& prefix_ids, int flags) {
    std::string inner;
    if (!prefix_ids.empty()) {
        flags |= 0x80;
        inner += U8(static_cast<int>(prefix_ids.size()));
        for (int id : prefix_ids)
            inner += U16(id);
    }
    inner += U16(0) + data;
    // The 8 bytes outside inner are the two codes, the subgroup, the flags and both size fields.
    // Four data bytes without prefix IDs make inner 6 and the size 14.
    const int size = static_cast<int>(inner.size()) + 8;
    return U8(code) + U8(subgroup) + U16(size) + U8(flags) + inner + U16(size) + U8(code);
}

std::string FunctionKept(int code, int subgroup, int kept, const std::string& data,
                         const std::vector<int>& prefix_ids) {
    std::string inner;
    int flags = 0;
    if (!prefix_ids.empty()) {
        flags = 0x80;
        inner += U8(static_cast<int>(prefix_ids.size()));
        for (int id : prefix_ids)
            inner += U16(id);
    }
    inner += U16(kept) + data;
    const int size = static_cast<int>(inner.size()) + 8;
    return U8(code) + U8(subgroup) + U16(size) + U8(flags) + inner + U16(size) + U8(code);
}

std::string FunctionWithSize(int code, int subgroup, int size, const std::string& data) {
    return U8(code) + U8(subgroup) + U16(size) + data;
}

std::string ExtendedChar(int set, int number) {
    return "\xF0" + U8(number) + U8(set) + "\xF0";
}

std::string AttributeOn(int number) {
    return "\xF2" + U8(number) + "\xF2";
}

std::string AttributeOff(int number) {
    return "\xF3" + U8(number) + "\xF3";
}

std::string Undo(int type) {
    return "\xF1" + U8(type) + U16(0) + "\xF1";
}

std::string WideText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += std::string(1, c) + '\0';
    return out + std::string(2, '\0');
}

std::string FontDescriptor(const std::string& name, int family, int flags) {
    std::string p(24, '\0');
    p[10] = static_cast<char>(family & 0xFF);
    p[11] = static_cast<char>(family >> 8);
    p[17] = static_cast<char>(flags);
    // The stored length counts the zero pair: "Arial" gives 12. An empty name has length 0 and no
    // zero pair, so the packet is just the 24 fixed bytes.
    const std::string wide = name.empty() ? std::string() : WideText(name);
    p[22] = static_cast<char>(wide.size() & 0xFF);
    p[23] = static_cast<char>(wide.size() >> 8);
    return p + wide;
}

std::string FontPool(const std::vector<std::string>& names) {
    std::string pool;
    for (const std::string& name : names) {
        // For "AB" the wide name is 6 bytes and the row 22 + 2 + 6 = 30, which the resize below
        // brings to 31. An empty name leaves a row of 25 bytes.
        const std::string wide = name.empty() ? std::string() : WideText(name);
        std::string row(22, '\0');
        row += U16(static_cast<int>(wide.size())) + wide;
        // A row takes 25 bytes and the name's whole characters.
        row.resize(25 + 2 * (wide.size() / 2), '\0');
        pool += row;
    }
    return pool;
}

std::string InitialFont(int descriptor, int size) {
    return U16(1) + U16(descriptor) + U16(size);
}

std::string Style(int kind, const std::string& name_bytes, const std::string& start_codes,
                  const std::string& end_codes) {
    // The fixed part written below is 32 bytes long, so this is the offset of the start codes.
    // Change the fixed fields and the 32 must change too.
    const int name_end = 32 + static_cast<int>(name_bytes.size());
    std::string p = U16(1) + U16(0) + U16(4);
    p += U32(static_cast<uint32_t>(name_end));  // the codes follow the name
    p += U32(static_cast<uint32_t>(start_codes.size())) + U32(0);
    p += U32(static_cast<uint32_t>(end_codes.size())) + U32(0);
    p += U8(kind) + U8(0) + U16(0) + U16(name_end);
    return p + name_bytes + start_codes + end_codes;
}

std::string TextPacket(const std::string& text) {
    // The 10 is the length of the three fields in front of the text: 2 + 4 + 4 bytes.
    return U16(1) + U32(10) + U32(static_cast<uint32_t>(text.size())) + text;
}

std::string BoxPacket(int content, const BoxPlace& place, const std::vector<int>& ids) {
    std::string p = U16(static_cast<int>(ids.size()));
    for (int id : ids)
        p += U16(id);
    p += U16(0);
    auto block = [](const std::string& bytes) {
        return U16(static_cast<int>(bytes.size())) + bytes;
    };
    const std::string placement = U16(0) + U8(place.horizontal) + U16(place.x) + U16(0) +
                                  U8(place.vertical) + U16(place.y) + U8(place.width == 0 ? 1 : 0) +
                                  U16(place.width) + U8(place.height == 0 ? 1 : 0) +
                                  U16(place.height);
    p += block("") + block("") + block(placement) + block(U8(0) + U8(content));
    for (int i = 5; i <= 9; ++i)
        p += block("");
    return p;
}

std::string BoxData() {
    return std::string(18, '\0') + U16(0);
}

std::string LineStylePacket(int value, const std::string& name) {
    std::string p = U16(0) + U16(0) + U16(0) + U16(0);
    // Without a name the value takes the place of the length field. With one, value is ignored and
    // the characters follow without a closing zero pair, unlike WideText.
    if (name.empty()) return p + U16(value);
    std::string wide;
    for (char c : name)
        wide += std::string(1, c) + '\0';
    return p + U16(static_cast<int>(wide.size())) + wide;
}

std::string FillStylePacket(int value) {
    return U16(0) + U16(0) + U16(0) + U8(0) + U8(0) + U16(value);
}

std::string BorderStylePacket(const std::vector<int>& line_ids, int mask, bool exact,
                              const std::vector<int>& widths, const std::vector<int>& spacings) {
    std::string p = U16(static_cast<int>(line_ids.size()));
    for (int id : line_ids)
        p += U16(id);
    std::string part = U8(mask) + U8(exact ? 0x02 : 0) + U16(0);
    for (int w : widths)
        part += U16(w);
    for (int sp : spacings)
        part += U16(sp);
    const std::string first = U16(0) + U16(0);
    // Lengths are nested, so the inner blocks must be complete before the outer length is taken.
    // With the default widths and spacings, part is 20 bytes and rest is 2 + 4 + 2 + 20 = 28.
    const std::string rest =
        U16(static_cast<int>(first.size())) + first + U16(static_cast<int>(part.size())) + part;
    return p + U16(static_cast<int>(rest.size())) + rest;
}

std::string GraphicsListPacket(const std::vector<int>& ids, const std::string& name) {
    std::string p;
    // Without IDs the count and the closing zero are left out as well, so the packet starts with
    // the name.
    if (!ids.empty()) {
        p += U16(static_cast<int>(ids.size()));
        for (int id : ids)
            p += U16(id);
        p += U16(0);
    }
    return p + WideText(name);
}

std::string SummaryRecord(int tag, const std::string& value) {
    // Length, tag, a 16-bit value, an empty name (its zero unit), the value.
    const int length = 2 + 2 + 2 + 2 + static_cast<int>(value.size());
    return U16(length) + U16(tag) + U16(1) + U16(0) + value;
}

std::string SummaryDate(int year, int month, int day, int hour, int minute, int second) {
    return U16(year) + U8(month) + U8(day) + U8(hour) + U8(minute) + U8(second) +
           std::string(3, '\0');
}

}  // namespace wp6test

/*
 * Reads records from the input, gives them back for look-ahead, and walks the bytes of one record
 * without running past its end. The look-ahead functions share a helper that also keeps each byte
 * it takes in raw; unreading raw leaves the next read at the same header. A cursor holds only a
 * reference to the record's bytes, so the record must outlive it and stay unchanged meanwhile.
 */
#include "reader/record_input.h"

#include <algorithm>

#include "pvx/stream.h"

namespace pvx::excel {
namespace {

// Goes from the last byte to the first, because the byte unread last is the next one to be read.
void GiveBack(const std::vector<uint8_t>& bytes) {
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        UnreadByte(*it);
}

// The four header bytes and the body of one record; false at the end of the input, with the
// bytes read so far in raw.
bool ReadRecordRaw(std::vector<uint8_t>& raw, BiffRecord& record) {
    // raw may already hold earlier records, so this header is found from start. Bytes 09 08 04 00
    // give type 0x0809 and length 4.
    size_t start = raw.size();
    for (int i = 0; i < 4; ++i) {
        int b = InByte();
        if (b < 0) return false;
        raw.push_back(static_cast<uint8_t>(b));
    }
    record.type = raw[start] | raw[start + 1] << 8;
    int length = raw[start + 2] | raw[start + 3] << 8;
    bool whole = ReadInputBytes(length, record.bytes);
    raw.insert(raw.end(), record.bytes.begin(), record.bytes.end());
    return whole;
}

}  // namespace

int ReadInputU16() {
    int low = InByte();
    if (low < 0) return -1;
    int high = InByte();
    if (high < 0) return -1;
    return low | high << 8;
}

bool ReadInputBytes(int length, std::vector<uint8_t>& bytes) {
    bytes.resize(static_cast<size_t>(length));
    int n = InBytes(kNoFile, bytes.data(), length);
    bytes.resize(static_cast<size_t>(n));
    return n == length;
}

bool PeekRecord(BiffRecord& record) {
    std::vector<uint8_t> raw;
    bool whole = ReadRecordRaw(raw, record);
    GiveBack(raw);
    return whole;
}

int PeekRecords(std::vector<BiffRecord>& records, int count) {
    std::vector<uint8_t> raw;
    records.clear();
    while (static_cast<int>(records.size()) < count) {
        BiffRecord record;
        // A record cut short is not counted, but its bytes are in raw and are given back too.
        if (!ReadRecordRaw(raw, record)) break;
        records.push_back(std::move(record));
    }
    GiveBack(raw);
    return static_cast<int>(records.size());
}

int RecordCursor::U8() {
    // The position moves on even past the end, so Remaining() can turn negative.
    if (position_ >= static_cast<int>(bytes_.size())) {
        ++position_;
        return 0;
    }
    return bytes_[static_cast<size_t>(position_++)];
}

int RecordCursor::U16() {
    int low = U8();
    return low | U8() << 8;
}

uint32_t RecordCursor::U32() {
    uint32_t low = static_cast<uint32_t>(U16());
    return low | static_cast<uint32_t>(U16()) << 16;
}

void RecordCursor::Bytes8(uint8_t out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(U8());
}

void RecordCursor::Skip(int count) {
    if (count > 0) position_ += count;
}

std::string_view RecordCursor::Bytes(int count) {
    // With 2 bytes left, a count of 5 gives a view of 2 and still moves the position by 5; a
    // negative Remaining() gives an empty view.
    int available = std::clamp(Remaining(), 0, std::max(count, 0));
    std::string_view view;
    if (available > 0) {
        view = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + position_,
                                static_cast<size_t>(available));
    }
    position_ += std::max(count, 0);
    return view;
}

}  // namespace pvx::excel

// Reading BIFF records from the run's input.
//
// A record is a 16-bit number, a 16-bit length and that many bytes, all little-endian. The
// dispatcher reads each record whole into the run's record buffer before its handler runs,
// so that no handler can read into the next record however its fields are damaged: the
// cursor below gives zeros past the record's end.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "reader/excel_run.h"

namespace pvx::excel {

// The next 16-bit value of the input, or -1 when it ends before two bytes.
int ReadInputU16();

// Reads `length` bytes of the input into bytes: false when the input ends first (bytes then
// holds what there was).
bool ReadInputBytes(int length, std::vector<uint8_t>& bytes);

// Reads the next whole record (number, length and bytes) and gives every byte back, so that
// the input is left as it was. False, and nothing read, when no whole record follows.
bool PeekRecord(BiffRecord& record);
// Reads the records after the next one as well: the next `count` records in order, all given
// back. Fewer when the input ends.
int PeekRecords(std::vector<BiffRecord>& records, int count);

class RecordCursor {
  public:
    explicit RecordCursor(const BiffRecord& record) : bytes_(record.bytes) {}

    int Remaining() const { return static_cast<int>(bytes_.size()) - position_; }
    int Position() const { return position_; }
    // The bytes past the end read as 0.
    int U8();
    int U16();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    // Eight bytes as stored.
    void Bytes8(uint8_t out[8]);
    void Skip(int count);
    // Up to count bytes of the record from the current position, fewer at its end.
    std::string_view Bytes(int count);

  private:
    const std::vector<uint8_t>& bytes_;
    int position_ = 0;
};

}  // namespace pvx::excel

// Reading ahead in the intermediate input over records, with every byte given back after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvx::wp6::writer {

class ReadAhead {
  public:
    explicit ReadAhead(size_t limit) : limit_(limit) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    // Gives every byte taken back to the input, in the order it was read.
    ~ReadAhead();

    // The next byte, or -1 at the end of the input or once the limit is reached.
    int Get();
    // After an ESC: the code of the record (its GS and letters read), or -1 when no record
    // begins there (an ESC without GS records warning 12; the bytes stay taken).
    int Code();
    // The rest of a record, nested records counted.
    void SkipRecord();
    // One parameter as text, up to US (consumed) or RS (left); at most max bytes kept.
    std::vector<uint8_t> Text(size_t max);
    // Keeps every byte taken so far: none is given back.
    void Keep() { taken_.clear(); }
    // Whether the scan stopped at its limit.
    bool Limited() const { return limited_; }

  private:
    std::vector<uint8_t> taken_;
    size_t limit_;
    bool limited_ = false;
    bool ended_ = false;
};

}  // namespace pvx::wp6::writer

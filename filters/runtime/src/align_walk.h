// Walking the output backwards record by record, for the alignment take-back.
#pragma once

#include <cstdint>

#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"

namespace pvx::detail {

// Takes output bytes back one at a time into a byte queue, newest first, and keeps track of
// where they stand: going backwards an RS enters a record and an ESC leaves it, and the three
// bytes taken back before a GS are its code letters.
class BackWalk {
  public:
    explicit BackWalk(int queue) : queue_(queue) {}

    // The next byte back, or -1 at the start of the output (or as far as it can be taken
    // back).
    int Step() {
        // The byte before this one is examined once; shift it into the letters now.
        if (last_ != -1) {
            letters_[2] = letters_[1];
            letters_[1] = letters_[0];
            letters_[0] = last_;
        }
        last_ = OutUnbyte();
        if (last_ == -1) return -1;
        QueuePut(last_, queue_);
        ++taken_;
        if (last_ == kRs) {
            if (depth_ == 0) {
                record_from_ = taken_ - 1;
                us_count_ = 0;
            }
            ++depth_;
        } else if (last_ == kEsc) {
            if (depth_ > 0) --depth_;
        } else if (last_ == kUs && depth_ == 1) {
            ++us_count_;
        }
        return last_;
    }

    // Whether the byte just taken back is outside every record.
    bool InText() const { return depth_ == 0 && last_ != kEsc; }
    // The code of the outermost record whose GS was just taken back, or -1. Records nested in
    // another's parameters are part of it: a break never goes inside a record.
    int Code() const {
        if (last_ != kGs || depth_ != 1) return -1;
        return CodePack(letters_[0], letters_[1], letters_[2]);
    }
    // Parameters of the outermost record so far (its US bytes).
    int Params() const { return us_count_; }
    // Bytes of that record taken back, from its GS to its RS.
    int64_t RecordBytes() const { return taken_ - record_from_; }

  private:
    int queue_;
    int last_ = -1;
    int letters_[3] = {0, 0, 0};
    int depth_ = 0;
    int us_count_ = 0;
    int64_t taken_ = 0;
    int64_t record_from_ = 0;
};

// Writes every byte still in the queue back to the output, in the order first written.
inline void WriteBackAll(int queue) {
    for (int b = QueuePop(queue); b != -1; b = QueuePop(queue))
        OutByte(b);
}

// Writes back the n newest bytes of the queue.
inline void WriteBack(int queue, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        int b = QueuePop(queue);
        if (b == -1) return;
        OutByte(b);
    }
}

}  // namespace pvx::detail

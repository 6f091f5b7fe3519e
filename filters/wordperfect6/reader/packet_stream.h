// Packet sub-streams: the text loop reads a prefix packet (a style's codes, the summary, a
// header's text) instead of the document area, through the runtime's input callbacks.
//
// A sub-stream reads its region of the file a buffer at a time and puts the file position
// back when it ends, so the document area's buffered input goes on where it stood. Sub-streams
// nest: the innermost one feeds the input.
#pragma once

#include <cstdint>
#include <exception>

#include "reader/reader_state.h"

namespace pvx::wp6 {

// Packets inside packets inside packets: deeper ones are skipped.
inline constexpr int kPacketStreamDepth = 16;

// What packets may deliver in one run, from the document's size: packets that name one another
// over and over (a note holding notes, each naming the same packet) would otherwise repeat
// without end. Ordinary documents stay far below.
void SetPacketBudget(Wp6Reader& r, int64_t document_size);

// 1: the input now comes from the region. 0 when sub-streams already nest 16 deep, or the
// run's packets have delivered all they may (a sub-stream already open still reads to its
// end): nothing is opened (the run records warning 5) and the caller skips the packet.
int PushPacketStream(Wp6Reader& r, uint32_t offset, uint32_t length);
// Ends the innermost sub-stream; with none left the input comes from the document area again.
// Nothing happens when none is open.
void PopPacketStream(Wp6Reader& r);
// The innermost sub-stream ends after n more bytes: 1, or 0 when none is open.
int LimitPacketStream(Wp6Reader& r, int64_t n);

// The bytes the innermost sub-stream may still deliver (0 when none is open).
int64_t PacketStreamLeft(const Wp6Reader& r);

// Forgets the innermost sub-stream without touching the file or the input: for a run that
// is ending through its error exit, whose files and queues the runtime has already let go.
void DropPacketStream(Wp6Reader& r);

// Opens a sub-stream and closes it when the scope is left; a run ending through its error
// exit only drops it.
class PacketScope {
  public:
    PacketScope(Wp6Reader& r, uint32_t offset, uint32_t length)
        : r_(r),
          exceptions_(std::uncaught_exceptions()),
          open_(PushPacketStream(r, offset, length) == 1) {}
    ~PacketScope() noexcept(false) {
        if (!open_) return;
        if (std::uncaught_exceptions() > exceptions_)
            DropPacketStream(r_);
        else
            PopPacketStream(r_);
    }
    PacketScope(const PacketScope&) = delete;
    PacketScope& operator=(const PacketScope&) = delete;
    bool open() const { return open_; }

  private:
    Wp6Reader& r_;
    int exceptions_;
    bool open_;
};

}  // namespace pvx::wp6

// Boxes: the box function, its box packet and the packets it names.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::wp6 {

// Passes over a box's packets: 0 fill and border styles only, 1 also text-box text, 2 also
// graphics lists.
inline constexpr int kBoxPassStyles = 0;
inline constexpr int kBoxPassText = 1;
inline constexpr int kBoxPassGraphics = 2;

// The box packet (type 0x41) a box function names first: the packets it names in turn, the
// box's place and size, its content and its wrapping. -1 when the packet is not kept for
// lookup; 0 otherwise.
int ReadBoxPacket(Wp6Reader& r, BoxState& box, int32_t id);
// One packet a box names, by its type and the pass. -1 when it is not kept for lookup.
int ReadBoxSubPacket(Wp6Reader& r, BoxState& box, int32_t id, int pass);

// The packet readers behind ReadBoxSubPacket, each on the packet's sub-stream.
// A text box's text, when the packet's flags byte has bit 0x02.
void ConvertTextBoxPacket(Wp6Reader& r, uint8_t flags);
// A graphics list: the picture file name, and its graphics and objects converted into the
// box's content queue. -1 when the queue cannot be made.
int ReadGraphicsListPacket(Wp6Reader& r, BoxState& box, bool list);
// A graphics packet or an OLE 1.0 object packet as finished picture records in a new byte
// queue, or -1.
int ConvertGraphicsPacket(Wp6Reader& r, const BoxState& box, const Wp6QueuedPacket& packet);
int ConvertOlePacket(Wp6Reader& r, const BoxState& box, const Wp6QueuedPacket& packet);

}  // namespace pvx::wp6

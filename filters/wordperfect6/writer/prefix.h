// The prefix of the written file: packets with their index numbers, the packets every
// document starts with, the body's opening functions, and the header, index area and packet
// data written in front of the body at the end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "writer/output.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

// The index number the next added packet receives (slot 0 is the index header).
int NextPacketIndex();
// Adds a packet; its index number.
int AddWp6Packet(int flags, int type, int uses, const std::vector<uint8_t>& data);
inline int AddWp6Packet(int flags, int type, int uses, const Bytes& data) {
    return AddWp6Packet(flags, type, uses, data.data());
}
// A packet whose data is the whole content of a byte queue.
int AddQueuePacket(int flags, int type, int uses, int queue);
// A packet whose data is head, then the whole content of each queue in turn (-1 stands for
// none); the queues are read out, not freed.
int AddPacketOfParts(int flags, int type, int uses, const std::vector<uint8_t>& head,
                     std::initializer_list<int> queues);

void AddPlainStylePacket();
void AddNoteNumberStylePacket(int endnotes);
void AddHeaderFooterStylePacket();
void WriteBodyOpening();

int AddFontDescriptorPacket(const FontNode& node);
int AddInitialFontPacket(const FontNode& node);
void AddDefaultFontNamePacket();

// Header, index area (offsets and use counts already settled) and packet data, through
// OutByte.
void Wp6WriteHeader();

}  // namespace pvx::wp6::writer

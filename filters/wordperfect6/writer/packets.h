// Packet builders behind boxes, borders and fills, and the texts that hang off functions. Each
// returns the index number of the packet it added.
#pragma once

#include <string>

#include "writer/writer_run.h"

namespace pvx::wp6::writer {

void AddLineStylePacket(int style);  // 1-8, in that order, at the start of the run
int AddFillStylePacket(int percent);
int AddBorderStylePacket(const FrameDescription& d, int extra);
void AddDefaultBoxStyles();
int AddBoxStylePacket(const FrameDescription& d);
int AddOutlineNamesPacket();
int AddSubdocumentPacket(int queue);
int AddTextPacket(int kind, int linked, const std::string& text);
int AddObjectTextPackets(int queue, const std::string& text);
// The name a reference leads to (flag: a target's own name) and a plain name.
int AddLeadTextPacket(const std::string& text, bool flag);
int AddPlainTextPacket(const std::string& text);

// The line style of a border nibble: nibbles above 8 count as style 1.
int LineStyleOfNibble(int nibble);

}  // namespace pvx::wp6::writer

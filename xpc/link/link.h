// The X.PC link of the selected port's line: frames and their checks, the frame reader, the
// logical channels with their windows, acknowledgements, rejects and timers, the packet
// machine and the packet-mode device functions.
#pragma once

#include <cstdint>

#include "blocks.h"

namespace xpc {

// Packet-mode device function statuses.
constexpr uint16_t kPfNotOnZero = 6, kPfTooLong = 17, kPfBadState = 19, kPfNoChannel = 20,
                   kPfRefused = 22, kPfNoControl = 25, kPfNotHere = 27, kPfZeroLength = 32;

// Frame events.
enum FrameEvent {
    kEvData = 0,
    kEvRR = 1,
    kEvRej = 2,
    kEvRnr = 3,
    kEvCall = 5,
    kEvAccept = 6,
    kEvClear = 7,
    kEvClearConf = 8,
    kEvReset = 9,
    kEvResetConf = 10,
    kEvNoAction = 11,
    kEvStartAnswer = 13,
    kEvNone = -1,
    kEvBad = -2,
    kEvStart = -3
};

// Whether the line uses the enhanced format now.
bool Enhanced();
// Header and frame sizes of the line's format.
uint16_t HeaderSize();

// Frames (Part of the link's frame layer).
uint8_t* FrameBytes(uint32_t frame);  // the block, from offset 0; null for no block
uint16_t FrameDataLength(const uint8_t* block, bool enhanced);
bool Check_CRC(uint8_t* buffer, uint16_t length, int mode);
bool Read_Exact(uint8_t* buffer, uint16_t length, int mode);
bool Hunt_STX();
void Read_Frame();
void Queue_Frame(Channel* channel, uint32_t frame);
void Queue_CtlFrame(Channel* channel);
// Encodes the frame (queued, or a template) with the channel's N(R) and writes it; false when
// the output ring did not take it.
bool Encode_And_Write(Channel* channel, uint8_t* block, bool queued);

// Frame blocks.
uint32_t Get_Free_FRM();
void Free_FRM(Channel* channel, uint32_t frame);

// Channels.
Channel* ChannelOf(uint16_t lci);
Channel* UserChannel(uint16_t user);
Channel* Init_LCI(uint16_t lci);
void Reset_LCI(uint16_t lci);
void Release_AllLCIs();
void Reset_AllLCIs();
void Schedule_LCI(Channel* channel);
void Unlink_ReadyLCI(Channel* channel);
void Note_Received(Channel* channel);
void Release_AckedFrame(Channel* channel);
void Release_RcvFrame(Channel* channel);
void Bind_Channel(Channel* channel, uint16_t user);
void Unbind_Channel(Channel* channel, uint16_t user);
Channel* Find_FreeLCI(uint16_t user, uint16_t step);
void Init_FrameSizes();
void Increase_FrameSize();
void Reduce_FrameSize();

// The link.
void Enter_PKT_mode();
void ProcessIncomingFrame(uint32_t frame);
void FRM_Transmit();
void FRM_Receive();
void Check_RexmtTimers(Channel* channel);
void Pkt_st(uint16_t event, Channel* channel, uint32_t frame);
void Proc_PktMode_Fct(uint16_t function, uint16_t user);
uint16_t Send_CallFrame(Channel* channel, uint8_t code);
// The state change of a bound user channel after the packet machine moved its channel.
void Sync_UserState(Channel* channel);

}  // namespace xpc

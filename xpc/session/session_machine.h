// What the session machine's parts share: the statuses it gives buffers, the line's modes, and
// the operations on a record's buffer lists.
#pragma once

#include <cstdint>

#include "session/session.h"

namespace xpc {

// Statuses given to session buffers.
constexpr uint16_t kStClosed = 0xA02, kStRefused = 0xA1D, kStChannel = 0xA04, kStTimeout = 0xA07,
                   kStCancelled = 0xA08;

// The line is in packet mode; the link runs in product mode.
bool InPacketMode();
bool InProductMode();

// Reads the channel's status words into the record (device function 15).
void Read_ChannelStatus(Session& s);
// Completes the first buffer of a list; false when the list is empty.
bool Complete_First(Session& s, uint32_t list, uint16_t status);
// Completes the first pending buffer with the queue status; a user's buffer completed well
// hands the record to the user.
void Complete_Pending(Session& s, uint16_t queue_status);
// Completes every buffer of the record and marks it for destruction.
void Flush_Session(Session& s, uint16_t queue_status, uint16_t request_status);
// Counts a message of n bytes sent or received in the port's statistics.
void Count_Message(bool sent, uint32_t bytes);

}  // namespace xpc

// The checks of X.PC frames: mode 0 is CRC-16/X-25 (headers, and the data of normal frames),
// mode 1 is CRC-32 (ISO-HDLC; the data of enhanced frames). A null buffer or a length of 0
// gives 0.
#pragma once

#include <cstdint>

namespace xpc {

uint16_t Crc16X25(const uint8_t* buffer, uint32_t length);
uint32_t Crc32(const uint8_t* buffer, uint32_t length);
// mode 0: the 16-bit check, mode 1: the 32-bit check. Lengths are 16-bit.
uint32_t CalculateCrc(int mode, const uint8_t* buffer, uint16_t length);

}  // namespace xpc

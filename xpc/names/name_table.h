// The port's NAME table: the peer's name, second text and service mask as the name exchange
// learnt them, in a machine-wide memory handle that the core port block names.
#pragma once

#include <cstdint>

namespace xpc {

// Makes the table of a new port (capacity 8, no entry) and hands it to the core; frees it.
uint16_t NameTable_Make();
void NameTable_Free();
// The peer's entry: its name (at most 255 characters), second text (at most 60) and mask.
void NameTable_SetPeer(const char* name, uint32_t name_room, const char* second,
                       uint32_t second_room, uint32_t mask);
void NameTable_SetName(const char* name, uint32_t room);
void NameTable_SetMask(uint32_t mask);
void NameTable_Clear();
uint32_t NameTable_Mask();
// The entry's texts (empty without an entry).
void NameTable_Texts(char* name, uint32_t name_size, char* second, uint32_t second_size);
uint32_t NameTable_Count();

}  // namespace xpc

// The serial line of the selected port: the shared rings between the processes and the COM
// device, the device itself (opened only in the device owner, drained by its write thread),
// the pre-read buffer in front of the input ring and the numbered device functions through
// which the driver drives the line.
#pragma once

#include <cstdint>
#include <string>

#include "blocks.h"

namespace xpc {

// Device function statuses.
constexpr uint16_t kDfNothing = 1, kDfBadPort = 2, kDfBadUser = 3, kDfCommandMode = 4,
                   kDfUnknown = 5, kDfWrongPort = 13, kDfNoLinkStart = 33;

// Rings (guarded by their semaphores in the segment).
Ring* OutRing();
Ring* InRing();
uint16_t Write_OutRing(const uint8_t* buffer, uint16_t count);
uint16_t Read_InRing(uint8_t* buffer, uint16_t count);
uint16_t InRingUsed();
uint16_t OutRingFree();
void Fill_InRing();
// Makes a ring block; 0 when the pool has no room.
uint32_t MakeRing();
// The write thread's event: its current value, and a wait while it still holds seen.
uint32_t OutRingEventValue();
void WaitOutRingEvent(uint32_t seen, int32_t timeout_ms);
void Wake_WriteThread(Port* port);

// The device.
std::string DeviceName(uint16_t port_number);
uint16_t Comm_ProcInit(ProcEntry* entry, bool init);
uint16_t Comm_Open();
void Comm_Close();
uint16_t CommNTOpen(uint32_t* handle, uint32_t* handle2);
void CommNTClose(uint32_t* handle, uint32_t* handle2);
void Comm_EscapeFunc(uint32_t handle, uint16_t function);
void Comm_Escape(uint16_t function);
uint32_t Comm_Error(uint32_t handle, uint16_t function, uint32_t* input_count);
uint32_t Get_DevHandle();
bool Comm_Read(uint32_t handle, uint8_t* buffer, uint32_t count, uint32_t* got);
void Set_DCB();
void Set_DCB_PortSpeed();
void Set_DCB_1200();
void Get_DeviceSpeed();
// Stops the write thread of the selected port (outside the port lock) and waits for it.
void Stop_WriteThread();

// Byte access to the line.
uint16_t Read_Dev(uint8_t* buffer, uint16_t count);
uint16_t PreRead(uint8_t* buffer, uint16_t count, bool take);
void UnRead(const uint8_t* buffer, uint16_t count);
void GetIO_Info();
uint16_t Write_Device(const uint8_t* buffer, uint16_t count);
uint16_t Char_Read(uint8_t* buffer, uint16_t count, uint32_t owner);
void Release_SavedReads();

// Modes and device functions.
void Back_To_Command();
void Set_IO_Mode(uint16_t mode, uint16_t flag);
void Dev_Fct(uint16_t function);
// Runs a device function with the request the caller filled (data: the data address).
uint16_t Do_DevFct(uint16_t function);
void Init_LineBlock(uint16_t port_number);

}  // namespace xpc

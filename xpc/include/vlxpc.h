/* vlxpc.so: the serial port driver of the product's network layer (X.PC frames over COM
 * ports). Every export returns a 16-bit core status (0 success) unless stated. */
#ifndef VLXPC_H
#define VLXPC_H

#include <stdint.h>

#ifdef __cplusplus
#define VLXPC_API extern "C" __attribute__((visibility("default")))
#else
#define VLXPC_API __attribute__((visibility("default")))
#endif

/* Sets up a port (or re-applies the parameters of one set up before, portHandle neither 0 nor
 * 0xFFFF). params: paramCount decimal texts, the port parameters by index (1 port number,
 * 3 packet size, 5 flags, 6 speed, 7 modem level and dial prefix, 8 modem command file,
 * 9 dial wait in seconds, 10 idle hang-up in minutes, 11 connect script). The port's core
 * handle is stored at *portHandleOut. */
VLXPC_API uint16_t XPC_Init(uint16_t a, uint16_t b, const char* portName, uint32_t tableValue,
                            uint32_t portHandle, const char* driverPath, uint16_t paramCount,
                            const char* const* params, uint32_t* portHandleOut);
VLXPC_API uint16_t XPC_Terminate(uint32_t portHandle);
/* init nonzero: sets the calling process up on the port; zero: takes it off. */
VLXPC_API uint16_t XPC_ProcessInit(uint32_t portHandle, uint16_t init);
VLXPC_API uint16_t XPC_Version(uint16_t* major, uint16_t* minor, uint16_t* a, uint16_t* b);
/* The address of the process's pool descriptor (null until the pool is attached). */
VLXPC_API uint16_t XPC_GetPoolLock(void** out);
/* Reads the XPC_ settings of vorlin.ini (onlyIfChanged: only when the file changed). */
VLXPC_API uint16_t XPC_GetDebugVariables(uint16_t onlyIfChanged);
/* The 54-byte status record of a port. */
VLXPC_API uint16_t XPC_GetStatus(uint16_t portNumber, uint8_t* record);
VLXPC_API uint16_t XPC_ClearStats(uint16_t portNumber);
/* Publishes the port's statistics under facility "XPC" ("COM1.Status", "COM1.UserBytes.Sent",
 * ...). */
VLXPC_API uint16_t XPC_StatUpdate(uint32_t portHandle);
/* Appends the port's report to the probe report held in the memory handle targets[index]. */
VLXPC_API uint16_t XPC_Probe(uint32_t portHandle, uint16_t index, const uint32_t* targets);
/* The daemon: records processId as the process that owns the COM devices of every port and
 * polls them (value 0: its first XPC_ProcessInit runs the pulse loop, which polls every port
 * and returns once the last client process has left; 1: the process polls its ports itself
 * with XPC_Poll). A client that sets up a port while no daemon is registered starts "selvad"
 * beside its program. XPC_DeRegisterDaemon ends the registration. */
VLXPC_API uint16_t XPC_RegisterDaemon(uint32_t processId, uint32_t value);
VLXPC_API uint16_t XPC_DeRegisterDaemon(void);
/* One poll of the port: reads frames, runs the timers and sends. */
VLXPC_API uint16_t XPC_Poll(uint32_t portHandle);
/* Requests: the core's network buffer (a handle of CoreNetbfrAlloc) with its function code
 * (at 0x20); the outcome is its status (at 0x24), delivered through its owner queue or its
 * event. */
VLXPC_API void XPC_QueueIO(uint32_t portHandle, uint32_t netbfr);
/* Waits for a buffer: wait 0 returns at once unless it is complete. */
VLXPC_API uint16_t XPC_Wait(uint32_t portHandle, uint32_t netbfr, uint16_t wait);
/* mode 0 as XPC_Wait with 0; 1 until it completes; 2 until the first wait that times out. */
VLXPC_API uint16_t XPC_WaitExtended(uint32_t portHandle, uint32_t netbfr, uint16_t mode);
/* Clears the buffer's 82-byte driver header and makes its completion event; closes it. */
VLXPC_API uint16_t XPC_AllocBuffer(uint32_t netbfr);
VLXPC_API uint16_t XPC_FreeBuffer(uint32_t netbfr);
/* Closes a session (the core calls it inside its network region). */
VLXPC_API uint16_t XPC_CloseSession(uint32_t portHandle, uint32_t session);
/* The connect-script callbacks on the selected port: reads what the line brought (at most
 * count bytes), writes bytes to the line, runs a line escape function (for 13, the carrier
 * test, 1 when there is a carrier; 1 for every other function). */
VLXPC_API uint16_t XPC_Comm_Read(void* context, uint8_t* buffer, uint16_t count);
VLXPC_API uint16_t XPC_Comm_Write(void* context, const uint8_t* buffer, uint16_t count);
VLXPC_API uint16_t XPC_Comm_EscapeFunc(void* context, uint16_t function);
VLXPC_API void XPC_HexDump(const void* address, uint32_t length);
VLXPC_API void xprintf(const char* format, ...);
VLXPC_API void XPC_LogPrintf(const char* format, ...);

#endif

// The three callbacks through which the core's connect-script engine reads, writes and
// controls the selected port's line. The engine holds the core's network region; the ring
// work runs outside it, under the rings' own semaphores.
#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "vlcore/network.h"

using namespace xpc;

uint16_t XPC_Comm_Read(void* context, uint8_t* buffer, uint16_t count) {
    (void)context;
    if (Proc().port == nullptr || buffer == nullptr) return 0;
    CoreNetLeave();
    Fill_InRing();
    const uint16_t got = Read_InRing(buffer, count);
    CoreNetEnter();
    return got;
}

uint16_t XPC_Comm_Write(void* context, const uint8_t* buffer, uint16_t count) {
    (void)context;
    if (Proc().port == nullptr || buffer == nullptr) return 0;
    CoreNetLeave();
    const uint16_t put = Write_OutRing(buffer, count);
    CoreNetEnter();
    return put;
}

uint16_t XPC_Comm_EscapeFunc(void* context, uint16_t function) {
    (void)context;
    if (Proc().port == nullptr) return 0;
    if (function == 13) {
        // The carrier test of the device functions: parameter 1 tells whether there is one.
        Do_DevFct(13);
        return Proc().port->request.param1 != 0 ? 1 : 0;
    }
    Comm_Escape(function);
    return 1;
}

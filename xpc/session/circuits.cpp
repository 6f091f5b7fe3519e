// Virtual circuits: a core session record bound to a channel number of the port, the lists of
// buffers a record keeps, and the destruction of a circuit.
#include "driver.h"
#include "line/line.h"
#include "names/names.h"
#include "requests/netbfr.h"
#include "session/session.h"
#include "session/session_machine.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {
namespace {

// VC_CreateRecord returns this when every channel in the usable range is taken; no record has been
// allocated by then and the caller's handle stays 0.
constexpr uint16_t kErrNoChannel = 0xA01;

CorePool* NetPool() {
    CorePool* pool = nullptr;
    CoreNetbfrPool(&pool);
    return pool;
}

}  // namespace

// Id 0 and an id the core does not know both give 0, so callers have one value to test.
uint32_t FindSession(uint32_t session_id) {
    uint32_t record = 0;
    if (session_id == 0 || CoreFindSession(session_id, &record) != 0) return 0;
    return record;
}

uint32_t FirstOf(Session& s, uint32_t list) {
    CorePoolList* head = s.List(list);
    if (head == nullptr) return 0;
    // The head handle counts only while it still resolves to a block; otherwise the list reads as
    // empty.
    return CoreNetbfrBlock(head->first) != nullptr ? head->first : 0;
}

void Unlink(Session& s, uint32_t list, uint32_t netbfr) {
    if (CorePoolList* head = s.List(list); head != nullptr)
        CorePoolListRemove(NetPool(), head, netbfr);
}

void Append(Session& s, uint32_t list, uint32_t netbfr) {
    if (CorePoolList* head = s.List(list); head != nullptr)
        CorePoolListAppend(NetPool(), head, netbfr);
}

uint16_t VC_CreateRecord(uint16_t service, uint32_t* record) {
    *record = 0;
    Port* port = Proc().port;
    uint16_t top = port->window;
    // The scan covers 1 to the window, capped at 1023, and takes the lowest free number; channel 0
    // is not handed out. With a window of 2000 and channels 1 and 2 in use, the scan stops at 3.
    if (top > 1023) top = 1023;
    uint16_t channel = 0;
    for (uint16_t n = 1; n <= top && channel == 0; ++n)
        if (port->channel_map[n] == 0) channel = n;
    if (channel == 0) return kErrNoChannel;
    uint32_t h = 0;
    // The channel is not marked in the map until the allocation has succeeded, so a failure here
    // leaves nothing to undo.
    const uint16_t status = CoreSessionAlloc(port->core_port, service, &h);
    if (status != 0) return status;
    Session s(h);
    s.Put<uint16_t>(sr::kChannel, channel);
    s.Put<uint16_t>(sr::kWord6, 0xFFFF);
    s.Put<uint32_t>(sr::kTimer, 0);
    port->channel_map[channel] = 1;
    for (uint32_t list : {sr::kPending, sr::kReceives, sr::kSends})
        CorePoolListInit(NetPool(), s.List(list));
    s.Put<uint16_t>(sr::kWord22, 0);
    s.Put<uint16_t>(sr::kWord24, 0);
    if (Flag(kLogSessions))
        Trace("VC_Create: process,session=%lx,%lx",
              static_cast<unsigned long>(CoreCurrentProcess()), static_cast<unsigned long>(s.id()));
    // The first name-service circuit becomes the name session; a later one does not displace it.
    if (service == sr::kNameService && Names().session == 0) Names().session = s.id();
    // The channel starts clear.
    DeviceRequest& r = port->request;
    // The port's request block is shared, so its user field is borrowed for the channel number and
    // put back only after the status read, which runs with the channel still set.
    const uint16_t before = r.user;
    r.user = channel;
    r.param1 = 0;
    r.length = 0;
    Proc().request_data = nullptr;
    Do_DevFct(21);
    Read_ChannelStatus(s);
    r.user = before;
    *record = h;
    return 0;
}

uint16_t VC_Create(uint16_t service, uint32_t* session) {
    uint32_t record = 0;
    const uint16_t status = VC_CreateRecord(service, &record);
    *session = status == 0 ? Session(record).id() : 0;
    return status;
}

void VC_Destroy(uint32_t record) {
    Session s(record);
    if (!s.valid()) return;
    Port* port = Proc().port;
    if (Flag(kLogSessions))
        Trace("VC_Destroy: process,session=%lx,%lx, flags=0x%x",
              static_cast<unsigned long>(CoreCurrentProcess()), static_cast<unsigned long>(s.id()),
              s.flags());
    // The flush comes first, while the record still has its channel and id; the steps below take
    // these away.
    Flush_Session(s, kStClosed, kStClosed);
    if (Names().session == s.id()) Names().session = 0;
    const uint16_t channel = s.channel();
    if (channel == 0) {
        Trace("VC_Destroy: 0 SessionNum");
    } else if (channel >= 1 && channel <= 1023) {
        port->channel_map[channel] = 0;
        // A record that a user holds outlives this call. The 0xFFFF marks it as having no channel,
        // so a second destroy skips the map and cannot free a channel that another circuit has
        // since taken.
        s.Put<uint16_t>(sr::kChannel, 0xFFFF);
    } else if (channel != 0xFFFF) {
        Trace("VC_Destroy: chan 0x%x too large", channel);
    }
    // The flags are read again after the flush. Close_Session without keep clears kUserOwned
    // before it dispatches the close, which lets the record go here.
    if ((s.flags() & sr::kUserOwned) == 0) CoreSessionFree(port->core_port, record);
}

}  // namespace xpc

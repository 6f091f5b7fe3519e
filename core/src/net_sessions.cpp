// Session records of the registered ports: allocation on the port's session list, lookup by
// session id across the ports, the hand-over of an incoming session to a user's listen, and
// the port's NAME table and service mask that the driver keeps in the core port block.
#include <cstring>
#include <initializer_list>

#include "net_pool.h"
#include "vlcore/network.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {
namespace {

// Keeps session records as blocks of the shared network pool, each linked on a list whose head
// lies inside its port's block. Allocation builds an id from the port number and a running
// sequence, and lookup uses the id's upper half to pick the ports whose lists it walks. Handles
// are checked again through CoreSessionBlock at each use, since a record may have been freed in
// between. Handing over an incoming session swaps a few fields between two records and leaves both
// on their lists.
constexpr uint32_t kSessionMagic = 0x53455353u;  // "SESS"
constexpr uint32_t kMagicAt = 0x1C;              // u32, core's own field of the record
constexpr uint32_t kPortSessionSize = 88;        // u16 in the core port block
constexpr uint32_t kHolderAt = 0x2C;             // u32, the process that holds the session

template <class T>
T Get(const uint8_t* b, uint32_t at) {
    T v;
    // Copying the bytes lets a field sit at any offset without alignment or aliasing trouble; T
    // must have the field's stored width.
    std::memcpy(&v, b + at, sizeof v);
    return v;
}
template <class T>
void Put(uint8_t* b, uint32_t at, T v) {
    std::memcpy(b + at, &v, sizeof v);
}

CorePoolList* SessionList(uint8_t* port_block) {
    return reinterpret_cast<CorePoolList*>(port_block + CORE_PORT_SESSIONS);
}

// Whether a live record of the port already carries the id.
bool IdInUse(CorePool* pool, uint8_t* port_block, uint32_t id) {
    uint32_t n = 0;
    // The step limit ends the walk even if the links form a loop.
    for (uint32_t s = SessionList(port_block)->first; s != 0 && n < 0x10000;
         s = CorePoolListNext(pool, s), ++n) {
        const uint8_t* r = CoreSessionBlock(s);
        if (r != nullptr && Get<uint32_t>(r, CORE_SESSION_ID) == id) return true;
    }
    return false;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

uint8_t* CoreSessionBlock(uint32_t session) {
    CorePool* pool = NetPool();
    if (pool == nullptr || session == 0) return nullptr;
    auto* r = static_cast<uint8_t*>(CorePoolBlockPtr(pool, session));
    // Size is tested before the magic, so a smaller block is refused without being read as a
    // record.
    return r != nullptr && CorePoolBlockSize(pool, session) >= CORE_SESSION_SIZE &&
                   Get<uint32_t>(r, kMagicAt) == kSessionMagic
               ? r
               : nullptr;
}

CoreStatus CoreSessionAlloc(uint32_t port, uint16_t service, uint32_t* session) {
    if (session == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *session = 0;
    uint8_t* p = CorePortBlock(port);
    CorePool* pool = NetPool();
    if (p == nullptr || pool == nullptr) return CORE_ERR_NO_SUCH_PORT;
    uint16_t size = Get<uint16_t>(p, kPortSessionSize);
    // A smaller record would be refused by CoreSessionBlock, so a driver's size of 0 still yields
    // CORE_SESSION_SIZE bytes.
    if (size < CORE_SESSION_SIZE) size = CORE_SESSION_SIZE;
    // A number of the port that no live session has (the port cannot hold 65535 of them:
    // the pool gives out first).
    uint32_t id = 0;
    uint16_t seq = Get<uint16_t>(p, CORE_PORT_SESSION_SEQ);
    for (uint32_t tries = 0; tries < 0x10000 && id == 0; ++tries) {
        seq = static_cast<uint16_t>(seq + 1);
        // Sequence 0 is skipped, so an id is never 0 and 0 can mean "none found yet". On port
        // number 3, a stored sequence of 0xFFFF wraps to 0, is skipped, and the next candidate is
        // 0x00030001.
        if (seq == 0) continue;
        const uint32_t candidate = uint32_t{Get<uint16_t>(p, CORE_PORT_NUMBER)} << 16 | seq;
        if (!IdInUse(pool, p, candidate)) id = candidate;
    }
    if (id == 0) return CORE_ERR_NO_MEMORY;
    uint32_t h = 0;
    const CoreStatus s = CorePoolAlloc(pool, size, &h);
    if (s != CORE_NOERROR) return s;
    auto* r = static_cast<uint8_t*>(CorePoolBlockPtr(pool, h));
    // Stored only once the block exists, so a failed allocation uses up no number. Continuing from
    // the last number also delays reuse of a freed id until the sequence wraps.
    Put<uint16_t>(p, CORE_PORT_SESSION_SEQ, seq);
    Put<uint32_t>(r, CORE_SESSION_ID, id);
    Put<uint32_t>(r, CORE_SESSION_PORT, port);
    // Set before the append below, so the record already passes CoreSessionBlock when a list walk
    // reaches it.
    Put<uint32_t>(r, kMagicAt, kSessionMagic);
    Put<uint16_t>(r, CORE_SESSION_SERVICE, service);
    Put<uint32_t>(r, kHolderAt, CoreCurrentProcess());
    CorePoolListAppend(pool, SessionList(p), h);
    *session = h;
    return CORE_NOERROR;
}

CoreStatus CoreSessionFree(uint32_t port, uint32_t session) {
    uint8_t* r = CoreSessionBlock(session);
    uint8_t* p = CorePortBlock(port);
    // The record must name this port, or it would be taken off a list it is not on.
    if (r == nullptr || p == nullptr || Get<uint32_t>(r, CORE_SESSION_PORT) != port)
        return CORE_ERR_BAD_HANDLE;
    CorePool* pool = NetPool();
    CorePoolListRemove(pool, SessionList(p), session);
    // Clearing the magic makes a stale handle fail CoreSessionBlock while the freed block is not
    // reused.
    Put<uint32_t>(r, kMagicAt, 0);
    return CorePoolFree(pool, session);
}

CoreStatus CoreFindSession(uint32_t session_id, uint32_t* session) {
    if (session == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *session = 0;
    CorePool* pool = NetPool();
    CorePoolList* ports = RegisteredPorts();
    if (pool == nullptr || ports == nullptr || session_id == 0) return CORE_ERR_BAD_HANDLE;
    uint32_t n = 0;
    for (uint32_t port = ports->first; port != 0 && n < 0x10000;
         port = CorePoolListNext(pool, port), ++n) {
        uint8_t* p = CorePortBlock(port);
        // Id 0x00030008 is sought only on ports numbered 3. Several listed blocks may share a
        // number, so a miss on one moves on to the next.
        if (p == nullptr || Get<uint16_t>(p, CORE_PORT_NUMBER) != session_id >> 16) continue;
        uint32_t m = 0;
        for (uint32_t s = SessionList(p)->first; s != 0 && m < 0x10000;
             s = CorePoolListNext(pool, s), ++m) {
            const uint8_t* r = CoreSessionBlock(s);
            if (r != nullptr && Get<uint32_t>(r, CORE_SESSION_ID) == session_id) {
                *session = s;
                return CORE_NOERROR;
            }
        }
    }
    return CORE_ERR_BAD_HANDLE;
}

// Start with 0 and pass each result back in; 0 marks the end. An invalid handle also gives 0, so
// fetch the successor before freeing a record.
uint32_t CoreSessionNext(uint32_t port, uint32_t session) {
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return 0;
    if (session == 0) return SessionList(p)->first;
    return CoreSessionBlock(session) != nullptr ? CorePoolListNext(NetPool(), session) : 0;
}

CoreStatus CoreSessionSetType(uint32_t session_id) {
    uint32_t s = 0;
    const CoreStatus found = CoreFindSession(session_id, &s);
    if (found != CORE_NOERROR) return found;
    Put<uint16_t>(CoreSessionBlock(s), CORE_SESSION_TYPE, 1);
    return CORE_NOERROR;
}

// Afterwards the user's handle carries the incoming id, listen value and holder, and the incoming
// record has the user's. With ids 0x00030005 and 0x00030009, looking up 0x00030009 now finds the
// user's record. CORE_SESSION_PORT is not swapped, because each record stays on its own port's
// list and CoreSessionFree relies on that field. Lookup by id needs both ports to have the same
// number.
CoreStatus CoreAttachSession(uint32_t user_session, uint32_t incoming_session) {
    uint8_t* user = CoreSessionBlock(user_session);
    uint8_t* incoming = CoreSessionBlock(incoming_session);
    if (user == nullptr || incoming == nullptr || user == incoming) return CORE_ERR_BAD_HANDLE;
    for (uint32_t at : {uint32_t{CORE_SESSION_ID}, uint32_t{CORE_SESSION_LISTEN}, kHolderAt}) {
        const uint32_t a = Get<uint32_t>(user, at);
        Put<uint32_t>(user, at, Get<uint32_t>(incoming, at));
        Put<uint32_t>(incoming, at, a);
    }
    return CORE_NOERROR;
}

// Follows the holder field, so after CoreAttachSession it reports the process taken over from the
// other record; 0 means an invalid handle.
uint32_t CoreSessionProcess(uint32_t session) {
    const uint8_t* r = CoreSessionBlock(session);
    return r != nullptr ? Get<uint32_t>(r, kHolderAt) : 0;
}

// Only the handle is stored; the table is not copied, and a handle stored earlier is overwritten
// without being freed.
CoreStatus CoreSetNameTable(uint32_t port, CoreHandle table) {
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    Put<uint32_t>(p, CORE_PORT_NAME_TABLE, table);
    return CORE_NOERROR;
}

// A result of 0 can mean either an invalid port or a field that holds 0.
CoreHandle CoreNameTable(uint32_t port) {
    const uint8_t* p = CorePortBlock(port);
    return p != nullptr ? Get<uint32_t>(p, CORE_PORT_NAME_TABLE) : 0;
}

CoreStatus CoreSetServiceMask(uint32_t port, uint32_t mask) {
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    // Replaces the whole mask, so bits to be kept must be passed in again.
    Put<uint32_t>(p, CORE_PORT_SERVICES, mask);
    return CORE_NOERROR;
}

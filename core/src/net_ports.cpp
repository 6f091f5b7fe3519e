// The core's network side shared by all processes of the namespace: the network-buffer pool
// with its root (the network region and the list of registered ports), the core port blocks
// that drivers register, network buffers and machine-wide memory handles.
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "net_pool.h"
#include "platform/shared_sync.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {
namespace {

constexpr uint16_t kNetPoolType = 0x9400;
constexpr uint16_t kNetPoolId = 0x0001;
constexpr uint32_t kNetPoolSize = 0x100000;
constexpr uint32_t kNetPoolGrowth = 0x100000;
constexpr uint32_t kRootMagic = 0x4E455452u;  // "NETR"

// The root block of the network-buffer pool.
struct Root {
    uint32_t magic;
    uint32_t reserved;
    pthread_mutex_t region;  // the network region (recursive, robust)
    CorePoolList ports;      // registered port blocks
};

// Core port block fields (after the 12 bytes of list links at 0).
constexpr uint32_t kPortText = 12;      // 32 bytes
constexpr uint32_t kPortBreakBy = 48;   // u32: the process that set the break
constexpr uint32_t kPortWantedBy = 52;  // u32: the process that wants the device
constexpr uint32_t kPortSessionSize = 88;
constexpr uint32_t kPortHeaderSize = 90;
constexpr uint32_t kPortA = 92;
constexpr uint32_t kPortB = 94;
constexpr uint32_t kPortPacket = 96;
constexpr uint32_t kPortMagic = 108;               // u32: marks a registered port block
constexpr uint32_t kPortBreak = 112;               // u16: a break is pending
constexpr uint32_t kPortWanted = 114;              // u16: another user wants the device
constexpr uint32_t kPortMagicValue = 0x504F5254u;  // "PORT"

// Network buffer fields beyond the driver's.
constexpr uint32_t kBufPort = 0x0C;               // u32 core port handle
constexpr uint32_t kBufMagic = 0x10;              // u32
constexpr uint32_t kBufProcess = 0x14;            // u32 the process that allocated it
constexpr uint32_t kBufData = 0x2A;               // u32 machine-wide handle of the data block
constexpr uint32_t kBufHeader = 0x5A;             // u16 the driver's header size
constexpr uint32_t kBufMagicValue = 0x4E424652u;  // "NBFR"
constexpr uint32_t kBufFlags = 0x22;              // u16 the driver's flags
constexpr uint16_t kBufMadeByDriver = 0x10;       // a buffer the driver made for itself

// The owner queues of completed buffers in a core port block (list heads of 12 bytes).
constexpr uint32_t kFirstQueue = 616, kLastQueue = 652;

// A machine-wide memory handle names a record of the pool; its top nibble is 0xF, which no
// handle of the calling process has.
constexpr uint32_t kSharedKind = 0xF0000000u;
struct SharedRecord {
    uint32_t magic;
    uint16_t type;
    uint16_t reserved;
    uint32_t size;
    uint32_t data;  // pool handle of the bytes
    uint32_t locks;
};
constexpr uint32_t kRecordMagic = 0x4D48444Cu;  // "MHDL"

std::mutex g_mutex;
CorePool* g_pool = nullptr;
std::string g_ns;  // the namespace g_pool belongs to

// Ends this process's use of the pool when the library goes (the last user takes its name).
struct Detacher {
    ~Detacher() {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_pool != nullptr) CorePoolDetach(g_pool);
        g_pool = nullptr;
    }
} g_detacher;

Root* RootOf(CorePool* pool) {
    auto* r = static_cast<Root*>(CorePoolBlockPtr(pool, PoolRoot(pool)));
    return r != nullptr && r->magic == kRootMagic ? r : nullptr;
}

std::string CurrentNamespace() {
    const char* ns = std::getenv("VLCORE_NS");
    return ns != nullptr ? ns : "";
}

// The creator sets the root up; others wait for it (at most two seconds). A process that
// moves to another namespace (tests do) takes that namespace's pool.
CoreStatus Open() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_pool != nullptr) {
        if (CurrentNamespace() == g_ns) return CORE_NOERROR;
        CorePoolDetach(g_pool);
        g_pool = nullptr;
    }
    g_ns = CurrentNamespace();
    for (int round = 0; round < 200; ++round) {
        uint32_t handle = 0;
        const CoreStatus made =
            CorePoolCreate(kNetPoolType, kNetPoolId, kNetPoolSize, kNetPoolGrowth, 0, &handle);
        if (made != CORE_NOERROR && made != CORE_ERR_ALREADY_EXISTS) return made;
        handle = uint32_t{kNetPoolType} << 16 | kNetPoolId;
        CorePool* pool = nullptr;
        if (CorePoolAttach(&pool, handle) == CORE_NOERROR) {
            if (made == CORE_NOERROR) {
                uint32_t root = 0;
                if (CorePoolAlloc(pool, sizeof(Root), &root) != CORE_NOERROR) {
                    CorePoolDetach(pool);
                    return CORE_ERR_NO_MEMORY;
                }
                auto* r = static_cast<Root*>(CorePoolBlockPtr(pool, root));
                if (!plat::InitSharedMutex(&r->region, true)) {
                    CorePoolDetach(pool);
                    return CORE_ERR_LOCK;
                }
                r->magic = kRootMagic;
                LockPool(pool);
                PoolRoot(pool) = root;
                UnlockPool(pool);
            }
            for (int wait = 0; wait < 200 && RootOf(pool) == nullptr; ++wait)
                ::usleep(10000);
            if (RootOf(pool) == nullptr) {
                CorePoolDetach(pool);
                return CORE_ERR_BLOCK_NOT_READY;
            }
            g_pool = pool;
            return CORE_NOERROR;
        }
        ::usleep(10000);
    }
    return CORE_ERR_BLOCK_NOT_READY;
}

CorePool* Net() {
    return Open() == CORE_NOERROR ? g_pool : nullptr;
}

template <class T>
void Put(uint8_t* b, uint32_t at, T v) {
    std::memcpy(b + at, &v, sizeof v);
}
template <class T>
T Get(const uint8_t* b, uint32_t at) {
    T v;
    std::memcpy(&v, b + at, sizeof v);
    return v;
}

SharedRecord* Record(CoreHandle handle) {
    if ((handle & 0xF0000000u) != kSharedKind) return nullptr;
    CorePool* pool = Net();
    auto* r = static_cast<SharedRecord*>(CorePoolBlockPtr(pool, handle & 0x0FFFFFFFu));
    return r != nullptr && r->magic == kRecordMagic &&
                   CorePoolBlockSize(pool, handle & 0x0FFFFFFFu) >= sizeof(SharedRecord)
               ? r
               : nullptr;
}

}  // namespace

bool IsSharedHandle(CoreHandle handle) {
    return (handle & 0xF0000000u) == kSharedKind;
}

void* SharedHandleLock(CoreHandle handle) {
    SharedRecord* r = Record(handle);
    if (r == nullptr) return nullptr;
    ++r->locks;
    void* p = CorePoolBlockPtr(g_pool, r->data);
    // A block of size 0 still has an address: its data block holds one byte.
    return p;
}

CoreStatus SharedHandleUnlock(CoreHandle handle) {
    SharedRecord* r = Record(handle);
    if (r == nullptr) return CORE_ERR_BAD_HANDLE;
    if (r->locks > 0) --r->locks;
    return CORE_NOERROR;
}

CoreStatus SharedHandleFree(CoreHandle handle) {
    SharedRecord* r = Record(handle);
    if (r == nullptr) return CORE_ERR_BAD_HANDLE;
    r->magic = 0;
    CorePoolFree(g_pool, r->data);
    CorePoolFree(g_pool, handle & 0x0FFFFFFFu);
    return CORE_NOERROR;
}

CoreStatus SharedHandleRealloc(CoreHandle handle, uint32_t size) {
    SharedRecord* r = Record(handle);
    if (r == nullptr) return CORE_ERR_BAD_HANDLE;
    if (size > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
    uint32_t data = 0;
    if (CorePoolAlloc(g_pool, size == 0 ? 1 : size, &data) != CORE_NOERROR)
        return CORE_ERR_NO_MEMORY;
    const uint32_t keep = size < r->size ? size : r->size;
    std::memcpy(CorePoolBlockPtr(g_pool, data), CorePoolBlockPtr(g_pool, r->data), keep);
    CorePoolFree(g_pool, r->data);
    r->data = data;
    r->size = size;
    return CORE_NOERROR;
}

uint32_t SharedHandleSize(CoreHandle handle) {
    SharedRecord* r = Record(handle);
    return r != nullptr ? r->size : 0;
}

uint16_t SharedHandleType(CoreHandle handle) {
    SharedRecord* r = Record(handle);
    return r != nullptr ? r->type : 0;
}

CorePool* NetPool() {
    return Net();
}

CorePoolList* RegisteredPorts() {
    CorePool* pool = Net();
    Root* r = pool != nullptr ? RootOf(pool) : nullptr;
    return r != nullptr ? &r->ports : nullptr;
}

}  // namespace vlcore

using namespace vlcore;

CoreStatus CoreNetbfrPool(CorePool** descriptor) {
    if (descriptor == nullptr) return CORE_ERR_BAD_ARGUMENT;
    const CoreStatus s = Open();
    *descriptor = s == CORE_NOERROR ? g_pool : nullptr;
    return s;
}

CoreStatus CoreNetEnter(void) {
    CorePool* pool = Net();
    Root* r = pool != nullptr ? RootOf(pool) : nullptr;
    if (r == nullptr) return CORE_ERR_LOCK;
    const plat::LockResult got = plat::LockSharedMutex(&r->region, -1);
    return got == plat::LockResult::Locked || got == plat::LockResult::Recovered ? CORE_NOERROR
                                                                                 : CORE_ERR_LOCK;
}

CoreStatus CoreNetLeave(void) {
    Root* r = g_pool != nullptr ? RootOf(g_pool) : nullptr;
    if (r == nullptr) return CORE_ERR_LOCK;
    return plat::UnlockSharedMutex(&r->region) ? CORE_NOERROR : CORE_ERR_LOCK;
}

CoreStatus CoreRegisterPort(const char* driver_path, const char* port_name, uint16_t a, uint16_t b,
                            uint16_t port_number, uint16_t block_size, uint16_t session_size,
                            uint16_t packet_size, uint16_t header_size, uint32_t* port) {
    (void)driver_path;
    if (port == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *port = 0;
    CorePool* pool = Net();
    if (pool == nullptr) return CORE_ERR_NO_MEMORY;
    if (block_size < 664) block_size = 664;
    uint32_t h = 0;
    const CoreStatus s = CorePoolAlloc(pool, block_size, &h);
    if (s != CORE_NOERROR) return s;
    auto* p = static_cast<uint8_t*>(CorePoolBlockPtr(pool, h));
    if (port_name != nullptr) {
        size_t n = std::strlen(port_name);
        if (n > 31) n = 31;
        std::memcpy(p + kPortText, port_name, n);
    }
    Put<uint16_t>(p, kPortSessionSize, session_size);
    Put<uint16_t>(p, kPortHeaderSize, header_size);
    Put<uint16_t>(p, kPortA, a);
    Put<uint16_t>(p, kPortB, b);
    Put<uint16_t>(p, kPortPacket, packet_size);
    Put<uint16_t>(p, CORE_PORT_NUMBER, port_number);
    Put<uint32_t>(p, kPortMagic, kPortMagicValue);
    CorePoolListAppend(pool, &RootOf(pool)->ports, h);
    *port = h;
    return CORE_NOERROR;
}

uint8_t* CorePortBlock(uint32_t port) {
    CorePool* pool = Net();
    auto* p = static_cast<uint8_t*>(CorePoolBlockPtr(pool, port));
    return p != nullptr && CorePoolBlockSize(pool, port) >= 664 &&
                   Get<uint32_t>(p, kPortMagic) == kPortMagicValue
               ? p
               : nullptr;
}

CoreStatus CoreUnregisterPort(uint32_t port) {
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    CorePoolListRemove(g_pool, &RootOf(g_pool)->ports, port);
    Put<uint32_t>(p, kPortMagic, 0);
    return CorePoolFree(g_pool, port);
}

CoreStatus CorePortName(uint32_t port, char* buffer) {
    if (buffer == nullptr) return CORE_ERR_BAD_ARGUMENT;
    buffer[0] = '\0';
    const uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    std::memcpy(buffer, p + kPortText, 31);
    buffer[31] = '\0';
    return CORE_NOERROR;
}

CoreStatus CoreNetbfrAlloc(uint32_t port, uint16_t size, uint16_t size2, uint32_t* netbfr) {
    (void)size2;
    if (netbfr == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *netbfr = 0;
    const uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    const uint16_t header = Get<uint16_t>(p, kPortHeaderSize);
    uint32_t h = 0;
    CoreStatus s = CorePoolAlloc(g_pool, CORE_NETBFR_SIZE, &h);
    if (s != CORE_NOERROR) return s;
    CoreHandle data = 0;
    s = CoreHandleAllocShared(0x8A01, uint32_t{header} + size, &data);
    if (s != CORE_NOERROR) {
        CorePoolFree(g_pool, h);
        return s;
    }
    auto* b = static_cast<uint8_t*>(CorePoolBlockPtr(g_pool, h));
    Put<uint32_t>(b, kBufPort, port);
    Put<uint32_t>(b, kBufMagic, kBufMagicValue);
    Put<uint32_t>(b, kBufData, data);
    Put<uint16_t>(b, kBufHeader, header);
    Put<uint32_t>(b, kBufProcess, CoreCurrentProcess());
    *netbfr = h;
    return CORE_NOERROR;
}

uint8_t* CoreNetbfrBlock(uint32_t netbfr) {
    CorePool* pool = Net();
    auto* b = static_cast<uint8_t*>(CorePoolBlockPtr(pool, netbfr));
    return b != nullptr && CorePoolBlockSize(pool, netbfr) >= CORE_NETBFR_SIZE &&
                   Get<uint32_t>(b, kBufMagic) == kBufMagicValue
               ? b
               : nullptr;
}

uint8_t* CoreNetbfrData(uint32_t netbfr) {
    const uint8_t* b = CoreNetbfrBlock(netbfr);
    if (b == nullptr) return nullptr;
    const CoreHandle data = Get<uint32_t>(b, kBufData);
    SharedRecord* r = Record(data);
    const uint16_t header = Get<uint16_t>(b, kBufHeader);
    if (r == nullptr || r->size < header) return nullptr;
    return static_cast<uint8_t*>(CorePoolBlockPtr(g_pool, r->data)) + header;
}

CoreStatus CoreNetbfrFree(uint32_t netbfr) {
    uint8_t* b = CoreNetbfrBlock(netbfr);
    if (b == nullptr) return CORE_ERR_BAD_HANDLE;
    SharedHandleFree(Get<uint32_t>(b, kBufData));
    Put<uint32_t>(b, kBufMagic, 0);
    return CorePoolFree(g_pool, netbfr);
}

CoreStatus CoreHandleAllocShared(uint16_t type, uint32_t size, CoreHandle* handle) {
    if (handle == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *handle = 0;
    if (size > CORE_HANDLE_MAX_SIZE) return CORE_ERR_CANNOT_GROW;
    CorePool* pool = Net();
    if (pool == nullptr) return CORE_ERR_NO_MEMORY;
    uint32_t record = 0, data = 0;
    if (CorePoolAlloc(pool, sizeof(SharedRecord), &record) != CORE_NOERROR)
        return CORE_ERR_NO_MEMORY;
    if (record > 0x0FFFFFFFu || CorePoolAlloc(pool, size == 0 ? 1 : size, &data) != CORE_NOERROR) {
        CorePoolFree(pool, record);
        return CORE_ERR_NO_MEMORY;
    }
    auto* r = static_cast<SharedRecord*>(CorePoolBlockPtr(pool, record));
    r->type = type;
    r->size = size;
    r->data = data;
    r->magic = kRecordMagic;
    *handle = kSharedKind | record;
    return CORE_NOERROR;
}

CoreStatus CoreNetbfrDequeue(uint32_t port, uint16_t queue_offset, uint32_t* netbfr) {
    if (netbfr == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *netbfr = 0;
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    if (queue_offset < 616 || queue_offset > 652 || (queue_offset - 616) % 12 != 0)
        return CORE_ERR_BAD_ARGUMENT;
    auto* head = reinterpret_cast<CorePoolList*>(p + queue_offset);
    LockPool(g_pool);
    uint32_t first = 0;
    std::memcpy(&first, p + queue_offset, 4);
    if (CoreNetbfrBlock(first) != nullptr) CorePoolListRemove(g_pool, head, first);
    UnlockPool(g_pool);
    *netbfr = CoreNetbfrBlock(first) != nullptr ? first : 0;
    return CORE_NOERROR;
}

uint32_t CoreNetbfrProcess(uint32_t netbfr) {
    const uint8_t* b = CoreNetbfrBlock(netbfr);
    return b != nullptr ? Get<uint32_t>(b, kBufProcess) : 0;
}

CoreStatus CoreWaitDone(uint32_t netbfr) {
    return CoreNetbfrBlock(netbfr) != nullptr ? CORE_NOERROR : CORE_ERR_BAD_HANDLE;
}

CoreStatus CorePortBreak(uint32_t port, uint16_t on) {
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    Put<uint16_t>(p, kPortBreak, on != 0 ? 1 : 0);
    Put<uint32_t>(p, kPortBreakBy, on != 0 ? CoreCurrentProcess() : 0);
    return CORE_NOERROR;
}

int CoreBreakPending(uint32_t port) {
    const uint8_t* p = CorePortBlock(port);
    return p != nullptr && Get<uint16_t>(p, kPortBreak) != 0 ? 1 : 0;
}

CoreStatus CoreFindPort(const char* port_name, uint32_t* port) {
    if (port == nullptr || port_name == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *port = 0;
    CorePool* pool = Net();
    if (pool == nullptr) return CORE_ERR_NO_SUCH_PORT;
    char wanted[32] = {};
    std::strncpy(wanted, port_name, 31);
    LockPool(pool);
    const uint32_t last = RootOf(pool)->ports.last;
    UnlockPool(pool);
    // From the latest registration back: a block left by a driver that went stays listed.
    for (uint32_t h = last, steps = 0; h != 0 && steps < 65536; ++steps) {
        const uint8_t* p = CorePortBlock(h);
        if (p == nullptr) break;
        if (std::strncmp(reinterpret_cast<const char*>(p) + kPortText, wanted, 31) == 0) {
            *port = h;
            return CORE_NOERROR;
        }
        h = Get<uint32_t>(p, 8);  // the previous block's link
    }
    return CORE_ERR_NO_SUCH_PORT;
}

CoreStatus CorePortWant(uint32_t port, uint16_t on) {
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    Put<uint16_t>(p, kPortWanted, on != 0 ? 1 : 0);
    Put<uint32_t>(p, kPortWantedBy, on != 0 ? CoreCurrentProcess() : 0);
    return CORE_NOERROR;
}

int CorePortInUse(uint32_t port) {
    const uint8_t* p = CorePortBlock(port);
    return p != nullptr && Get<uint16_t>(p, kPortWanted) != 0 ? 1 : 0;
}

CoreStatus CoreProcessTerm(uint32_t port) {
    uint8_t* p = CorePortBlock(port);
    if (p == nullptr) return CORE_ERR_NO_SUCH_PORT;
    // What the leaving process asked of the port would otherwise hold for ever: nobody is
    // left to withdraw it.
    const uint32_t self = CoreCurrentProcess();
    if (Get<uint16_t>(p, kPortBreak) != 0 && Get<uint32_t>(p, kPortBreakBy) == self) {
        Put<uint16_t>(p, kPortBreak, 0);
        Put<uint32_t>(p, kPortBreakBy, 0);
    }
    if (Get<uint16_t>(p, kPortWanted) != 0 && Get<uint32_t>(p, kPortWantedBy) == self) {
        Put<uint16_t>(p, kPortWanted, 0);
        Put<uint32_t>(p, kPortWantedBy, 0);
    }
    // Its completed buffers still on the port's owner queues: nobody is left to collect them.
    // The driver's own buffers (the port's listen buffer, its name messages) stay, whichever
    // process made them: they belong to the port.
    for (uint32_t at = kFirstQueue; at <= kLastQueue; at += sizeof(CorePoolList)) {
        auto* head = reinterpret_cast<CorePoolList*>(p + at);
        LockPool(g_pool);
        uint32_t b = 0;
        std::memcpy(&b, p + at, 4);
        for (uint32_t steps = 0; b != 0 && steps < 65536; ++steps) {
            const uint8_t* block = CoreNetbfrBlock(b);
            if (block == nullptr) break;  // not a list of buffers (the phone-call records)
            const uint32_t next = CorePoolListNext(g_pool, b);
            if (Get<uint32_t>(block, kBufProcess) == self &&
                (Get<uint16_t>(block, kBufFlags) & kBufMadeByDriver) == 0) {
                CorePoolListRemove(g_pool, head, b);
                CoreNetbfrFree(b);
            }
            b = next;
        }
        UnlockPool(g_pool);
    }
    return CORE_NOERROR;
}

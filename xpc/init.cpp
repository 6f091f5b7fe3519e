// The shared segment XPC_SDS and the shared pool, port set-up and take-down, and the
// processes that set themselves up on a port.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chario/chario.h"
#include "daemon/daemon.h"
#include "driver.h"
#include "include/vlxpc.h"
#include "line/line.h"
#include "link/link.h"
#include "names/name_table.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "session/session.h"
#include "vlcore/network.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "xpc_internal.h"

namespace xpc {

// Attaches the process to the shared segment and pool, sets ports up and takes them down, and
// enters or removes processes on a port. Init comes first: it attaches, counts the process once,
// then either re-applies parameters to an existing port or builds a new one and undoes it on
// failure. The other calls work on the port that Enter_Port selects in the per-process state, and
// pair it with Leave_Port even when it reports an error. Counts shared by all processes, such as
// clients and attached, change under the global lock.
bool InitSemaphores(Sds* sds);
uint16_t CorePortNumber(uint32_t core_port);

namespace {

constexpr uint32_t kMinPool = 0x400000;
constexpr uint32_t kCorePortSize = 664;

// The segment's ready word (in its reserved bytes at 188): set once its creator has set it up.
std::atomic<uint32_t>* ReadyWord(Sds* sds) {
    return reinterpret_cast<std::atomic<uint32_t>*>(sds->reserved188);
}

// Reads one parameter as a decimal number and returns 1 when it is present. A missing one gives 0
// in *out and returns 0, so callers can treat missing and zero alike. Text after the digits is
// ignored ("12x" gives 12), text without digits gives 0, and "3000000000" is held at 2147483647.
uint16_t Number(const char* const* params, uint16_t count, uint16_t index, int32_t* out) {
    *out = 0;
    if (index >= count || params == nullptr || params[index] == nullptr) return 0;
    const char* t = params[index];
    char* end = nullptr;
    const long v = std::strtol(t, &end, 10);
    *out = end == t
               ? 0
               : static_cast<int32_t>(v < -2147483647L ? 0 : (v > 2147483647L ? 2147483647L : v));
    return 1;
}

// Creates or attaches the segment and the pool. A segment whose processes are all gone is
// made new.
uint16_t AttachSegment() {
    Process& p = Proc();
    if (p.sds != nullptr) return 0;
    const std::string name = plat::NamespacedName("XPC_SDS");
    if (plat::SharedBlock::Exists(name) && plat::SharedBlock::Abandoned(name))
        plat::SharedBlock::Remove(name);
    // Creation is tried before opening, and its result decides the role: the process that creates
    // the segment fills it in, the others wait for that below.
    auto block = plat::SharedBlock::Create(name, sizeof(Sds));
    bool created = block != nullptr;
    if (!created) block = plat::SharedBlock::Open(name, sizeof(Sds));
    if (block == nullptr) return kErrNoSds;
    block->KeepName();
    block->HoldPresence();
    auto* sds = reinterpret_cast<Sds*>(block->data());
    if (created) {
        sds->toss_in_count = 20;
        sds->toss_out_count = 20;
        sds->no_process = 0;
        sds->pulse_owner = sds->no_process;
        if (!InitSemaphores(sds)) return kErrNoSds;
        // This becomes the highest port number Init accepts, held between 64 and 511: a setting of
        // 10 gives 64, 100 gives 101 and 1000 gives 511.
        int32_t ports = IniNumber("XPC_MAX_PORTS") + 1;
        if (ports < 64) ports = 64;
        if (ports > 511) ports = 511;
        sds->port_slots = static_cast<uint16_t>(ports);
        int64_t size = IniNumber("XPC_VPOOL_SIZE");
        // The pool size stays between 4 MiB and 256 MiB; a missing or negative setting that reads
        // below the floor is raised to it.
        if (size < kMinPool) size = kMinPool;
        if (size > 0x10000000) size = 0x10000000;
        // A pool left by processes that are all gone is made anew by the core.
        auto pool = Pool::Create(static_cast<uint32_t>(size), &sds->pool);
        if (pool == nullptr) return kErrNoPool;
        // The 12 bytes are the head of a list that all processes share, so the segment keeps its
        // pool handle and not an address, which would differ from process to process.
        const uint32_t root = pool->Alloc(12);
        if (root == 0) return kErrNoPool;
        sds->pulse_root = root;
        Pool::ListInit(reinterpret_cast<PoolList*>(pool->Ptr(root)));
        p.pool = std::move(pool);
        // This store must stay last. A process that sees the word set goes on to use the
        // semaphores, port_slots and the pool descriptor at once.
        ReadyWord(sds)->store(1);
    } else {
        // Waits at most 500 times 10 ms, about 5 seconds, for the creator to finish. The word is
        // read once more afterwards to tell success from a timeout.
        for (int i = 0; i < 500 && ReadyWord(sds)->load() == 0; ++i)
            ::usleep(10000);
        if (ReadyWord(sds)->load() == 0) return kErrNoSds;
    }
    // The process state takes the segment only here, so after a failure above p.sds is still null
    // and the next call starts over. A process that did not create the segment still has no pool
    // at this point; Init attaches it.
    p.sds_block = std::move(block);
    p.sds = sds;
    p.created_sds = created;
    return 0;
}

// The core's port block of the port, in the core's network-buffer pool.
uint16_t RegisterCorePort(const char* driver_path, const char* name, uint16_t a, uint16_t b,
                          uint16_t number, uint16_t packet, uint32_t* core_port) {
    return CoreRegisterPort(driver_path, name, a, b, number, kCorePortSize, 182, packet, 82,
                            core_port);
}

void UnregisterCorePort(uint32_t h) {
    if (h != 0) CoreUnregisterPort(h);
}

uint16_t* CoreFlags(uint32_t core_port) {
    uint8_t* b = CorePortBlock(core_port);
    return b != nullptr ? reinterpret_cast<uint16_t*>(b + CORE_PORT_FLAGS) : nullptr;
}

void InitCorePortBlock(uint32_t core_port) {
    uint8_t* b = CorePortBlock(core_port);
    if (b == nullptr) return;
    const uint32_t mask = 0;
    // The fields are written with memcpy because they are reached by byte offset, and 118 is not a
    // multiple of 4.
    std::memcpy(b + 118, &mask, 4);
    // The name table setting decides bit 0x100 of the state word, the only difference between the
    // two values.
    const uint16_t state = IniNumber("XPC_WAN_NAME_TABLE") != 0 ? 0x90A : 0x80A;
    std::memcpy(b + 104, &state, 2);
    const uint16_t one = 1;
    std::memcpy(b + 106, &one, 2);
    // Four 12-byte areas in a row, from 616 up to 664, which is exactly the block size
    // kCorePortSize.
    for (uint32_t at : {616u, 628u, 640u, 652u})
        std::memset(b + at, 0, 12);
}

// A name of the form COM and digits wins over parameter 1: "COM12" gives 12 whatever the parameter
// says, while "COM1x" or a bare "COM" falls back to it. Values that do not fit 16 bits become 0
// from the parameter, which Init refuses as out of range.
uint16_t PortNumberOf(const char* name, const char* const* params, uint16_t count) {
    int32_t v = 0;
    Number(params, count, 1, &v);
    uint16_t number = static_cast<uint16_t>(v < 0 || v > 0xFFFF ? 0 : v);
    if (name != nullptr && std::strlen(name) > 3 && std::strncmp(name, "COM", 3) == 0) {
        uint32_t n = 0;
        bool digits = true;
        for (const char* c = name + 3; *c != '\0'; ++c) {
            if (*c < '0' || *c > '9') {
                digits = false;
                break;
            }
            n = n * 10 + static_cast<uint32_t>(*c - '0');
            // Holding n at 0xFFFF after each digit keeps a long digit string from wrapping round
            // to a small, valid port number; "COM70000" ends as 65535 and is refused.
            if (n > 0xFFFF) n = 0xFFFF;
        }
        if (digits) number = static_cast<uint16_t>(n);
    }
    return number;
}

// The driver entry table: a 108-byte shared block named by the file name of the driver's path.
// The core takes the entry points in each process (an address means nothing in another one),
// so the table keeps only the value the core handed over, at offset 52.
void Write_EntryTable(const char* driver_path, uint32_t table_value) {
    static std::unique_ptr<plat::SharedBlock> table;
    // The block is held for the life of the process, so only the first successful call writes it.
    // After a failure table is still null and a later call tries again.
    if (table != nullptr || driver_path == nullptr) return;
    const char* slash = std::strrchr(driver_path, '/');
    const std::string file = slash != nullptr ? slash + 1 : driver_path;
    if (file.empty()) return;
    const std::string name = plat::NamespacedName(file);
    table = plat::SharedBlock::Create(name, 108);
    if (table == nullptr) table = plat::SharedBlock::Open(name, 108);
    if (table == nullptr) return;
    table->KeepName();
    std::memcpy(table->data() + 52, &table_value, 4);
}

void Init_Line(uint16_t number) {
    Init_LineBlock(number);
}

void Term_Line() {
    if (Proc().line != nullptr && Proc().line->io_mode != 0) Back_To_Command();
}

}  // namespace

// Applies the port parameters to the selected port (see XPC_Init); the flags word at
// flags_out.
uint16_t Set_PortParams(uint16_t count, const char* const* params, uint16_t* flags_out,
                        bool new_port) {
    Port* port = Proc().port;
    *flags_out = 0;
    // Only a new port loads its modem command file; re-applying parameters leaves it as it was.
    if (new_port) {
        port->state_flags |= kPsNewPort;
        // The modem command file (parameter 8; none with fewer than nine parameters).
        if (count > 8) {
            const uint16_t status = Find_Script(0, params[8] != nullptr ? params[8] : "");
            if (status != 0) return status;
        }
    }
    int32_t v = 0;
    Number(params, count, 6, &v);
    port->speed = v != 0 ? static_cast<uint32_t>(v) : 19200u;
    port->line_speed = port->speed;
    Number(params, count, 5, &v);
    auto flags = static_cast<uint16_t>(v);
    if ((flags & 0x1000) == 0) flags = static_cast<uint16_t>(flags + 0x1004);
    if ((flags & 0x02) != 0) port->modem_options |= 0x80;
    if ((flags & 0x08) != 0) port->modem_options |= 0x100;
    port->rts_cts = (flags & 0x04) != 0 ? 1 : 0;
    Number(params, count, 7, &v);
    // Two values share parameter 7: bits 4 to 7 are the modem level and bits 0 to 3 the dial
    // prefix, so 35 (0x23) gives level 2 and prefix 3.
    port->modem_level = static_cast<uint16_t>((v >> 4) & 0x0F);
    port->dial_prefix = static_cast<uint16_t>(v & 0x0F);
    Number(params, count, 9, &v);
    // Zero is replaced by the 60 second default before the limits apply, or it would end as 4. The
    // result is in ticks of 10 ms: 60 seconds become 6000.
    if (v == 0) v = 60;
    if (v > 999) v = 999;
    if (v < 4) v = 4;
    port->dial_wait_cfg = static_cast<uint32_t>(v) * 100u;
    // Hang-up minutes count in 32 bits: a long idle time must not wrap to a short one.
    Number(params, count, 10, &v);
    if (v < 0) v = 0;
    // 715827 minutes make 4294962000 ticks, just under 2^32; one minute more would wrap. Zero,
    // missing or negative values end as 900 seconds, which is 90000 ticks.
    if (v > 715827) v = 715827;  // the most ticks 32 bits hold
    uint32_t secs = static_cast<uint32_t>(v) * 60u;
    if (secs == 0) secs = 900;
    port->idle_hangup_cfg = port->last_hangup_cfg = secs * 100u;
    if (port->script != 0) CoreScriptFree(port->script);
    // Cleared before the new script is loaded, so that a failing load cannot leave the freed
    // handle on the port to be freed again.
    port->script = 0;
    // The connect script (parameter 11): a plain file name of the data directory (its modems
    // subdirectory when there is one).
    if (count > 11 && params[11] != nullptr && params[11][0] != '\0') {
        std::string path;
        if (!Make_DataPath(params[11], &path)) return CORE_ERR_NO_SUCH_FILE;
        char text[32] = {};
        CorePortName(port->core_port, text);
        uint32_t script = 0;
        const uint16_t status = CoreScriptLoad(path.c_str(), nullptr, &script, 1, text);
        if (status != 0) return status;
        port->script = script;
    }
    *flags_out = flags;
    return 0;
}

// Zero or missing gives 2000, other values are held between 253 and 8000. Init compares this
// result with the stored packet_size, so asking for 9000 again on a port set up with 9000 still
// matches, both being 8000.
uint16_t Packet_Size(const char* const* params, uint16_t count) {
    int32_t v = 0;
    Number(params, count, 3, &v);
    if (v == 0) v = 2000;
    if (v > 8000) v = 8000;
    if (v < 253) v = 253;
    return static_cast<uint16_t>(v);
}

uint16_t Init(uint16_t a, uint16_t b, const char* name, uint32_t table_value, uint32_t handle,
              const char* driver_path, uint16_t count, const char* const* params, uint32_t* out) {
    Process& p = Proc();
    uint16_t status = AttachSegment();
    if (status != 0) return status;
    // The process that created the segment has its pool from AttachSegment already; any other maps
    // it here from the descriptor in the segment.
    if (p.pool == nullptr) {
        p.pool = Pool::Attach(p.sds->pool);
        if (p.pool == nullptr) return kErrNoPool;
    }
    // attached counts processes, not calls, so only the first call adds to it. DetachProcess takes
    // one off again when init_count is nonzero, which is why the count rises even if the set-up
    // below fails.
    if (p.init_count == 0) {
        LockGlobal();
        ++p.sds->attached;
        UnlockGlobal();
    }
    ++p.init_count;
    Write_EntryTable(driver_path, table_value);
    // Packet_Size needs index 3, hence at least four parameters.
    if (count < 4) return kErrFewParams;
    const uint16_t number = PortNumberOf(name, params, count);
    const uint16_t packet = Packet_Size(params, count);
    if (handle != 0 && handle != 0xFFFF) {
        status = Enter_Port(handle, false);
        if (status == 0) {
            uint16_t flags = 0;
            status = Set_PortParams(count, params, &flags, false);
            if (status == 0) {
                if (uint16_t* f = CoreFlags(handle); f != nullptr) *f = flags;
            }
            Init_Line(Proc().line->port_number);
            // Port number and packet size are fixed when the port is made. A difference is
            // reported as kErrPortChanged, but the other parameters have been applied by then.
            if (status == 0 &&
                (number != Proc().port->port_number || packet != Proc().port->packet_size))
                status = kErrPortChanged;
            if (out != nullptr) *out = handle;
        }
        Leave_Port();
        return status;
    }
    // Handle 0 names no port, so kErrNoSuchPort is the expected answer here and means that a new
    // port can be made under the lock. Any other result ends the call.
    status = Enter_Port(0, false);
    if (status != kErrNoSuchPort) {
        Leave_Port();
        return status;
    }
    // Without bit 0x1000 in the flags the parameters from index 6 on are ignored, so speed, dial
    // wait and idle hang-up take their defaults and no script is loaded.
    if (count > 5 && params[5] != nullptr && (std::atoi(params[5]) & 0x1000) == 0) count = 6;
    if (number < 1 || number > p.sds->port_slots) {
        Leave_Port();
        return kErrPortRange;
    }
    if (Find_PortByNumber(number) != nullptr) {
        Leave_Port();
        return kErrPortInUse;
    }
    const uint32_t ph = p.pool->Alloc(sizeof(Port));
    if (ph == 0) {
        Leave_Port();
        return kErrNoPool;
    }
    CountBlock(kPoolPort, 1, sizeof(Port));
    // The slot must be filled before Select_Port, which finds the port through it.
    p.sds->slots[number] = ph;
    Select_Port(number);
    Port* port = p.port;
    GetDebugVariables(!p.created_sds);
    uint32_t core_port = 0;
    status = RegisterCorePort(driver_path, name, a, b, number, packet, &core_port);
    if (status == 0) {
        port->core_port = core_port;
        InitCorePortBlock(core_port);
        port->device = kDeviceClosed;
        Pool::ListInit(&port->site_requests);
        Pool::ListInit(&port->signal_msgs);
        const int32_t rate = IniNumber("XPC_POLL_RATE");
        // Turns polls per second into ticks of 10 ms between polls: 30 gives 3, 100 or more gives
        // 1, and an unset or negative rate gives 16.
        port->poll_interval =
            static_cast<uint16_t>(rate <= 0 ? 16 : (rate >= 100 ? 1 : 100 / rate));
        port->port_number = number;
        port->window = 15;
        port->state_flags = kPsStart;
        port->packet_size = packet;
        port->msg_ids[0] = 0x1419;
        port->msg_ids[1] = 0x141A;
        port->msg_ids[2] = 0x141D;
        port->link_options[0] = 0;
        port->link_options[1] = 0x800;
        port->link_options[2] = 1;
        uint16_t flags = 0;
        status = Set_PortParams(count, params, &flags, true);
        if (uint16_t* f = CoreFlags(core_port); f != nullptr) *f = flags;
    }
    bool name_table = false;
    if (status == 0) {
        name_table = NameTable_Make() == 0;
        if (!name_table) LogLine("XPC_Init: Error allocating NAME table");
    }
    uint32_t listen = 0;
    if (status == 0) {
        status = IntAllocBuf(640, 253, 14, &listen, nullptr);
        if (status != 0) LogLine("XPC_Init: Error allocating LISTEN netbfr");
    }
    if (status == 0) {
        if (Flag(kLogInitTerm)) Trace("XPC_Init");
        Init_Line(number);
        // Slot 0 holds the port's own listen buffer. Terminate therefore frees it, while slots 1
        // to 3 are completed with a status.
        port->requests[0] = listen;
    }
    if (status != 0) {
        // Undo everything: the core port block is always unregistered, so that a retry does
        // not register it twice.
        if (listen != 0) CoreNetbfrFree(listen);
        if (name_table) NameTable_Free();
        if (core_port != 0) UnregisterCorePort(core_port);
        Release_Script(0);
        Release_Script(1);
        if (port->script != 0) CoreScriptFree(port->script);
        p.pool->Free(ph);
        CountBlock(kPoolPort, -1, -static_cast<int64_t>(sizeof(Port)));
        // Frees the number for a later Init. The selection is dropped with it because p.port still
        // points into the block just freed.
        p.sds->slots[number] = 0;
        p.port = nullptr;
        p.line = nullptr;
    } else if (out != nullptr) {
        *out = core_port;
    }
    Leave_Port();
    return status;
}

uint16_t Terminate(uint32_t handle) {
    Process& p = Proc();
    if (p.sds == nullptr) return kErrNoSuchPort;
    // The flag is set in a lock hold of its own, so whoever takes the port lock before the second
    // Enter_Port already sees that the port is ending.
    if (Enter_Port(handle, false) == 0) p.port->state_flags |= kPsTerminating;
    Leave_Port();
    uint16_t status = Enter_Port(handle, false);
    if (status != 0) {
        Leave_Port();
        return status;
    }
    if (Flag(kLogInitTerm)) Trace("XPC_Terminate: enter");
    p.port->state_flags |= kPsTerminating | kPsWorkPending;
    if (Settings().show_threads != 0) Trace("XPC_Terminate: Waiting for write thread to exit");
    // Gives the write thread up to 600 rounds of 100 ms, about a minute, to end. The lock is given
    // up during each sleep so that the thread can run, and the port is entered anew after it
    // because it may have gone meanwhile.
    for (int i = 0; i < 600 && (p.port->state_flags & kPsWriteThread) != 0; ++i) {
        Wake_WriteThread(p.port);
        Leave_Port();
        ::usleep(100000);
        if (Enter_Port(handle, false) != 0) {
            Leave_Port();
            return kErrNoSuchPort;
        }
    }
    Reset_XPC("XPC_Terminate", 1);
    Close_AllSessions();
    for (int slot = 1; slot < 4; ++slot) {
        Complete_IO(&p.port->requests[slot], kErrBufferClosed);
    }
    Site_st(5);
    Term_Line();
    // The port's own listen buffer and its unused phone-call record go with the port.
    if (p.port->requests[0] != 0) CoreNetbfrFree(p.port->requests[0]);
    p.port->requests[0] = 0;
    if (p.port->phone_record != 0) {
        CorePool* net = nullptr;
        CoreNetbfrPool(&net);
        // This record lives in the core's network-buffer pool and must go back there, not to the
        // driver's own pool.
        CorePoolFree(net, p.port->phone_record);
        p.port->phone_record = 0;
    }
    if (p.port->modem.resp_buffer != 0) {
        p.pool->Free(p.port->modem.resp_buffer);
        CountBlock(kPoolResponse, -1, -41);
        p.port->modem.resp_buffer = 0;
    }
    NameTable_Free();
    Free_SignalMsgs();
    Release_Script(0);
    Release_Script(1);
    if (p.port->script != 0) CoreScriptFree(p.port->script);
    p.port->script = 0;
    p.port->line_state = 0;
    if (Flag(kLogInitTerm)) Trace("XPC_Terminate: exit");
    Release_AllLCIs();
    Release_SavedReads();
    if (p.line->reader_frame != 0) Free_FRM(nullptr, p.line->reader_frame);
    // Close what this process still holds of the device.
    for (ProcEntry* e = Find_ProcEntry(); e != nullptr && e->device != kDeviceClosed;) {
        Comm_Close();
        break;
    }
    if (p.port->device != kDeviceClosed) {
        uint32_t h = p.port->device, h2 = h;
        p.line->open_count = 1;
        CommNTClose(&h, &h2);
    }
    p.pool->Free(p.port->entries);
    p.pool->Free(p.port->out_ring);
    p.pool->Free(p.port->in_ring);
    if (p.port->out_ring != 0) CountBlock(kPoolExposed, -1, -static_cast<int64_t>(sizeof(Ring)));
    if (p.port->in_ring != 0) CountBlock(kPoolExposed, -1, -static_cast<int64_t>(sizeof(Ring)));
    // Read before the port block is freed, since the slot is still needed to free the block and to
    // clear it.
    const uint16_t number = p.port->port_number;
    UnregisterCorePort(p.port->core_port);
    p.pool->Free(p.sds->slots[number]);
    p.sds->slots[number] = 0;
    CountBlock(kPoolPort, -1, -static_cast<int64_t>(sizeof(Port)));
    p.port = nullptr;
    p.line = nullptr;
    LockGlobal();
    // When the daemon itself takes down the last port, its registration ends too. The slot of this
    // port is already cleared, so the search finds only other ports.
    if (p.sds->daemon == CurrentProcess()) {
        bool any = false;
        for (uint16_t i = 1; i <= p.sds->port_slots && i < 513; ++i)
            any = any || Find_PortByNumber(i) != nullptr;
        if (!any) p.sds->daemon = p.sds->no_process;
    }
    UnlockGlobal();
    Leave_Port();
    return 0;
}

uint16_t ProcessInit(uint32_t handle, uint16_t init) {
    uint16_t status = 0;
    if (init != 0) {
        status = Enter_Port(handle, false);
        if (status == 0) {
            if (Flag(kLogInitTerm)) Trace("XPC_ProcessInit(init): enter");
            status = SetupXPCProcEntry(handle);
        }
        if (Flag(kLogInitTerm)) Trace("XPC_ProcessInit(%s): exit, err=0x%x\n", "init", status);
        Leave_Port();
        return status;
    }
    // The core ends what the process asked of the port first.
    CoreProcessTerm(handle);
    // Remembers across the rounds that the requests were released, so this is done once even when
    // the write thread needs several rounds to end.
    bool released = false;
    for (int round = 0; round < 1200; ++round) {
        status = Enter_Port(handle, false);
        if (status != 0) {
            Leave_Port();
            return status;
        }
        if (Flag(kLogInitTerm)) Trace("XPC_ProcessInit(term): enter");
        // Looked up again in each round, because the port was given up while sleeping. No entry
        // means there is nothing left to take off, and the call succeeds.
        ProcEntry* e = Find_ProcEntry();
        if (e == nullptr) break;
        e->flags |= kPeTerminating;
        if (!released) {
            Release_ProcessRequests(CurrentProcess());
            // The core is told once more: what the requests just ended put on the process's
            // owner queues is freed too.
            CoreProcessTerm(handle);
            released = true;
        }
        // The process's write thread must be gone before the device is closed and the entry freed.
        // The lock is given up for 50 ms so that the thread can finish.
        if ((e->flags & kPeWriteThread) != 0) {
            Wake_WriteThread(Proc().port);
            Leave_Port();
            ::usleep(50000);
            continue;
        }
        if (Flag(kLogInitTerm)) Trace("XPC_ProcessTerm: Comm_Close");
        Comm_Close();
        e->flags &= static_cast<uint16_t>(~kPePulse);
        LockGlobal();
        // The client count spans all ports. The flag makes sure an entry is taken off it only
        // once, and the test for zero keeps it from wrapping.
        if ((e->flags & kPeCounted) != 0) {
            if (Proc().sds->clients > 0) --Proc().sds->clients;
            if (Flag(kLogInitTerm))
                Trace("XPC_ProcessInit(term): RefCount=%d", Proc().sds->clients);
            e->flags &= static_cast<uint16_t>(~kPeCounted);
        }
        UnlockGlobal();
        FreeXPCProcEntry(e, true);  // the entry is free again
        break;
    }
    if (Flag(kLogInitTerm)) Trace("XPC_ProcessInit(%s): exit, err=0x%x\n", "term", status);
    Leave_Port();
    return status;
}

void DetachProcess() {
    Process& p = Proc();
    if (p.sds == nullptr) return;
    bool last = false;
    LockGlobal();
    if (p.init_count != 0 && p.sds->attached > 0) --p.sds->attached;
    // Noted in a local under the lock, because ResetProcess gives up the mapping and the segment
    // can no longer be read after it.
    last = p.sds->attached == 0;
    UnlockGlobal();
    ResetProcess();
    if (last) {
        plat::SharedBlock::Remove(plat::NamespacedName("XPC_SDS"));
        // The name Write_EntryTable gives its block when the driver path ends in vlxpc.so.
        plat::SharedBlock::Remove(plat::NamespacedName("vlxpc.so"));
    }
}

uint16_t Poll(uint32_t handle) {
    uint16_t status = Enter_Port(handle, true);
    if (status == 0) {
        // The tick is refreshed first so that the steps below work with the current time.
        RefreshTick();
        // The counter lies in the segment, so polls of all ports and processes add up to the 100
        // after which the settings file is checked for changes.
        if (++Proc().sds->polls_since_check >= 100) GetDebugVariables(true);
        Post_SignalMsgs();
        FRM_Receive();
        Session_MasterPoll();
    }
    Leave_Port();
    return status;
}

}  // namespace xpc

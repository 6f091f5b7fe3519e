/* The network side of the core library that the port drivers use: the product's canonical
 * byte order for values on the wire, the network tick clock and driver threads. */
#ifndef VLCORE_NETWORK_H
#define VLCORE_NETWORK_H

#include "vlcore/types.h"

/* Byte order kinds: 0 a 16-bit value, 1 a 32-bit value. The canonical order is little-endian:
 * both ends of a link convert the same way. Another kind gives the value unchanged. */
#define CORE_WIRE_16 0
#define CORE_WIRE_32 1
VLCORE_API uint32_t CoreHostToWire(uint16_t kind, uint32_t value);
VLCORE_API uint32_t CoreWireToHost(uint16_t kind, uint32_t value);

/* The network tick: 10 ms, counted from a monotonic clock of the machine (never the fake
 * clock of VLCORE_CLOCK), the same in every process. */
VLCORE_API uint32_t CoreTicks(void);

/* Starts routine(argument) on a new thread with at least stack_size bytes of stack (never
 * less than the system's minimum). Nonzero when the thread could not be started. The thread
 * is detached: it ends when its routine returns. */
typedef void (*CoreThreadRoutine)(void* argument);
VLCORE_API CoreStatus CoreThreadCreate(CoreThreadRoutine routine, uint32_t stack_size,
                                       void* argument, uint32_t flags);

/* The calling thread's mode word (0 at start): drivers set mode 2 around statistics and probe
 * work and put the old value back. */
VLCORE_API uint16_t CoreGetThreadMode(void);
VLCORE_API void CoreSetThreadMode(uint16_t mode);

/* Shared pools: blocks of memory that every process of the machine (of VLCORE_NS) maps, named
 * by 32-bit pool handles (the block's offset + 1: its low 16 bits are never 0 or 0xFFFF). A
 * pool grows in place by its growth step up to 256 MB; a block never moves. A pool itself is
 * named by the handle CorePoolCreate gives; each process attaches it for a descriptor of its
 * own. Every call takes the pool's lock, a robust mutex inside the pool. */
typedef struct CorePool CorePool;
#define CORE_POOL_LIMIT 0x10000000u
/* Creates the pool (type word, identifier, first size, growth step, flags); a pool of the same
 * type and identifier whose users are all gone is made anew; one still in use gives
 * CORE_ERR_ALREADY_EXISTS. */
VLCORE_API CoreStatus CorePoolCreate(uint16_t type, uint16_t id, uint32_t size, uint32_t growth,
                                     uint16_t flags, uint32_t* pool);
VLCORE_API CoreStatus CorePoolAttach(CorePool** descriptor, uint32_t pool);
/* Ends this process's use; the last user of the machine also takes the pool's name away. */
VLCORE_API CoreStatus CorePoolDetach(CorePool* descriptor);
/* Takes the pool's name away whoever still uses it (their mappings stay). */
VLCORE_API CoreStatus CorePoolRemove(uint32_t pool);
/* A zero-filled block; CORE_ERR_NO_MEMORY when the pool cannot give one. */
VLCORE_API CoreStatus CorePoolAlloc(CorePool* descriptor, uint32_t size, uint32_t* handle);
/* A handle that names no live block is ignored. */
VLCORE_API CoreStatus CorePoolFree(CorePool* descriptor, uint32_t handle);
/* The block's address in this process; null for a handle that names no live block. */
VLCORE_API void* CorePoolBlockPtr(CorePool* descriptor, uint32_t handle);
/* The handle of a block's address (0 when it is not the start of a live block). */
VLCORE_API uint32_t CorePoolBlockHandle(CorePool* descriptor, const void* address);
/* The block's size: at least what was asked for (a reused block may be a little larger); 0
 * for no live block. */
VLCORE_API uint32_t CorePoolBlockSize(CorePool* descriptor, uint32_t handle);
/* The address of count bytes at a handle that may lie inside a block (a structure embedded
 * in another block), null when they lie outside the pool's blocks; and back. */
VLCORE_API void* CorePoolRawPtr(CorePool* descriptor, uint32_t handle, uint32_t count);
VLCORE_API uint32_t CorePoolRawHandle(CorePool* descriptor, const void* address);
/* Bytes the pool holds now, and bytes of live blocks. */
VLCORE_API uint32_t CorePoolSize(CorePool* descriptor);
VLCORE_API uint32_t CorePoolInUse(CorePool* descriptor);
/* Nonzero when a block's head was overwritten (a block overran the next). */
VLCORE_API int CorePoolDamaged(CorePool* descriptor);

/* Lists of pool blocks: a 12-byte head (first, last, count) and, at the start of each listed
 * block, 12 bytes of links (its own handle, next, previous). */
typedef struct CorePoolList {
    uint32_t first;
    uint32_t last;
    uint32_t count;
} CorePoolList;
VLCORE_API void CorePoolListInit(CorePool* descriptor, CorePoolList* head);
VLCORE_API void CorePoolListAppend(CorePool* descriptor, CorePoolList* head, uint32_t block);
VLCORE_API void CorePoolListRemove(CorePool* descriptor, CorePoolList* head, uint32_t block);
/* The block after block in its list (0 at the end). */
VLCORE_API uint32_t CorePoolListNext(CorePool* descriptor, uint32_t block);

/* The core's network-buffer pool: the shared pool holding the port blocks the core registers
 * for port drivers, the network buffers and machine-wide memory blocks. */
VLCORE_API CoreStatus CoreNetbfrPool(CorePool** descriptor);

/* The network region: one recursive lock of the machine that drivers take (after their own
 * port lock) around their work on the core's network blocks. A holder that died is taken
 * over. */
VLCORE_API CoreStatus CoreNetEnter(void);
VLCORE_API CoreStatus CoreNetLeave(void);

/* Core port blocks: registers a port of a driver: a zero-filled block of block_size bytes (at
 * least 664) in the network-buffer pool holding the port number (u16 at 98), the port text
 * (at 0, at most 31 characters), the packet size (u16 at 96), the words a and b (u16 at 92 and
 * 94), on the core's list of ports. */
#define CORE_PORT_NUMBER 98
#define CORE_PORT_FLAGS 100
/* The connected remote's name (NUL-terminated, at most 255 bytes), set by the driver. */
#define CORE_PORT_REMOTE 300
#define CORE_PORT_REMOTE_SIZE 256
VLCORE_API CoreStatus CoreRegisterPort(const char* driver_path, const char* port_name, uint16_t a,
                                       uint16_t b, uint16_t port_number, uint16_t block_size,
                                       uint16_t session_size, uint16_t packet_size,
                                       uint16_t header_size, uint32_t* port);
/* Unlinks and frees a registered port block. */
VLCORE_API CoreStatus CoreUnregisterPort(uint32_t port);
/* The port's block in this process (null for no registered port). */
VLCORE_API uint8_t* CorePortBlock(uint32_t port);
/* Copies the port's text (at most 31 characters and a NUL) into buffer. */
VLCORE_API CoreStatus CorePortName(uint32_t port, char* buffer);

/* Network buffers (NETBFR) of a port: a block of the network-buffer pool whose data block
 * (header_size bytes for the driver, then size bytes of payload) is a machine-wide memory
 * handle (at 0x2A). */
#define CORE_NETBFR_SIZE 0x60
VLCORE_API CoreStatus CoreNetbfrAlloc(uint32_t port, uint16_t size, uint16_t size2,
                                      uint32_t* netbfr);
VLCORE_API uint8_t* CoreNetbfrBlock(uint32_t netbfr);
/* The payload's address (after the driver's header), null for no buffer. */
VLCORE_API uint8_t* CoreNetbfrData(uint32_t netbfr);
VLCORE_API CoreStatus CoreNetbfrFree(uint32_t netbfr);
/* The process that allocated the buffer (0 for no buffer). */
VLCORE_API uint32_t CoreNetbfrProcess(uint32_t netbfr);

/* Owner queues: the lists of completed buffers in a core port block (list heads at 616, 628,
 * 640 and 652). Takes the first buffer of the queue at that offset; 0 in *netbfr when it is
 * empty. */
VLCORE_API CoreStatus CoreNetbfrDequeue(uint32_t port, uint16_t queue_offset, uint32_t* netbfr);
/* The core's end of a completed wait on a buffer (it keeps nothing of it). */
VLCORE_API CoreStatus CoreWaitDone(uint32_t netbfr);
/* Breaks: a user's request to abandon what the port is dialling or answering. Set or cleared
 * by CorePortBreak; nonzero from CoreBreakPending while one is set. */
VLCORE_API CoreStatus CorePortBreak(uint32_t port, uint16_t on);
VLCORE_API int CoreBreakPending(uint32_t port);

/* Port events a driver reports on a registered port: 2 the port runs (a call is up and can
 * carry sessions), 4 its line changed state. CORE_ERR_NO_SUCH_PORT for no registered port. */
#define CORE_PORT_EVENT_RUNNING 2
#define CORE_PORT_EVENT_CHANGED 4
VLCORE_API CoreStatus CorePortEvent(uint32_t port, uint16_t event);

/* Phone-call records: a block of at least 708 bytes of the network-buffer pool that a driver
 * fills at the end of a call (12 bytes of list links, then at 12 the core port handle (u32),
 * 16 1 for an answered incoming call, 24 the cause (u16, 0 = none), 26 and 34 the start and
 * end (TIMEDATE), 42 and 44 outgoing and incoming sessions (u16), 46 and 50 bytes sent and
 * received (u32), 54 and 58 the connect and carrier speeds (u32), 62 port errors, CRC errors
 * and retransmissions (u16 each), 68 the called remote (256), 324 the remote (256), 580 the
 * number dialled (128)). Writes one log line "Phone call: ..." and frees the block. */
#define CORE_PHONE_CALL_SIZE 708
VLCORE_API CoreStatus CoreLogPhoneCall(uint32_t record);

/* Connect scripts: small programs that talk to a modem or a remote through a driver's three
 * callbacks, one line each:
 *   send TEXT           writes TEXT (\r \n \t \\ escapes; $ARGS and $PORT are replaced)
 *   expect TEXT SECS    waits at most SECS seconds until TEXT has come in
 *   dtr on|off          raises or drops DTR
 *   break               sends a quarter-second break
 *   wait-carrier SECS   waits at most SECS seconds for the carrier
 *   exit N              ends: 0 well, any other number failed
 * Blank lines and lines beginning with "#" are left out. A loaded script is a machine-wide
 * handle: any process of the machine may run it, one step per call. */
typedef uint16_t (*CoreScriptRead)(void* context, uint8_t* buffer, uint16_t count);
typedef uint16_t (*CoreScriptWrite)(void* context, const uint8_t* buffer, uint16_t count);
typedef uint16_t (*CoreScriptEscape)(void* context, uint16_t function);
/* The driver's callbacks (version 1) and the context they are given. Escape functions: 8 DTR
 * on, 9 DTR off, 13 carrier test (1: a carrier), 29 break on, 30 break off. */
typedef struct CoreScriptCallbacks {
    uint16_t version;
    CoreScriptRead read;
    CoreScriptWrite write;
    CoreScriptEscape escape;
    void* context;
} CoreScriptCallbacks;
/* Loads and checks the script at path (at most 16 KB, 256 lines); arguments replace $ARGS,
 * port_text $PORT. CORE_ERR_SCRIPT_SYNTAX for a line it cannot run. */
VLCORE_API CoreStatus CoreScriptLoad(const char* path, const char* arguments, CoreHandle* script,
                                     uint16_t flags, const char* port_text);
VLCORE_API CoreStatus CoreScriptFree(CoreHandle script);
/* Runs the script as far as it can without waiting: 0 while it still runs (call again), 1
 * when it finished well, else the failure (CORE_ERR_SCRIPT, CORE_ERR_SCRIPT_TIMEOUT). abort
 * nonzero ends it with CORE_ERR_SCRIPT. option is kept for the driver's option 0x100. */
VLCORE_API CoreStatus CoreScriptRun(CoreHandle script, uint16_t abort, uint16_t option,
                                    const CoreScriptCallbacks* callbacks);

/* Finds a registered core port block by its port text (the latest registered, when there are
 * several); CORE_ERR_NO_SUCH_PORT, *port 0, when none is. */
VLCORE_API CoreStatus CoreFindPort(const char* port_name, uint32_t* port);

/* Another user of the machine wants the port's device (a program other than the driver that
 * opens the COM port): CorePortWant sets or clears the wish, CorePortInUse answers nonzero
 * while it is set, and the driver then lets the device go. */
VLCORE_API CoreStatus CorePortWant(uint32_t port, uint16_t on);
VLCORE_API int CorePortInUse(uint32_t port);

/* A process leaves a port (its driver calls this first): the break and the device wish the
 * process set on the port are withdrawn, and the buffers it allocated that wait completed on
 * the port's owner queues are freed (not those the driver made for itself, flag 0x10 at 0x22:
 * they belong to the port). Calling it again frees what was queued since.
 * CORE_ERR_NO_SUCH_PORT for no registered port. */
VLCORE_API CoreStatus CoreProcessTerm(uint32_t port);

/* The network daemon: mode bit 1 marks the process as the machine's network service
 * (CoreIsService answers nonzero), bit 2 keeps it running when its terminal goes (SIGHUP is
 * ignored). The port drivers' daemon calls it with 3. */
VLCORE_API CoreStatus CoreSetDaemon(uint16_t mode);
VLCORE_API int CoreIsService(void);
/* Called by a daemon's poll loop after each port's poll: gives the processor to other work. */
VLCORE_API void CorePulseYield(void);
/* 0 when the log can be written now. */
VLCORE_API CoreStatus CoreLogReady(void);
/* The end of a poll round that had log work. */
VLCORE_API void CorePollDone(void);

/* A stopwatch: Start keeps the machine's monotonic clock in *watch, Read gives the
 * milliseconds since (wrapping after 49 days), Stop gives them and clears the watch. */
VLCORE_API void CoreStopwatchStart(uint32_t* watch);
VLCORE_API uint32_t CoreStopwatchRead(const uint32_t* watch);
VLCORE_API uint32_t CoreStopwatchStop(uint32_t* watch);

/* Machine-wide memory handles: like CoreHandleAlloc, but the block lies in the network-buffer
 * pool, so that the handle names the same block in every process; CoreHandleLock, Unlock,
 * Realloc, Free, Size and Type take these handles too. */
VLCORE_API CoreStatus CoreHandleAllocShared(uint16_t type, uint32_t size, CoreHandle* handle);

/* Sessions of a port: records of the network-buffer pool (at least CORE_SESSION_SIZE bytes,
 * the session size the port was registered with), kept on the port's session list (a list head
 * in the core port block). A record is named by its pool handle; the buffers of a session carry
 * its session id (u32 at CORE_SESSION_ID: the port number in the high half, a number of the
 * port in the low half, never 0). Bytes of the record not named here belong to the driver;
 * CoreSessionAlloc zero-fills them. */
#define CORE_PORT_SERVICES 118      /* u32: this server's service mask */
#define CORE_PORT_SESSIONS 556      /* list head of the port's session records */
#define CORE_PORT_NAME_TABLE 568    /* u32: the driver's NAME table (a memory handle) */
#define CORE_PORT_SESSION_SEQ 572   /* u16: the last session number given on the port */
#define CORE_SESSION_SIZE 182
#define CORE_SESSION_ID 0x0C        /* u32 */
#define CORE_SESSION_TYPE 0x10      /* u16: 1 once CoreSessionSetType marked it */
#define CORE_SESSION_PORT 0x18      /* u32: the core port handle */
#define CORE_SESSION_LISTEN 0x28    /* u32: the value a listen carried (buffer field 0x38) */
#define CORE_SESSION_SERVICE 0x38   /* u16: the service number */
/* A zero-filled record for the service on the port's list; its handle in *session. */
VLCORE_API CoreStatus CoreSessionAlloc(uint32_t port, uint16_t service, uint32_t* session);
/* Unlinks and frees a record (a handle that names no record of the port is ignored). */
VLCORE_API CoreStatus CoreSessionFree(uint32_t port, uint32_t session);
/* The record's address (null for a handle that names no session record). */
VLCORE_API uint8_t* CoreSessionBlock(uint32_t session);
/* The record of a session id, of any port (CORE_ERR_BAD_HANDLE when there is none). */
VLCORE_API CoreStatus CoreFindSession(uint32_t session_id, uint32_t* session);
/* The record after session on the port's list (the first for 0; 0 past the last). */
VLCORE_API uint32_t CoreSessionNext(uint32_t port, uint32_t session);
/* Marks the session of the id as handed over to another use (CORE_SESSION_TYPE 1). */
VLCORE_API CoreStatus CoreSessionSetType(uint32_t session_id);
/* The process that holds the session: the one that made the record, or the one whose listen
 * took it (0 for no record). */
VLCORE_API uint32_t CoreSessionProcess(uint32_t session);
/* Gives an incoming session to a user's listen: the two records exchange their session ids,
 * listen values and holders, so that the id the user holds names the incoming session from
 * now on. */
VLCORE_API CoreStatus CoreAttachSession(uint32_t user_session, uint32_t incoming_session);

/* The NAME table a driver keeps for the port (a memory handle; 0 for none), and this
 * server's service mask that the driver announces to its peers. */
VLCORE_API CoreStatus CoreSetNameTable(uint32_t port, CoreHandle table);
VLCORE_API CoreHandle CoreNameTable(uint32_t port);
VLCORE_API CoreStatus CoreSetServiceMask(uint32_t port, uint32_t mask);

#endif

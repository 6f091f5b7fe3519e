// The fixed layouts of the driver's shared blocks: the machine-wide segment XPC_SDS, the port
// block with its line part, channel blocks, frame blocks, ring blocks and per-process entries.
// Every process that enters a port sees the same bytes, so the blocks hold pool handles,
// never addresses, and keep their offsets on every machine (little-endian, packed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace xpc {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the blocks are laid out little-endian");

#pragma pack(push, 1)

// A list head or a block's list links in the pool (12 bytes): for a head the first and last
// entry and the count, for a block its own handle, the next and the previous entry.
struct PoolList {
    uint32_t first;
    uint32_t last;
    uint32_t count;
};
struct PoolLinks {
    uint32_t self;
    uint32_t next;
    uint32_t prev;
};

// XPC_SDS, 9081 bytes.
struct Sds {
    uint8_t global_sem[48];  // 0
    uint8_t entry_sem[48];   // 48
    uint8_t port_lock[82];   // 96
    uint16_t attached;       // 178
    uint32_t no_process;     // 180
    uint32_t pulse_owner;    // 184
    uint8_t reserved188[62];
    uint32_t daemon;               // 250
    uint16_t clients;              // 254
    uint32_t daemon_started;       // 256
    uint32_t pulse_created;        // 260
    uint32_t log_daemon;           // 264
    uint32_t daemon_arg;           // 268
    uint32_t pulse_root;           // 272
    char probe_text[276];          // 276
    uint16_t modem_refs[1028];     // 552
    uint32_t modem_handles[1028];  // 2608
    uint32_t slots[513];           // 6720
    uint32_t pool;                 // 8772
    uint16_t frames_in_use;        // 8776
    uint16_t max_rcv_frms;         // 8778
    uint16_t settings_seq;         // 8780
    uint16_t polls_since_check;    // 8782
    uint32_t log_hangup;           // 8784
    uint32_t log_ready;            // 8788
    uint32_t use_log_file;         // 8792
    uint32_t no_xprintf;           // 8796
    uint16_t rexmt_timer;          // 8800
    uint8_t reserved8802[12];
    uint8_t out_ring_sem[48];  // 8814
    uint8_t in_ring_sem[48];   // 8862
    uint8_t show_script;       // 8910
    uint8_t log_polling;       // 8911
    uint8_t clock;             // 8912
    uint8_t toss_incoming;     // 8913
    uint8_t log_crc;           // 8914
    uint8_t log_port;          // 8915
    uint8_t char_io;           // 8916
    uint8_t frame_io;          // 8917
    uint8_t comm_io;           // 8918
    uint8_t display_netbfr;    // 8919
    uint8_t netbfr_error;      // 8920
    uint8_t show_flags;        // 8921
    uint8_t display_poll;      // 8922
    uint8_t show_error_port;   // 8923
    uint8_t show_threads;      // 8924
    uint16_t max_pipeline;     // 8925
    uint8_t reserved8927[2];
    uint16_t spin_bytes;     // 8929
    uint16_t noisy_input;    // 8931
    uint16_t noisy_output;   // 8933
    uint16_t short_frame;    // 8935
    uint16_t display_pkt;    // 8937
    uint16_t display_modem;  // 8939
    uint16_t display_vc;     // 8941
    uint16_t display_site;   // 8943
    uint16_t display_name;   // 8945
    uint8_t reserved8947[2];
    uint16_t display_neg;     // 8949
    uint16_t toss_in_count;   // 8951
    uint16_t toss_out_count;  // 8953
    uint16_t hello_hog;       // 8955
    uint16_t hello_huge;      // 8957
    uint8_t reserved8959[2];
    uint16_t filter_svc;    // 8961
    uint16_t poll_seconds;  // 8963
    uint8_t reserved8965[2];
    uint16_t ack_threshold;     // 8967
    uint16_t rcvpkt_buffering;  // 8969
    uint16_t low_pool_mark;     // 8971
    uint16_t dtr_wait;          // 8973
    uint16_t first_response;    // 8975
    uint16_t guard_time;        // 8977
    uint32_t rw_bufsize;        // 8979
    uint32_t tick;              // 8983
    uint32_t site_depth;        // 8987
    uint16_t pool_count[8];     // 8991: frames, channels, ports, responses, requests, pulse,
                                //       exposed, signal messages
    uint8_t reserved9007[2];
    uint32_t pool_bytes[8];  // 9009
    uint8_t reserved9041[4];
    uint16_t write_timeout_mult;   // 9045
    uint16_t write_timeout_const;  // 9047
    uint16_t port_slots;           // 9049
    uint16_t max_frame_size;       // 9051
    uint16_t tcp_port;             // 9053
    uint16_t x25_debug;            // 9055
    uint16_t poll_delay_stats;     // 9057
    // The pulse's statistics (with XPC_POLL_DELAY_STATS): sleeps and the ticks slept, late
    // rounds and the ticks they were late by.
    uint32_t pulse_sleeps;       // 9059
    uint32_t pulse_sleep_ticks;  // 9063
    uint32_t pulse_late;         // 9067
    uint32_t pulse_late_ticks;   // 9071
    uint16_t poll_tick_min;      // 9075
    uint32_t flags;              // 9077
};
static_assert(sizeof(Sds) == 9081);
static_assert(offsetof(Sds, slots) == 6720 && offsetof(Sds, pool) == 8772);
static_assert(offsetof(Sds, out_ring_sem) == 8814 && offsetof(Sds, show_script) == 8910);
static_assert(offsetof(Sds, toss_in_count) == 8951 && offsetof(Sds, low_pool_mark) == 8971);
static_assert(offsetof(Sds, tick) == 8983 && offsetof(Sds, pool_bytes) == 9009);
static_assert(offsetof(Sds, port_slots) == 9049 && offsetof(Sds, flags) == 9077);
static_assert(offsetof(Sds, pulse_sleeps) == 9059 && offsetof(Sds, poll_tick_min) == 9075);

// Kinds of pool block in the statistics of XPC_SDS.
enum PoolKind {
    kPoolFrame,
    kPoolChannel,
    kPoolPort,
    kPoolResponse,
    kPoolRequest,
    kPoolPulse,
    kPoolExposed,
    kPoolSignal
};

// Bits of the flag word at 9077.
constexpr uint32_t kForceRej = 0x1, kDisplayLci = 0x2, kNoMaxDelay = 0x4, kLogListen = 0x8,
                   kLogInitTerm = 0x10, kLogSessions = 0x20, kLogSignalChanges = 0x40,
                   kFilterLci1 = 0x80, kShowTime = 0x100, kTossOutgoing = 0x200, kLoopback = 0x400,
                   kSlowHangup = 0x800, kSlowReceiver = 0x1000, kVcIo = 0x2000, kFrameData = 0x4000,
                   kRcvList = 0x8000, kXmtList = 0x10000, kNccNetio = 0x20000,
                   kDisplayHangup = 0x40000, kLogWorkPending = 0x80000, kLowPoolLogic = 0x100000,
                   kNoLookAheadReads = 0x200000, kCheckPool = 0x400000,
                   kDisplayFrameSizes = 0x800000, kEnhFormatOff = 0x1000000,
                   kSignalMsgs = 0x2000000, kDaemonDebug = 0x4000000, kConsole = 0x8000000,
                   kConsoleOpened = 0x10000000;

// Frame block: 14 bytes of links and flags, then the frame as it goes on the wire.
constexpr uint32_t kNormalFrameBlock = 278;     // 14 + 7 + 255 + 2
constexpr uint32_t kEnhancedFrameBlock = 2078;  // 14 + 12 + 2048 + 4
constexpr uint32_t kFrameWire = 14;             // offset of the STX
struct FrameHead {
    PoolLinks links;
    uint16_t flags;
};
static_assert(sizeof(FrameHead) == 14);
constexpr uint16_t kFrmOwnControl = 0x01, kFrmUnsequenced = 0x02, kFrmSent = 0x04,
                   kFrmWritten = 0x08;

// Channel block (LCI_BLK), 181 bytes.
struct Channel {
    PoolLinks links;            // 0: entry of the transmit-ready list
    uint16_t state;             // 12
    uint16_t fl;                // 14
    uint16_t user;              // 16
    uint16_t lci;               // 18
    uint16_t max_data;          // 20
    PoolList rcv;               // 22
    uint16_t r_next;            // 34
    uint16_t r_limit;           // 36
    uint16_t reserved38;        // 38
    uint16_t nr_send;           // 40
    uint16_t rcv_count;         // 42
    uint8_t since_ack;          // 44
    uint32_t ack_due;           // 45
    uint32_t rej_due;           // 49
    uint16_t x_lo;              // 53
    uint16_t x_hi;              // 55
    uint16_t max_pkts;          // 57
    uint16_t cur_pkts;          // 59
    PoolList xmt;               // 61
    uint32_t x_next;            // 73
    uint32_t response_due;      // 77
    uint16_t retries;           // 81
    uint32_t control;           // 83
    uint8_t control_block[94];  // 87
};
static_assert(sizeof(Channel) == 181 && offsetof(Channel, xmt) == 61);
static_assert(offsetof(Channel, control_block) == 87);

// Channel flags.
constexpr uint16_t kFlRejToSend = 0x0001, kFlAckDue = 0x0008, kFlNothingToSend = 0x0020,
                   kFlIdle = 0x0040, kFlPeerNotReady = 0x0080, kFlAckTimer = 0x0100,
                   kFlRexmtTimer = 0x0200, kFlOnReadyList = 0x0800, kFlConfirmSent = 0x1000,
                   kFlResetSent = 0x2000, kFlRejReceived = 0x4000, kFlBlocked = 0x00F0;

// Line part (XPC_LINE), at the end of the port block.
struct Line {
    PoolList ready;                // 0
    uint16_t port_number;          // 12
    uint16_t generation;           // 14
    uint16_t io_mode;              // 16
    uint16_t flags;                // 18
    uint32_t set_up;               // 20
    uint16_t out_ring_size;        // 24
    uint16_t in_ring_size;         // 26
    uint16_t reader_state;         // 28
    uint16_t max_rcv;              // 30
    uint16_t max_xmt;              // 32
    uint16_t cur_xmt;              // 34
    uint16_t increment;            // 36
    uint32_t reader_frame;         // 38
    uint16_t poll_value;           // 42
    uint16_t bound;                // 44
    uint32_t by_lci[1024];         // 46
    uint32_t by_user[1024];        // 4142
    uint16_t user_state[1024];     // 8238
    uint16_t user_reserved[1024];  // 10286
    uint16_t retransmissions;      // 12334
    uint16_t crc_errors;           // 12336
    uint16_t device_errors;        // 12338
    uint32_t device_speed;         // 12340
    uint16_t in_ring_seen;         // 12344
    uint16_t out_free_seen;        // 12346
    uint16_t pre_count;            // 12348
    uint16_t pre_take;             // 12350
    uint16_t pre_put;              // 12352
    uint8_t pre[2078];             // 12354
    Channel lci0;                  // 14432
    uint16_t open_count;           // 14613
    uint32_t saved_owner;          // 14615
    uint16_t watch_count;          // 14619
    PoolList saved;                // 14621
    uint32_t modem_lines;          // 14633
    uint16_t trace_mask;           // 14637
    uint8_t reserved14639[2];
    uint32_t format;  // 14641
    uint8_t reserved14645[40];
    uint16_t largest_rcv;  // 14685
};
static_assert(offsetof(Line, by_user) == 4142 && offsetof(Line, user_state) == 8238);
static_assert(offsetof(Line, pre) == 12354 && offsetof(Line, lci0) == 14432);
static_assert(offsetof(Line, open_count) == 14613 && offsetof(Line, modem_lines) == 14633);
static_assert(offsetof(Line, format) == 14641 && sizeof(Line) == 14687);
constexpr uint16_t kPreReadSize = 2078;

// Line flags.
constexpr uint16_t kLnStartToSend = 0x0001, kLnWaitPeerStart = 0x0002, kLnStartSent = 0x0004,
                   kLnLinkStarting = 0x0007, kLnInputPending = 0x0010, kLnOutputPending = 0x0020,
                   kLnCarrierLoss = 0x0040, kLnDcbRefused = 0x0080, kLnMode4Flag = 0x0100,
                   kLnCrcRun = 0x8000;
// Format flags.
constexpr uint32_t kFmtEnhanced = 0x1, kFmtAgreed = 0x2;
// Modem line bits.
constexpr uint32_t kKeepDtr = 0x1, kModemHoldsDevice = 0x2, kDtrDropped = 0x4;

// Statistics block of a call direction.
struct StatBlock {
    uint16_t messages;
    uint32_t bytes;
    uint32_t sample;
    uint32_t rate;
};

// The device request (device-function parameter block).
struct DeviceRequest {
    uint8_t pkt_ready;
    uint16_t user;
    uint16_t status;
    uint16_t param1;
    uint16_t length;
    uint16_t count;
    uint16_t result[3];
    uint32_t data;  // the data address stays in the calling process (Request::data)
};

// The running modem machine's fields of the port block (besides the modem fields above).
struct ModemRun {
    uint16_t state;        // I R E P Q D C B
    uint16_t phase;        // of the command sequence
    uint16_t index;        // of the command within the current slot
    uint16_t max_index;    // highest speed index (9 when 0)
    uint16_t speed_index;  // current speed index
    uint16_t ident_index;  // the matched identification entry
    uint16_t answer_mode;  // attribute 4
    uint16_t backoff;      // 0 to 60
    uint32_t settle;       // response settle time (ticks)
    uint32_t timeout;      // time-out tick (relative while armed)
    uint32_t suspend;      // suspended-until tick
    uint32_t decision;     // response decision tick
    uint32_t last_send;    // tick of the last command sent
    uint32_t fixed_speed;  // attribute 3
    uint32_t limit;        // the line speed limit
    uint16_t last_code;    // last response code
    uint16_t resp_length;  // of the response line being collected
    uint32_t resp_buffer;  // pool handle of the 41-byte response line
    uint8_t timer_armed;   // the time-out still counts from the end of the suspension
    uint8_t carrier_usable;
    uint8_t carrier_detect;
    uint8_t reserved;
    uint16_t call_word;  // 0x1 a call was up, 0x200 its hang-up is not logged
};

// Port block (XPC_PORT).
struct Port {
    uint32_t core_port;
    uint32_t session_id;
    uint32_t call_id;
    uint32_t requests[4];
    uint32_t listens[32];
    uint16_t pending_listens;
    uint8_t channel_map[1024];
    uint16_t window;
    uint16_t active_sessions;
    uint16_t packet_size;
    uint16_t line_state;
    uint16_t state_flags;
    uint16_t out_sessions;
    uint16_t in_sessions;
    // Statistics.
    StatBlock cur_sent, cur_rcvd, last_sent, last_rcvd;
    uint32_t last_connect_speed, last_carrier_speed;
    uint16_t last_errors[3];
    uint16_t msgs_sent, msgs_rcvd;
    uint32_t bytes_sent, bytes_rcvd;
    uint32_t device_read, device_written, line_counter2, line_counter3;
    uint16_t port_errors, crc_errors, retransmissions;
    // Poll fields.
    uint16_t poll_interval, poll_lateness;
    uint32_t throughput_due, last_sample, next_due, pkt_due, hangup_due, answer_hold, release_due;
    DeviceRequest request;
    uint16_t link_options[3];
    // Site, connect script, negotiation and name blocks (filled by the session layer).
    uint8_t site[64];
    uint32_t script;
    uint8_t negotiation[64];
    uint8_t names[64];
    // Modem block.
    uint32_t modem_options;
    uint16_t modem_state;
    uint16_t cause;
    uint8_t call_start[8];
    uint32_t idle_hangup_cfg, last_hangup_cfg, dial_wait_cfg;
    uint32_t speed;
    uint16_t modem_level, dial_prefix;
    uint16_t modem_files[2];
    uint32_t connect_speed, carrier_speed, kept_speed[2];
    uint16_t msg_ids[3];
    char dial_number[128];
    char dial_suffix[128];
    uint32_t line_speed;
    uint16_t port_number;
    uint32_t calling_end;
    uint32_t product_mode;
    uint32_t rts_cts;
    uint32_t idle_hangup, last_hangup, dial_wait;
    uint32_t dtr_guard;
    uint16_t data_bits, parity, stop_bits;
    ModemRun modem;
    // Line status, entries, rings and device.
    uint16_t line_status[5];
    uint32_t phone_record;
    uint32_t entries;
    uint16_t entry_count;
    uint32_t out_ring;
    uint32_t in_ring;
    uint16_t settings_seen;
    uint32_t device;
    uint16_t device_wanted;
    PoolList site_requests;
    PoolList signal_msgs;
    char remote_name[256];
    Line line;
};

// Port state flags.
constexpr uint16_t kPsNewPort = 0x02, kPsReleasePending = 0x04, kPsWorkPending = 0x08,
                   kPsStart = 0x10, kPsTerminating = 0x20, kPsWriteThread = 0x40;
// Line state word.
constexpr uint16_t kLsConnected = 0x02, kLsRunning = 0x08, kLsHandedOver = 0x10,
                   kLsNetDialAnswered = 0x20, kLsSiteActive = 0x40, kLsKeepDevice = 0x80,
                   kLsPortError = 0x100, kLsDeferredLineCall = 0x200, kLsOpenReported = 0x400;

// Per-process entry (XPCProcEntry), 20 bytes.
struct ProcEntry {
    uint32_t process;
    uint16_t generation;
    uint16_t flags;
    uint8_t reserved[4];
    uint32_t device;
    uint32_t device2;
};
static_assert(sizeof(ProcEntry) == 20);
constexpr uint16_t kPeService = 0x01, kPePulse = 0x02, kPeWriteThread = 0x10, kPeTerminating = 0x20,
                   kPeCounted = 0x80;

// Ring block: 76 bytes of header and 4096 data bytes.
struct Ring {
    uint32_t writer;
    uint8_t event[62];
    uint16_t free;
    uint16_t used;
    uint16_t size;
    uint16_t take;
    uint16_t put;
    uint8_t data[4096];
};
static_assert(sizeof(Ring) == 4172 && offsetof(Ring, free) == 66);

// Saved-read buffer of character mode 3.
struct SavedRead {
    PoolLinks links;
    uint16_t take;
    uint16_t put;
    uint16_t held;
    uint16_t room;
    uint8_t data[268];
};
static_assert(sizeof(SavedRead) == 288);

#pragma pack(pop)

constexpr uint32_t kDeviceClosed = 0xFFFFFFFFu;   // -1
constexpr uint32_t kDeviceInOwner = 0xFFFFFFFEu;  // -2

}  // namespace xpc

// The run's input and output byte streams.
//
// The read position of the input buffer and the write position of the output buffer live in
// g_windows, where the inline InByte and OutByte use them directly. Everything that is not
// "next byte of the buffer" goes through the slow paths here, which keep the counters, the
// progress count and the push-back store, and reopen the windows when the common path is
// possible again.
#include "pvx/stream.h"

#include <algorithm>
#include <cstring>

#include "progress_internal.h"
#include "pvx/exit_code.h"
#include "pvx/memory.h"
#include "pvx/progress.h"
#include "pvx/queue.h"
#include "pvx/run.h"
#include "pvx/warnings.h"
#include "stream_internal.h"

namespace pvx {

namespace detail {
StreamWindows g_windows;
}  // namespace detail

namespace {

constexpr int32_t kMaxPushBack = 1024;
constexpr int32_t kOverflowQueueSize = 2048;
constexpr int32_t kMaxReadsPastEnd = 50;

struct Stream {
    // Input.
    FileHandle in_handle = kNoFile;
    uint8_t* in_buf = nullptr;
    const uint8_t* in_valid_end = nullptr;
    const uint8_t* in_mark = nullptr;  // window position at the last sync
    int32_t end_counter = 0;
    int32_t reads_past_end = 0;
    int32_t past_end_exit = kMaxReadsPastEnd;  // reads past the end that end the run
    int64_t position = 0;
    // Push-back store, and the overflow queue once it is full (-1: none).
    uint8_t* pb = nullptr;
    int32_t pb_size = 0;
    int32_t pb_count = 0;
    int overflow = -1;
    // Modes.
    int in_mode = 0;
    GetByteFn get = nullptr;
    UngetByteFn unget = nullptr;
    int out_mode = 0;
    PutByteFn put = nullptr;
    TakeBackFn take_back = nullptr;
    bool taps = false;
    TapFn read_tap = nullptr;
    TapFn unread_tap = nullptr;
    // Output: halves A (0) and B (1) of `size` bytes each.
    FileHandle out_handle = kNoFile;
    uint8_t* half[2] = {nullptr, nullptr};
    bool pending[2] = {false, false};
    int cur = 0;
    uint8_t* out_mark = nullptr;
    // Common.
    int32_t size = 0;  // buffer size obtained
    int32_t limit = -1;
    int64_t in_count = 0;
    int64_t out_count = 0;
    // Calls of InByte that took no new byte of the input: bytes given back by UnreadByte
    // (their next read counts again) and reads past the end.
    int64_t in_not_new = 0;
};

Stream g_s;

detail::StreamWindows& W() {
    return detail::g_windows;
}

bool InputBuffered() {
    return g_s.in_buf != nullptr;
}

bool OutputBuffered() {
    return g_s.half[0] != nullptr;
}

// Folds the bytes the inline path took since the last sync into the counters. Returns
// whether the progress step was reached by them.
bool SyncIn() {
    auto consumed = static_cast<uint32_t>(W().in_pos - g_s.in_mark);
    g_s.in_mark = W().in_pos;
    if (consumed == 0) return false;
    g_s.in_count += consumed;
    auto& p = detail::g_progress;
    if (p.step == 0) return false;
    p.counter += consumed;
    if (p.counter < p.step) return false;
    p.counter = 0;
    return true;
}

void SyncOut() {
    g_s.out_count += W().out_pos - g_s.out_mark;
    g_s.out_mark = W().out_pos;
}

void OpenInputWindow() {
    auto& w = W();
    g_s.in_mark = w.in_pos;
    if (!InputBuffered() || g_s.pb_count != 0 || g_s.in_mode != 0 || g_s.taps ||
        g_s.end_counter != 0) {
        w.in_end = w.in_pos;
        return;
    }
    const uint8_t* end = g_s.in_valid_end;
    const auto& p = detail::g_progress;
    if (p.step != 0) {
        // The byte that completes a step is taken by the slow path, which reports it.
        uint32_t left = p.step - p.counter;
        if (left <= 1)
            end = w.in_pos;
        else if (static_cast<uint32_t>(end - w.in_pos) >= left)
            end = w.in_pos + (left - 1);
    }
    w.in_end = end;
}

void OpenOutputWindow() {
    auto& w = W();
    g_s.out_mark = w.out_pos;
    w.out_end = (OutputBuffered() && g_s.out_mode == 0) ? g_s.half[g_s.cur] + g_s.size : w.out_pos;
}

void CountProgressByte() {
    auto& p = detail::g_progress;
    if (p.step == 0) return;
    if (++p.counter >= p.step) {
        p.counter = 0;
        ProgressTick();
    }
}

void ReleaseBuffers() {
    MemFree(g_s.in_buf);
    MemFree(g_s.half[0]);
    MemFree(g_s.half[1]);
    MemFree(g_s.pb);
    if (g_s.overflow != -1) QueueFree(g_s.overflow);
    g_s.in_buf = nullptr;
    g_s.half[0] = g_s.half[1] = nullptr;
    g_s.pb = nullptr;
    g_s.pb_size = g_s.pb_count = 0;
    g_s.overflow = -1;
    g_s.in_valid_end = nullptr;
    W() = detail::StreamWindows{};
    g_s.in_mark = nullptr;
    g_s.out_mark = nullptr;
}

// A byte from the push-back store (newest first), reaching into the overflow queue first
// while it is in use. -1 when the store is empty.
int TakePushedBack() {
    if (g_s.pb_count == 0) return -1;
    if (g_s.overflow != -1) {
        int b = QueuePop(g_s.overflow);
        if (b != -1) return b;
        QueueFree(g_s.overflow);
        g_s.overflow = -1;
        g_s.pb_count = g_s.pb_size;  // the count no longer marks the queue as in use
        if (g_s.pb_count == 0) return -1;
    }
    return g_s.pb[--g_s.pb_count];
}

// A read from an input that has ended: counted, warned about from the 25th on, and after
// more than 50 the run ends, keeping what it wrote, with the warning that says the input was
// cut short; no format loop can spin on -1 for ever.
int ReadPastEnd() {
    g_s.end_counter += 2;
    ++g_s.reads_past_end;
    if (g_s.end_counter > kMaxReadsPastEnd) Warn(kExitWarningDamaged, why::kInputEndsEarly);
    if (g_s.reads_past_end > g_s.past_end_exit) {
        StreamClose();
        ExitConverter(kExitWarningDamaged);
    }
    return -1;
}

// The next byte of the input buffer, refilling it when used up; -1 at the end.
int TakeBuffered() {
    if (!InputBuffered()) return ReadPastEnd();
    if (g_s.end_counter != 0) return ReadPastEnd();
    auto& w = W();
    if (w.in_pos >= g_s.in_valid_end) {
        g_s.position += g_s.size;
        int32_t n = FileRead(g_s.in_handle, g_s.in_buf, g_s.size);
        if (n < 0) AbortConverter(kExitReadError);
        if (n <= 0) {
            g_s.end_counter = 1;
            w.in_pos = g_s.in_valid_end = g_s.in_buf;
            g_s.in_mark = w.in_pos;
            return ReadPastEnd();
        }
        w.in_pos = g_s.in_buf;
        g_s.in_valid_end = g_s.in_buf + n;
        g_s.in_mark = w.in_pos;
    }
    int b = *w.in_pos++;
    g_s.in_mark = w.in_pos;
    CountProgressByte();
    return b;
}

int FlushHalf(int which, int32_t count) {
    if (count <= 0) return 0;
    return OutputFlushBlock(g_s.out_handle, g_s.half[which], count);
}

void ResetOutputToA() {
    g_s.cur = 0;
    g_s.pending[0] = g_s.pending[1] = false;
    W().out_pos = g_s.half[0];
}

}  // namespace

namespace detail {

int InByteSlow() {
    if (SyncIn()) ProgressTick();
    ++g_s.in_count;
    int b = -1;
    if (g_s.in_mode == 2) {
        b = g_s.get();
    } else {
        if (g_s.pb_count != 0) b = TakePushedBack();
        if (b == -1 && g_s.in_mode == 1) {
            b = g_s.get();
        } else if (b == -1) {
            b = TakeBuffered();
            if (b == -1) {
                ++g_s.in_not_new;
                OpenInputWindow();
                return -1;
            }
        }
    }
    if (b == -1) ++g_s.in_not_new;
    if (g_s.taps && g_s.read_tap != nullptr) g_s.read_tap(b);
    OpenInputWindow();
    return b;
}

int OutByteSlow(int byte) {
    if (g_s.out_mode == 1) {
        g_s.put(byte);
        return 0;
    }
    if (!OutputBuffered()) AbortConverter(kExitWriteError);
    SyncOut();
    auto& w = W();
    if (w.out_pos >= g_s.half[g_s.cur] + g_s.size) {
        int other = 1 - g_s.cur;
        if (g_s.pending[other]) {
            FlushHalf(other, g_s.size);
            g_s.pending[other] = false;
        }
        g_s.pending[g_s.cur] = true;
        g_s.cur = other;
        w.out_pos = g_s.half[other];
    }
    *w.out_pos++ = static_cast<uint8_t>(byte);
    ++g_s.out_count;
    OpenOutputWindow();
    return 0;
}

void StreamCloseFiles() {
    if (g_s.in_handle != kNoFile) FileClose(g_s.in_handle);
    if (g_s.out_handle != kNoFile) FileClose(g_s.out_handle);
    g_s.in_handle = g_s.out_handle = kNoFile;
}

void StreamFinishRun(bool keep_output) {
    if (keep_output && OutputBuffered()) StreamClose();
    ReleaseBuffers();
    int32_t limit = g_s.limit;
    g_s = Stream{};
    g_s.limit = limit;
}

void SyncInputWindow() {
    // Called before progress changes: the bytes taken so far count under the old step.
    if (SyncIn()) ProgressTick();
}

void ReopenInputWindow() {
    OpenInputWindow();
}

int32_t PushBackSize() {
    return g_s.pb_size;
}

}  // namespace detail

int StreamOpen(FileHandle input, FileHandle output, int32_t size) {
    if (InputBuffered() || OutputBuffered()) StreamClose();
    if (g_s.limit > 0 && size > g_s.limit) size = g_s.limit;
    if (size <= 0) return kExitNoMemory;
    g_s.out_mode = 0;
    if (g_s.in_mode != 1) g_s.in_mode = 0;
    g_s.in_count = g_s.out_count = 0;
    g_s.in_not_new = 0;
    g_s.position = 0;
    g_s.end_counter = 0;
    g_s.reads_past_end = 0;
    g_s.in_handle = input;
    g_s.out_handle = output;
    g_s.pb_size = std::min(size, kMaxPushBack);

    bool want_in = input != kNoFile;
    bool want_out = output != kNoFile;
    int32_t e = size;
    const int32_t shrink = std::max(size / 4, 1);
    for (;; e -= shrink) {
        if (e <= 0) {
            g_s.pb_size = 0;
            return kExitNoMemory;
        }
        uint8_t* in = want_in ? static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(e))) : nullptr;
        uint8_t* a = want_out ? static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(e))) : nullptr;
        uint8_t* b = want_out ? static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(e))) : nullptr;
        if ((!want_in || in != nullptr) && (!want_out || (a != nullptr && b != nullptr))) {
            g_s.in_buf = in;
            g_s.half[0] = a;
            g_s.half[1] = b;
            break;
        }
        MemFree(in);
        MemFree(a);
        MemFree(b);
    }
    g_s.size = e;
    g_s.cur = 0;
    g_s.pending[0] = g_s.pending[1] = false;
    g_s.pb_count = 0;
    g_s.overflow = -1;
    g_s.pb = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(g_s.pb_size)));
    if (g_s.pb == nullptr) {
        ReleaseBuffers();
        return kExitNoMemory;
    }
    auto& w = W();
    w.out_pos = g_s.half[0];
    if (want_in) {
        int32_t n = FileRead(input, g_s.in_buf, e);
        if (n < 0) {
            ReleaseBuffers();
            return kExitReadError;
        }
        g_s.position += e;
        w.in_pos = g_s.in_buf;
        g_s.in_valid_end = g_s.in_buf + n;
    }
    OpenInputWindow();
    OpenOutputWindow();
    return 0;
}

int StreamClose() {
    if (OutputBuffered()) {
        SyncOut();
        int other = 1 - g_s.cur;
        // Take the halves out of the stream before writing: a write that fails ends the run,
        // and the end of the run must not try to write them again.
        bool other_pending = g_s.pending[other];
        auto used = static_cast<int32_t>(W().out_pos - g_s.half[g_s.cur]);
        g_s.pending[0] = g_s.pending[1] = false;
        W().out_pos = g_s.half[g_s.cur];
        OpenOutputWindow();
        if (other_pending) FlushHalf(other, g_s.size);
        FlushHalf(g_s.cur, used);
    }
    if (InputBuffered() && SyncIn()) ProgressTick();
    int64_t in_count = g_s.in_count;
    int64_t in_not_new = g_s.in_not_new;
    int64_t out_count = g_s.out_count;
    ReleaseBuffers();
    g_s.in_count = in_count;
    g_s.in_not_new = in_not_new;
    g_s.out_count = out_count;
    return 0;
}

int UnreadByte(int byte) {
    if (byte < 0) return 0;  // the end of the input is not a byte: nothing to give back
    ++g_s.in_not_new;
    if (g_s.taps && g_s.unread_tap != nullptr) g_s.unread_tap(byte);
    if (g_s.in_mode == 2) {
        g_s.unget(byte);
        return 0;
    }
    if (SyncIn()) ProgressTick();
    if (g_s.pb_count < g_s.pb_size) {
        g_s.pb[g_s.pb_count++] = static_cast<uint8_t>(byte);
    } else {
        if (g_s.overflow == -1) {
            g_s.overflow = QueueNew(kOverflowQueueSize);
            if (g_s.overflow == -1) AbortConverter(kExitNoMemory);
            g_s.pb_count = g_s.pb_size + 1;
        }
        QueuePut(byte, g_s.overflow);
    }
    OpenInputWindow();
    return 0;
}

int OutUnbyte() {
    if (g_s.out_mode == 1) return g_s.take_back();
    if (!OutputBuffered()) return -1;
    SyncOut();
    if (g_s.out_count == 0) return -1;
    auto& w = W();
    if (w.out_pos == g_s.half[g_s.cur]) {
        int other = 1 - g_s.cur;
        bool in_memory = g_s.pending[other];
        g_s.pending[0] = g_s.pending[1] = false;
        g_s.cur = other;
        w.out_pos = g_s.half[other] + g_s.size;
        if (!in_memory) {
            // That half has reached the file already: read it back and stand at its start,
            // so that it is written again in place.
            const int32_t back = -g_s.size;
            bool ok = FileSeek(g_s.out_handle, back, 1) >= 0 &&
                      FileRead(g_s.out_handle, g_s.half[other], g_s.size) == g_s.size &&
                      FileSeek(g_s.out_handle, back, 1) >= 0;
            if (!ok) {
                ResetOutputToA();
                OpenOutputWindow();
                return -1;
            }
        }
    }
    int b = *--w.out_pos;
    --g_s.out_count;
    OpenOutputWindow();
    return b;
}

int InByteRaw() {
    if (SyncIn()) ProgressTick();
    int b = g_s.pb_count != 0 ? TakePushedBack() : -1;
    if (b == -1) b = TakeBuffered();
    OpenInputWindow();
    return b;
}

int OutByteRaw(int byte) {
    int saved_mode = g_s.out_mode;
    int64_t count = OutByteCount();
    g_s.out_mode = 0;
    OpenOutputWindow();
    OutByte(byte);
    SyncOut();
    g_s.out_count = count;
    g_s.out_mode = saved_mode;
    OpenOutputWindow();
    return 0;
}

int32_t InBytes(FileHandle, uint8_t* buffer, int32_t count) {
    int32_t n = 0;
    while (n < count) {
        int b = InByte();
        if (b == -1) break;
        buffer[n++] = static_cast<uint8_t>(b);
    }
    return n;
}

int32_t OutBytes(FileHandle, const uint8_t* buffer, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        OutByte(buffer[i]);
    return count;
}

void OutputToCallback(PutByteFn put, TakeBackFn take_back) {
    SyncOut();
    g_s.put = put;
    g_s.take_back = take_back;
    g_s.out_mode = 1;
    OpenOutputWindow();
}

void OutputToFile() {
    SyncOut();
    g_s.out_mode = 0;
    OpenOutputWindow();
}

void InputFromCallback(GetByteFn get) {
    if (SyncIn()) ProgressTick();
    g_s.get = get;
    g_s.in_mode = 1;
    OpenInputWindow();
}

void InputFromCallbackPair(GetByteFn get, UngetByteFn unget) {
    if (SyncIn()) ProgressTick();
    g_s.get = get;
    g_s.unget = unget;
    g_s.in_mode = 2;
    OpenInputWindow();
}

void InputFromFile() {
    g_s.in_mode = 0;
    OpenInputWindow();
}

void SetByteTaps(TapFn read_tap, TapFn unread_tap) {
    if (SyncIn()) ProgressTick();
    g_s.read_tap = read_tap;
    g_s.unread_tap = unread_tap;
    g_s.taps = true;
    OpenInputWindow();
}

void StreamPastEndLimit(int32_t reads) {
    g_s.past_end_exit = std::max(reads, kMaxReadsPastEnd);
}

void ClearByteTaps() {
    g_s.taps = false;
    OpenInputWindow();
}

int InputRewind() {
    if (SyncIn()) ProgressTick();
    while (g_s.pb_count != 0) {
        if (TakePushedBack() == -1) break;
    }
    g_s.pb_count = 0;
    g_s.end_counter = 0;
    g_s.reads_past_end = 0;
    g_s.position = 0;
    if (!InputBuffered()) return 0;
    if (FileSeek(g_s.in_handle, 0, 0) < 0) return kExitReadError;
    int32_t n = FileRead(g_s.in_handle, g_s.in_buf, g_s.size);
    if (n < 0) return kExitReadError;
    g_s.position += g_s.size;
    W().in_pos = g_s.in_buf;
    g_s.in_valid_end = g_s.in_buf + n;
    OpenInputWindow();
    return 0;
}

int InputSeek(int32_t offset, int clear) {
    if (SyncIn()) ProgressTick();
    g_s.end_counter = 0;
    g_s.reads_past_end = 0;
    if (clear == 1) {
        g_s.pb_count = 0;
        if (g_s.overflow != -1) {
            QueueFree(g_s.overflow);
            g_s.overflow = -1;
        }
    }
    if (InputBuffered()) {
        if (FileSeek(g_s.in_handle, offset, 0) < 0) AbortConverter(kExitReadError);
        int32_t n = FileRead(g_s.in_handle, g_s.in_buf, g_s.size);
        if (n < 0) AbortConverter(kExitReadError);
        g_s.position = int64_t{offset} + g_s.size;
        W().in_pos = g_s.in_buf;
        g_s.in_valid_end = g_s.in_buf + n;
    }
    OpenInputWindow();
    return 0;
}

int64_t InputFilePosition() {
    return g_s.position;
}

int64_t InByteCount() {
    return g_s.in_count + (W().in_pos - g_s.in_mark);
}

namespace detail {

int64_t InputBytesTaken() {
    return InByteCount() - g_s.in_not_new;
}

}  // namespace detail

int64_t OutByteCount() {
    return g_s.out_count + (W().out_pos - g_s.out_mark);
}

int StreamBufferLimit(int32_t size) {
    g_s.limit = size;
    return 0;
}

bool StreamIsBlockRun() {
    return g_s.limit > 0;
}

int32_t OutputFlushBlock(FileHandle handle, const uint8_t* buffer, int32_t count) {
    int32_t n = FileWrite(handle, buffer, count);
    if (n < 0) AbortConverter(kExitWriteError);
    if (n == 0 && count > 0) AbortConverter(kExitDiskFull);
    return n;
}

FileHandle StreamInputHandle() {
    return g_s.in_handle;
}

FileHandle StreamOutputHandle() {
    return g_s.out_handle;
}

}  // namespace pvx

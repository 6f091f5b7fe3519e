// The run's two byte streams.
//
// Input: a file read a buffer at a time, with a push-back store of any depth in front of it,
// or bytes from a get callback. Output: a file written through two half buffers, so that the
// last one to two halves can be taken back (OutUnbyte), or bytes handed to a put callback.
// Every byte of a conversion passes through InByte or OutByte, so their common path is inline:
// one bound check and a pointer step.
#pragma once

#include <cstdint>

#include "pvx/files.h"

namespace pvx {

using GetByteFn = int (*)();  // next byte 0-255, or -1
using UngetByteFn = void (*)(int byte);
using PutByteFn = void (*)(int byte);
using TakeBackFn = int (*)();  // the last byte put, or -1
using TapFn = void (*)(int byte);

namespace detail {
// The windows inside which InByte and OutByte need no other check. The slow paths close a
// window (end = position) whenever push-back, a callback mode, taps, progress or the end of
// a buffer needs attention.
struct StreamWindows {
    const uint8_t* in_pos = nullptr;
    const uint8_t* in_end = nullptr;
    uint8_t* out_pos = nullptr;
    uint8_t* out_end = nullptr;
};
extern StreamWindows g_windows;
int InByteSlow();
int OutByteSlow(int byte);
}  // namespace detail

// 0; 8 when no buffers can be had even at a quarter of the size; 2 when the first read fails.
// An input handle of -1 keeps a get callback installed before.
int StreamOpen(FileHandle input, FileHandle output, int32_t size);
// Writes what is buffered and frees the buffers; the files stay open.
int StreamClose();

inline int InByte() {
    auto& w = detail::g_windows;
    if (w.in_pos < w.in_end) [[likely]]
        return *w.in_pos++;
    return detail::InByteSlow();
}

inline int OutByte(int byte) {
    auto& w = detail::g_windows;
    if (w.out_pos < w.out_end) [[likely]] {
        *w.out_pos++ = static_cast<uint8_t>(byte);
        return 0;
    }
    return detail::OutByteSlow(byte);
}

int UnreadByte(int byte);
// The last byte written (0-255), or -1 when none can be taken back.
int OutUnbyte();
int InByteRaw();
int OutByteRaw(int byte);
int32_t InBytes(FileHandle ignored, uint8_t* buffer, int32_t count);
int32_t OutBytes(FileHandle ignored, const uint8_t* buffer, int32_t count);

void OutputToCallback(PutByteFn put, TakeBackFn take_back);
void OutputToFile();
void InputFromCallback(GetByteFn get);
void InputFromCallbackPair(GetByteFn get, UngetByteFn unget);
void InputFromFile();
void SetByteTaps(TapFn read_tap, TapFn unread_tap);
// After more than 50 reads past the end of the input the run ends with 5, so that no loop can
// spin on -1. A format side that must still finish its output once the input has ended (a
// compound file needs its tables and header), and whose loops all stop at -1, raises that
// number for the rest of the run (never below 50; the next run starts at 50 again).
void StreamPastEndLimit(int32_t reads);
void ClearByteTaps();

int InputRewind();  // 0, or 2 on a read error
int InputSeek(int32_t offset, int clear);
int64_t InputFilePosition();
int64_t InByteCount();
int64_t OutByteCount();
int StreamBufferLimit(int32_t size);
// Whether StreamBufferLimit has marked the run as block streaming.
bool StreamIsBlockRun();
int32_t OutputFlushBlock(FileHandle handle, const uint8_t* buffer, int32_t count);

// The input and output handles of the open stream (-1 when none).
FileHandle StreamInputHandle();
FileHandle StreamOutputHandle();

// End of a streamed run: the filter's cleanup hook, every byte queue, the ".bti" name.
int EndRunCleanup();
// Deletes the temporaries recorded with RecordTempFile that still exist.
int DeleteRecordedTemps();

// The first position where pattern matches text, 'a'-'z' folded to capitals; null for an
// empty text or no match.
const char* StrFindNoCase(const char* text, const char* pattern);

}  // namespace pvx

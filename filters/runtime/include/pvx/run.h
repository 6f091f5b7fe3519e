// Run control for format sides: the error exit, the recorded result, caller-owned blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pvx/exit_code.h"

namespace pvx {

// Ends the run with code (0 is the internal success 99); never returns. Whatever the routine
// holds on its stack is dropped; the wrapper closes the run's tracked files.
[[noreturn]] void ExitConverter(int code);
// Warnings 5 and 12 are recorded and the call returns. Any other code frees every byte
// queue, closes the stream's files, deletes the intermediate file this run wrote (and, in a
// "to" run, the target document it created) and ends the run with the code.
void AbortConverter(int code);
[[noreturn]] void ExitConverterTo(int code);
void AbortConverterTo(int code);

// A number that changes at the start of every run of this loaded filter (0 before the first).
// State that lives as long as the filter but belongs to one run compares it to notice a new
// run, whatever way the last one ended.
uint64_t RunSerial();

// A value of one run: back to T{} the first time it is used in each run.
template <typename T>
class PerRun {
  public:
    T& Get() {
        if (serial_ != RunSerial()) {
            value_ = T{};
            serial_ = RunSerial();
        }
        return value_;
    }

  private:
    T value_{};
    uint64_t serial_ = 0;
};

// The first code other than a warning that AbortConverter saw (0 until then).
int RecordedExitCode();
bool WarningFlag();
// The value an option holding "subdisp" carried (0 when none was given).
uint32_t SubDisplayValue();

// Blocks handed over to the host: from its allocation callback when it gave one, else from
// movable global memory. Null on failure.
void* CallerAlloc(size_t size);
int CallerFree(void* address);

// A small stack of ints shared by format sides.
int IntStackPush(int value);    // 0, or -1 when 49 values are held
int IntStackRemove(int value);  // removes the first equal entry; 0
int IntStackCount();
int IntStackAt(int index);

void StrCopy(const char* source, char* destination);
int StrCompare(const char* a, const char* b);  // 0 when equal byte for byte, else 1
size_t StrLength(const char* s);

}  // namespace pvx

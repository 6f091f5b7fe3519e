// Why a run ended with a warning, or failed, in words a user can read.
//
// A result of 5 or 12 says only that something was damaged or left out, and a few failures
// share one code with unlike causes. Code that knows what happened says so through Warn or
// Fail: the run keeps each distinct reason once, with the input position where it was first
// met, and a host reads them after the run through the private information queries
// (pvx/abi.h). The texts below are the ones several filters share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvx {

namespace why {
inline constexpr char kCharactersLeftOut[] =
    "characters with no code page in the intermediate format were left out";
inline constexpr char kGroupsTooDeep[] = "groups nested more than 4096 deep were skipped";
inline constexpr char kPictureTooLarge[] =
    "a picture or object larger than the intermediate format's 2 GiB limit was left out";
inline constexpr char kInputEndsEarly[] = "the input ends early: it is cut off or damaged";
inline constexpr char kDamagedObject[] = "an embedded object is damaged and was left out";
inline constexpr char kRecordsTooDeep[] =
    "records nested too deep in the intermediate file were skipped";
inline constexpr char kFileSizeLimit[] = "a file reached the size limit of the process (ulimit -f)";
inline constexpr char kQueueLimit[] =
    "data held back during the conversion passed the 2 GiB limit of a working queue";
// Said for a warning no format side explained.
inline constexpr char kSomethingDamaged[] = "the input is damaged in places";
inline constexpr char kSomethingLeftOut[] = "parts of the document could not be converted";
}  // namespace why

// Records the reason, then AbortConverter(code): for 5 and 12 the run goes on.
void Warn(int code, const char* reason);
// Only records the reason, for a format side that returns its warning at the end of the run.
void NoteWarningReason(const char* reason);
// Records the reason of a failure, then ends the run through AbortConverter(code).
[[noreturn]] void Fail(int code, const char* reason);

struct WarningNote {
    std::string reason;
    int64_t input_position = -1;  // bytes of input read when it was first met; -1 unknown
};

// The reasons of the run in progress, or of the last run once it has ended.
const std::vector<WarningNote>& WarningNotes();

}  // namespace pvx

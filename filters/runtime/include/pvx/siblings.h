// Sibling filters and recognition libraries.
//
// A filter that meets an embedded picture or document converts it with another filter
// library, found by filter number and direction in this library's own directory and run
// through its PLXfromIFS or PLXtoIFS export in this process. The sibling reports picture
// sizes back into a parent block named by its "/GEX" option. Which filter reads a file is
// asked of the first recognition library present.
//
// Direction arguments: 0 a "from" sibling (foreign file to the intermediate format), any
// other value a "to" sibling.
#pragma once

#include <cstdint>
#include <string>

#include "pvx/abi.h"

namespace pvx {

inline constexpr int kFirstGraphicsFilter = 500;
inline constexpr int kLastGraphicsFilter = 699;
inline constexpr int kUnknownGraphicsFilter = 699;

constexpr bool IsGraphicsFilter(int number) {
    return number >= kFirstGraphicsFilter && number <= kLastGraphicsFilter;
}

// The directory of this filter library (with its trailing separator), where siblings and
// recognition libraries are looked for.
std::string FilterDirectory();

// 0 with the sibling's path in result; -1 when none exists (result then holds the last name
// tried).
int FindSiblingFilter(std::string& result, int number, int direction);
// 0 when the sibling exists, -1 when it does not.
int SiblingFilterExists(int number, int direction);
// Runs the sibling's export with (first, second, format) and the "/GEX", "/GS" and "/DT"
// options; 0 when it answered 0, else 1.
int RunSiblingFilter(int number, int direction, const char* first, const char* second,
                     const char* format);
// The same, answering the sibling's own result code, or -1 when no sibling could be run
// (none found, not loadable, an export missing).
int RunSiblingFilterResult(int number, int direction, const char* first, const char* second,
                           const char* format);

// What the siblings of this run reported back: graphics filters report a picture's height
// first and its width second, in twips. Cleared with ClearReportedSizes.
struct ReportedSizes {
    int32_t first = 0;
    int32_t second = 0;
};
ReportedSizes ReportedSizesGet();
void ClearReportedSizes();

// The sibling's side. SetParentBlock takes the "/GEX" text (as option parsing does);
// ReportToParent writes the two numbers into the parent block when this run was given one
// that its parent registered and still holds. Both return 0.
int SetParentBlock(const char* text);
int ReportToParent(int32_t first, int32_t second);

// The number of the filter that reads the file, from the first recognition library present,
// or 0 when none knows it; *second receives the library's second value (the format variant
// the file should be read as).
int DetectFileKind(const char* path, int* second);

// The recognition function of a recognition library: (file path, 0, where the second value
// goes, the host's file callbacks or null) -> a filter number, 0 when the file is not known.
extern "C" {
typedef int32_t (*PvxSnifRecFileFn)(const char* path, int32_t zero, int32_t* second,
                                    const PvxCallback* callbacks);
}

// For hosts built on this runtime: a progress callback registered for the "subdisp" option.
// The option text is "/subdisp=" followed by the eight digits of SubDisplayText. A value
// that was not registered in this process, or was released, gives a sibling no callback.
uint32_t RegisterSubDisplay(PvxProgressFn callback);
void ReleaseSubDisplay(uint32_t value);
std::string SubDisplayText(uint32_t value);
// The callback the run's sub-display value stands for, or null.
PvxProgressFn SubDisplayCallback();

}  // namespace pvx

/*
 * Turns the letters of "DEBUG_SKDR" into the bits of the process-wide debug control, and those
 * bits back into letters. ReadStartDebugSettings resets the control and fills it from the core's
 * settings; ParseDebugLetters can then change the letter bits, which DebugOn tests. One table
 * drives both directions, so parsing and formatting know the same letters.
 */
#include "common/debug.h"

#include <cctype>

#include "vlcore/task.h"

namespace skdr {
namespace {

struct Letter {
    char letter;
    uint32_t bit;
};
// The order here is the order of FormatDebugLetters' output; a ninth letter would also need
// callers' buffers longer than 9 bytes.
constexpr Letter kLetters[] = {{'m', kDebugStartup},  {'e', kDebugEvents}, {'c', kDebugPeriods},
                               {'v', kDebugQueues},   {'r', kDebugRuns},   {'s', kDebugSchedule},
                               {'p', kDebugLoadTime}, {'l', kDebugLoading}};

bool Has(const char* text, char letter) {
    for (const char* p = text; *p != '\0'; ++p)
        if (std::tolower(static_cast<unsigned char>(*p)) == letter) return true;
    return false;
}

}  // namespace

DebugControl& Debug() {
    static DebugControl control;
    return control;
}

// Without '*' the text replaces the letter set: "MR" leaves kDebugStartup | kDebugRuns, 0x12, and
// null or empty text clears all eight letter bits.
void ParseDebugLetters(const char* text) {
    DebugControl& d = Debug();
    if (text == nullptr) text = "";
    if (Has(text, '*')) {
        d.bits |= kDebugLetters;
        if (CoreIniNumber("DEBUG_SKDR_DISABLE_FAST_LOADING") != 0)
            d.bits |= kDebugFullScan;
        else
            d.bits &= ~kDebugFullScan;
        return;
    }
    for (const Letter& l : kLetters) {
        if (Has(text, l.letter))
            d.bits |= l.bit;
        else
            d.bits &= ~l.bit;
    }
}

void FormatDebugLetters(char* buffer) {
    char* out = buffer;
    for (const Letter& l : kLetters)
        if ((Debug().bits & l.bit) != 0) *out++ = l.letter;
    *out = '\0';
}

void ReadStartDebugSettings() {
    DebugControl& d = Debug();
    // Needed because ParseDebugLetters is skipped when CoreIniText returns 0, which would leave
    // earlier letter bits standing.
    d = DebugControl{};
    char letters[80];
    if (CoreIniText("DEBUG_SKDR", letters, 79) != 0) ParseDebugLetters(letters);
    if (CoreIniNumber("DEBUG_SKDR_DISABLE_FAST_LOADING") != 0)
        d.bits |= kDebugFullScan;
    else
        d.bits &= ~kDebugFullScan;
    d.log_level = static_cast<uint32_t>(CoreIniNumber("Log_Skedrin"));
}

}  // namespace skdr

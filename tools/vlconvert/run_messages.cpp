/*
 * Turns the numeric result of one conversion half into a line of text for the user. FailureText
 * chooses the wording by which half ended, because the same code points at a different file on
 * each side, then adds the filter's own reason and the result number. WarningText and NotBuiltText
 * build their sentences directly and share only that closing number. The functions work from their
 * arguments alone, print nothing and keep no state.
 */
#include "run_messages.h"

#include "pvx/exit_code.h"

namespace vlconvert {
namespace {

// "a" or "an" before a name, by how it begins.
std::string Article(const std::string& name) {
    // Setting bit 0x20 lower-cases an ASCII letter, so "Ink" and "ink" both get "an ". An empty
    // name counts as 'x', which avoids reading name[0] and gives "a ".
    const char c = name.empty() ? 'x' : static_cast<char>(name[0] | 0x20);
    return std::string(c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' ? "an " : "a ");
}

std::string Result(int code) {
    return " (result " + std::to_string(code) + ")";
}

std::string FromFailure(const RunEnd& e) {
    const std::string& s = e.source;
    switch (e.code) {
        case pvx::kExitCannotOpen:
            return "cannot open the source " + s;
        case pvx::kExitReadError:
            return "cannot read the source " + s;
        // The intermediate file is ours, in the temporary directory: its trouble is not the
        // source's.
        case pvx::kExitCannotCreate:
            return "cannot create the intermediate file in " + e.temp_dir;
        case pvx::kExitWriteError:
            return "a write to the intermediate file in " + e.temp_dir + " failed";
        case pvx::kExitDiskFull:
            return "the disk holding " + e.temp_dir + " is full";
        case pvx::kExitNoMemory:
            return "reading " + s + ": out of memory, or the run cannot be set up";
        case pvx::kExitWrongFormat:
            return s + " is not " + Article(e.title) + e.title + " document";
        case pvx::kExitStopped:
            return "stopped";
        case pvx::kExitProtected:
            return s + " is password-protected or encrypted";
        case pvx::kExitSeparate:
            return e.filter + " met a structure it cannot follow in " + s +
                   ", or its separate converter program is missing";
        default:
            return e.filter + " failed reading " + s;
    }
}

// This half reads the intermediate file and writes the target, so kExitCannotOpen is told against
// the target here, while a read error is told against the intermediate file. A code without a
// case, such as kExitProtected, gets the general wording.
std::string ToFailure(const RunEnd& e) {
    const std::string& t = e.target;
    switch (e.code) {
        case pvx::kExitCannotOpen:
            return "cannot create the target " + t;
        case pvx::kExitReadError:
        case pvx::kExitCannotCreate:
            return "cannot read the intermediate file";
        case pvx::kExitWriteError:
            return "a write to " + t + " failed";
        case pvx::kExitDiskFull:
            return "the disk is full writing " + t;
        case pvx::kExitNoMemory:
            return "writing " + t + ": out of memory, or the run cannot be set up";
        case pvx::kExitWrongFormat:
            return e.filter + " cannot read the intermediate file it was given";
        case pvx::kExitStopped:
            return "stopped";
        case pvx::kExitSeparate:
            return e.filter +
                   " met a structure it cannot follow in the intermediate file, or its separate "
                   "converter program is missing";
        default:
            return e.filter + " failed writing " + t;
    }
}

}  // namespace

std::string FailureText(const RunEnd& end) {
    std::string because = end.reason.empty() ? "" : ": " + end.reason;
    // The "from" half returns here, so target_unchanged has an effect only when the "to" half
    // fails. The reason goes between the sentence and the result number.
    if (end.half == Direction::From) return FromFailure(end) + because + Result(end.code);
    std::string text = ToFailure(end) + because + Result(end.code);
    if (end.target_unchanged) text += "; " + end.target + " is unchanged";
    return text;
}

std::string WarningText(const RunEnd& end, const std::string& reason, long long at) {
    const bool from = end.half == Direction::From;
    std::string text = (from ? "reading " + end.source : "writing " + end.target) + ": " + reason;
    // Zero is a real position, the first byte, so only a negative value means that none is known.
    if (from && at >= 0) text += ", first near byte " + std::to_string(at);
    return text + Result(end.code);
}

std::string NotBuiltText(const std::string& filter) {
    return filter + " cannot convert yet: its format side is not built" +
           Result(pvx::kExitSeparate);
}

}  // namespace vlconvert

// Result codes of a conversion run, as hosts see them.
#pragma once

namespace pvx {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitCannotOpen = 1;  // source missing, or target not creatable
inline constexpr int kExitReadError = 2;
inline constexpr int kExitCannotCreate = 3;  // intermediate or spill file
inline constexpr int kExitWriteError = 4;
inline constexpr int kExitWarningDamaged = 5;  // input damaged or read past its end
inline constexpr int kExitNoMemory = 8;        // also: the run cannot be set up
inline constexpr int kExitWrongFormat = 9;
inline constexpr int kExitDiskFull = 10;
inline constexpr int kExitWarningPartial = 12;   // parts of the document not converted
inline constexpr int kExitStopped = 13;          // the host's progress callback said stop
inline constexpr int kExitProtected = 15;        // password-protected or encrypted input
inline constexpr int kExitSeparate = 16;         // separate converter missing, or bad nesting
inline constexpr int kExitInternalSuccess = 99;  // never returned to a host

inline constexpr bool IsWarning(int code) {
    return code == kExitWarningDamaged || code == kExitWarningPartial;
}

}  // namespace pvx

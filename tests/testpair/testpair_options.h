// Options of the test pair, which force the ways a run can end:
//   -Zreturn=N   the document routine returns N at the end
//   -Zexit=N     ExitConverter(N) after -Zat bytes (default 0: before the first byte)
//   -Zabort=N    AbortConverter(N) after -Zat bytes
//   -Zat=K       where the forced end happens
//   -Zspill=S    every byte goes through a byte queue of S bytes before it is written, so
//                spill files exist when the run ends
#pragma once

#include <cstdlib>
#include <cstring>

namespace testpair {

struct Forcing {
    int return_code = -1;
    int exit_code = -1;
    int abort_code = -1;
    long at = 0;
    int spill = 0;
};

inline Forcing ReadForcing(int argc, char** argv) {
    Forcing f;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        if (a == nullptr || (a[0] != '-' && a[0] != '/') || (a[1] != 'Z' && a[1] != 'z')) continue;
        const char* eq = std::strchr(a, '=');
        if (eq == nullptr) continue;
        long v = std::strtol(eq + 1, nullptr, 10);
        if (std::strncmp(a + 2, "return", 6) == 0)
            f.return_code = static_cast<int>(v);
        else if (std::strncmp(a + 2, "exit", 4) == 0)
            f.exit_code = static_cast<int>(v);
        else if (std::strncmp(a + 2, "abort", 5) == 0)
            f.abort_code = static_cast<int>(v);
        else if (std::strncmp(a + 2, "at", 2) == 0)
            f.at = v;
        else if (std::strncmp(a + 2, "spill", 5) == 0)
            f.spill = static_cast<int>(v);
    }
    return f;
}

}  // namespace testpair

// Intermediate-format records spelled out as bytes, for building test streams by hand.
#pragma once

#include <initializer_list>
#include <string>

namespace recordtext {

// A whole record as the writers frame it: ESC GS, the letters, each parameter and US, RS.
inline std::string Record(const char* letters, std::initializer_list<const char*> params = {}) {
    std::string r = "\x1B\x1D";
    r += letters;
    for (const char* p : params) {
        r += p;
        r += '\x1F';
    }
    r += '\x1E';
    return r;
}

}  // namespace recordtext

// Small writers for the records the reader writes most: a code and decimal parameters.
#pragma once

#include <initializer_list>

#include "pvx/records.h"

namespace pvx::rtf {

// The code, each value as a decimal word, and RS.
inline void DecRecord(int code, std::initializer_list<int> values) {
    CodeBegin(code);
    for (int v : values)
        ParamDecWord(v);
    CodeEnd();
}

// The code and one hex byte parameter.
inline void HexByteRecord(int code, int value) {
    CodeBegin(code);
    ParamHexByteUs(value);
    CodeEnd();
}

// Tenth-inch columns of a twips value, as every layout record gives them beside the twips.
inline int Columns(int twips) {
    return (twips + 72) / 144;
}

}  // namespace pvx::rtf

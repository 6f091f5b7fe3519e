// Short forms for the records the reader writes most.
#pragma once

#include <initializer_list>

#include "pvx/records.h"

namespace word6::reader {

inline void Dec(int code, std::initializer_list<int> values) {
    pvx::CodeBegin(code);
    for (int v : values)
        pvx::ParamDecWord(v);
    pvx::CodeEnd();
}

// Tenth-inch columns of a horizontal twips value.
inline int Columns(int twips) {
    return (twips + 72) / 144;
}
// Sixth-inch lines of a vertical twips value.
inline int Lines(int twips) {
    return (twips + 120) / 240;
}

}  // namespace word6::reader

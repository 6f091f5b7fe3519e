// The placeholder of the picture and object handlers that are not written yet: their records
// are skipped whole.
#pragma once

#include "pvx/records.h"

namespace pvx {

// The whole record is skipped, nested records included; returns 0.
inline int SkipLaterRecord(int, int) {
    return CodeSkip();
}

}  // namespace pvx

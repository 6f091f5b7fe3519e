// State of the field, marked text and data table handlers.
#pragma once

namespace pvx {

struct RtfFieldState {
    bool marked_text = false;  // a "\tc" or "\xe" group is open
    bool data_row = false;     // a data-table row is being written
    bool formula = false;      // a sum field waits for its end
};

}  // namespace pvx

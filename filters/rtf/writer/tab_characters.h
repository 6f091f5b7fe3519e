// Tab characters and the column count they advance.
#pragma once

namespace pvx {

// "\tab ", and the characters since the line start move on to the column of the next stop.
int WriteTab();

}  // namespace pvx

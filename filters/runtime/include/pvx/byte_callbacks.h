// The byte callbacks through which picture and object routines take and give data: a source
// answers the next byte (0-255) or -1 at its end; a sink takes one byte.
#pragma once

#include <functional>

namespace pvx {

using ByteSource = std::function<int()>;
using ByteSink = std::function<void(int)>;

// The run's input and output streams as a source and a sink.
int InByteSource();
void OutByteSink(int byte);

}  // namespace pvx

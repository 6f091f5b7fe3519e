// The RTF reader's intermediate stream turned into a CD file of the core.
#pragma once

#include <string>

namespace vlirtf {

// The bytes of the CD file: the stream's body paragraphs with their character attributes, in
// the core's character set. Whatever the stream holds, the file is well formed.
std::string CdOfStream(const std::string& stream);

}  // namespace vlirtf

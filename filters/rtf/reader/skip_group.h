// Skipping the rest of a group the reader does not convert.
#pragma once

namespace pvx::rtf {

// Reads to the brace that closes the current group and gives that brace back, so that the
// main loop closes the group and restores its state. Escaped characters (\{, \}, \\) are not
// braces, and the raw bytes of \binN are skipped as data. At the end of the input nothing
// is given back.
void SkipGroupContent();

// Skips n raw bytes of \bin data, stopping at the end of the input.
void SkipRawBytes(int n);

}  // namespace pvx::rtf

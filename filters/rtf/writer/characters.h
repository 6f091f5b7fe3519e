// Characters the writer translates into the output character set.
#pragma once

namespace pvx {

// A code page 437 character of 128 or more (a face name's, or an ExtendedCharacter's) in the
// output character set: "\'hh", or its replacement letter or "_" behind "\uN " when the set
// lacks it.
void WriteTextCharOf437(int value);

}  // namespace pvx

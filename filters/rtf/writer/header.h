// The document header: character set, default font, font table, colour table, page size and
// margins.
#pragma once

namespace pvx {

// The 16 colours of the colour table (entry c is "\cf" c + 1): component value of entry i.
int RtfColourComponent(int i, int bit);

int WriteRtfHeader();

}  // namespace pvx

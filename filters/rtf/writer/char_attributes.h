// The character state as RTF writes it.
#pragma once

namespace pvx {

// "\plain " and every attribute, size, font, colour, spacing and language in force again.
int RewriteCharAttributes();

}  // namespace pvx

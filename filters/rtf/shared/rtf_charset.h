// Character mapping between the code pages that RTF names and the intermediate format's 437.
#pragma once

namespace pvx {

// The reader's document character sets (\ansi, \pc, \pca, \mac).
inline constexpr int kRtfCharsetWindows = 0;
inline constexpr int kRtfCharsetPc = 1;
inline constexpr int kRtfCharsetPcMultilingual = 2;
inline constexpr int kRtfCharsetMac = 3;

// The code page of a reader character set: 437, 850, 9999 for the Macintosh, and the
// Windows character set (819) for anything else.
int RtfCharsetCodePage(int charset);

// A document character in code page 437: below 128 unchanged, otherwise translated from the
// character set's code page; a character with no 437 form becomes '_'.
int CharToPc437(int ch, int charset);

// ch of code page from_page in the page a writer selector names (0 the Windows character
// set, 1 437, 2 850, 3 Macintosh); any other selector returns ch unchanged. The result is
// CodePageTranslate's, -1 included.
int ConvertCodePageChar(int from_page, int selector, int ch);

// Whether character c of code page from_page exists in code page to_page, so that
// CodePageTranslate gives the character itself (or a glyph the table counts as it) and not a
// replacement. False for an unknown page or a byte no row holds.
bool CodePageHolds(int from_page, int to_page, int c);

// The code page a writer selector names (0 the Windows character set, 1 437, 2 850, 3
// Macintosh); the Windows character set for any other selector.
int SelectorCodePage(int selector);

// The keyboard's code page, as the runtime reports it.
int RtfKeyboardCodePage();

}  // namespace pvx

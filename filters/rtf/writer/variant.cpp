/*
 * Turns a run's version code into the character set, output level and font map name the writer
 * uses. ReadRtfVariant only parses and returns a value; ApplyRtfVariant feeds it the run's options
 * and copies the result into the shared writer state, so the options must be parsed first.
 */
#include "writer/variant.h"

#include "pvx/options.h"
#include "shared/rtf_charset.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

bool IsLetter(const std::string& code, size_t at, char lower) {
    if (at >= code.size()) return false;
    char c = code[at];
    return c == lower || c == lower - 32;
}

}  // namespace

RtfVariant ReadRtfVariant(const std::string& version_code, int keyboard_code_page) {
    const std::string& code = version_code;
    RtfVariant v;
    // The letter may stand first or behind a level digit, in either case: "pa" and "2PA" both give
    // code page 850.
    if (IsLetter(code, 0, 'p') || IsLetter(code, 1, 'p')) {
        if (IsLetter(code, 1, 'a') || IsLetter(code, 2, 'a')) {
            v.char_set = kRtfPc850;
        } else {
            // 437 and 865 keyboards (and none at all) get code page 437.
            bool pc437 =
                keyboard_code_page == 437 || keyboard_code_page == 865 || keyboard_code_page <= 0;
            v.char_set = pc437 ? kRtfPc437 : kRtfPc850;
        }
    } else if (IsLetter(code, 0, 'm') || IsLetter(code, 1, 'm')) {
        v.char_set = kRtfMac;
    }
    if (!code.empty() && code[0] == '2') v.output_level = 2;
    if (!code.empty() && code[0] == '1') v.output_level = 1;
    v.add_fonts = v.output_level != 0;
    // Whatever follows the 'f' is the name: "2pfmy.dat" gives "my.dat". With nothing after it the
    // name becomes empty, not the default.
    if (IsLetter(code, 1, 'f')) {
        v.font_map_name = code.substr(2);
    } else if (IsLetter(code, 2, 'f')) {
        v.font_map_name = code.substr(3);
    }
    return v;
}

int ApplyRtfVariant() {
    RtfVariant v = ReadRtfVariant(Options().version_code, RtfKeyboardCodePage());
    RtfWriterState& w = Writer();
    w.char_set = v.char_set;
    w.output_level = v.output_level;
    w.add_line_draw = v.add_fonts;
    w.add_symbol = v.add_fonts;
    w.font_map_name = v.font_map_name;
    return 0;
}

}  // namespace pvx

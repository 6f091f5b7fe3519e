// The output variant a run writes, read from the version code of its format ("/V").
#pragma once

#include <string>

namespace pvx {

struct RtfVariant {
    int char_set = 0;  // RtfCharSetKind
    int output_level = 0;
    bool add_fonts = false;  // the line-draw and symbol fonts are added to the font table
    std::string font_map_name = "xxx-rtf.dat";
};

// keyboard_code_page decides the PC variant's code page when the code does not name it.
RtfVariant ReadRtfVariant(const std::string& version_code, int keyboard_code_page);

// Sets the writer's variant fields from the run's version code; returns 0.
int ApplyRtfVariant();

}  // namespace pvx

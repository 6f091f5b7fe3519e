// Font and size changes, keep-together blocks, language and page orientation.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "shared/rtf_keywords.h"
#include "writer/font_table.h"
#include "writer/handlers.h"
#include "writer/rtf_output.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

struct ToggleSize {
    int code;
    int32_t half_points;
};
constexpr ToggleSize kToggleSizes[] = {
    {codes::SizeFineToggle, 14},       {codes::SizeSmallToggle, 20},
    {codes::SizeLargeToggle, 28},      {codes::SizeVeryLargeToggle, 36},
    {codes::SizeExtraLargeToggle, 48},
};

// RTF's own limit on \fs.
constexpr int32_t kMaxHalfPoints = 3276;

}  // namespace

// The parameters must be read in the record's order, so the first two are read only to get past
// them. CodeSkip comes after the last read, as it passes over the rest of the record.
int SelectFont(int, int) {
    RtfWriterState& w = Writer();
    ParamDecRead();
    ParamDecRead();
    int pitch = ParamDecRead();
    int number = ParamDecRead();
    int size = ParamDecRead();
    CodeSkip();
    int32_t half_points = -1;
    if (size != -1) {
        half_points = size / 10;
    } else if (pitch > 0) {
        // Without a size (-1) the pitch gives one in half-points: pitch 10 gives 24, pitch 12
        // gives 20. A size of 240 gives 24 as well.
        half_points = 240 / pitch;
    }
    // A size of nothing is no size: the one in force stays.
    if (half_points >= 1) {
        // The limited value is stored too, so the size in force is the one the RTF carries.
        w.doc.font_size = half_points > kMaxHalfPoints ? kMaxHalfPoints : half_points;
        WriteKeyword(kw::kFs, w.doc.font_size);
    }
    w.font = RtfFontForNumber(number);
    WriteKeyword(kw::kF, w.font);
    return 0;
}

int SizeToggle(int, int code) {
    RtfWriterState& w = Writer();
    CodeSkip();
    // The value -1 means no toggle is in force. The first toggle saves the size and sets its own,
    // and the next one brings the saved size back: 24, then 28 for SizeLargeToggle, then 24.
    if (w.size_toggle_kept == -1) {
        w.size_toggle_kept = w.doc.font_size;
        for (const ToggleSize& t : kToggleSizes) {
            if (t.code == code) w.doc.font_size = t.half_points;
        }
    } else {
        w.doc.font_size = w.size_toggle_kept;
        w.size_toggle_kept = -1;
    }
    WriteKeyword(kw::kFs, w.doc.font_size);
    return 0;
}

int KeepBlockTogether(int, int) {
    WriteWord(kw::kKeep);
    WriteWord(kw::kKeepn);
    return CodeSkip();
}

int SelectLanguage(int parameter, int) {
    RtfWriterState& w = Writer();
    int language = ParamDecRead();
    CodeSkip();
    if (language >= 0) {
        w.language = language;
        WriteKeyword(parameter, language);
    }
    return 0;
}

int SetOrientation(int, int) {
    RtfWriterState& w = Writer();
    int value = ParamDecRead();
    CodeSkip();
    w.landscape = value == 1;
    // Level 0 takes the word for the whole document, other levels the word for the section.
    if (w.landscape) WriteWord(w.output_level == 0 ? kw::kLandscape : kw::kLndscpsxn);
    return 0;
}

}  // namespace pvx

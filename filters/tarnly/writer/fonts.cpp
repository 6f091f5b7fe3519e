/*
 * Keeps the stream's font table and turns font and colour changes into tags that carry both at
 * once. The handlers read their parameters, skip the rest of the record, store the values in
 * w.state and then, in most cases, call WriteFontTag. A change made before the paragraph has text
 * goes into the current fields, a later one into the pending fields, and the tag is built from
 * whichever applies.
 */
#include "writer/fonts.h"

#include <string>

#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/handlers.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kDefaultPoints = 12;

}  // namespace

int FindFont(const TarnlyWriter& w, int32_t number) {
    // font_count is the count the record declared, which may be negative or larger than the number
    // of entries kept, so the loop is bounded by both.
    const int listed = w.font_count < 0 ? 0 : w.font_count;
    for (int i = 0; i < listed && i < static_cast<int>(w.fonts.size()); ++i) {
        if (w.fonts[static_cast<size_t>(i)].number == number) return i;
    }
    return -1;
}

void WriteFontTag(TarnlyWriter& w, bool use_pending, int queue) {
    const FormatState& s = w.state;
    const bool font_pending = s.pending_font_set && !use_pending;
    int32_t number = font_pending ? s.pending_font_number : s.font_number;
    int32_t size = font_pending ? s.pending_font_size : s.font_size;
    // A pending font of the paragraph wins over the remembered one, which replaces only the
    // current font.
    if (!font_pending && w.para.font_restore_pending) {
        // The font given before the body's first text, which its first paragraph takes.
        number = w.para.restore_font_number;
        size = w.para.restore_font_size;
    }
    std::string tag = "<:f";
    if (s.font_given) tag += ShortDecimal(size);
    // A reader takes the one character after the size's comma as a separator, then the face
    // up to the next comma: the blank stands there also when no face follows. Without a font
    // given there is no face: a reader then keeps the style's.
    tag += ", ";
    const int font = s.font_given ? FindFont(w, number) : -1;
    if (font >= 0) tag += TagTextOf(w.fonts[static_cast<size_t>(font)].name, true);
    tag += ',';
    if (s.color_given) {
        const bool color_pending = s.pending_color_set && !use_pending;
        tag += ShortDecimal(color_pending ? s.pending_red : s.red) + ",";
        tag += ShortDecimal(color_pending ? s.pending_green : s.green) + ",";
        tag += ShortDecimal(color_pending ? s.pending_blue : s.blue);
    } else {
        tag += ",,";
    }
    tag += '>';
    QueueText(tag, queue);
}

void ReadFontParams(TarnlyWriter& w, int32_t& size, int32_t& number, int32_t& twips) {
    ParamDec(w);
    ParamDec(w);
    size = ParamDec(w);
    if (size == 0) size = kDefaultPoints;
    number = ParamDec(w);
    const int status = w.handler_status;
    twips = ParamDec(w);
    // A changed status shows that the record has no twips value. It is then worked out from the
    // size, so 10 gives 200, with INT32_MAX as the ceiling, and the old status is put back because
    // the value is optional.
    if (w.handler_status != status) {
        twips = static_cast<int32_t>(int64_t{size} * 20 > INT32_MAX ? INT32_MAX : size * 20);
        w.handler_status = status;
    }
}

void ReadColorParams(TarnlyWriter& w, int32_t& red, int32_t& green, int32_t& blue) {
    ParamDec(w);
    red = ParamDec(w);
    green = ParamDec(w);
    blue = ParamDec(w);
}

int HandleFontTable(TarnlyWriter& w) {
    const int32_t count = ParamDec(w);
    ParamDec(w);
    ParamDec(w);
    w.fonts.clear();
    // The declared count is not relied on alone: a record that ends early ends the loop too.
    for (int32_t i = 0; i < count && !RecordEnded(); ++i) {
        const int number = ParamDecRead();
        std::string name;
        ReadRawTextParam(w, name, kFontNameMax + 1);
        ParamDecRead();
        // Entries numbered -1 or beyond kMaxFonts are still read in full, so that the next entry
        // starts at the right place. -1 is also what a failed lookup returns.
        if (number != -1 && static_cast<int>(w.fonts.size()) < kMaxFonts)
            w.fonts.push_back({number, name});
    }
    CodeSkip();
    w.font_count = count;
    w.handler_status = 0;
    return w.handler_status;
}

int HandleFontChange(TarnlyWriter& w) {
    int32_t size = 0;
    int32_t number = 0;
    int32_t twips = 0;
    ReadFontParams(w, size, number, twips);
    CodeSkip();
    FormatState& s = w.state;
    s.font_given = true;
    if (w.handler_status != 0) return w.handler_status;
    // Before the body's first text the font is only remembered and no tag is written here;
    // WriteFontTag picks it up from w.para later.
    if (!w.body_text_seen && s.paragraph_start) {
        w.para.font_restore_pending = true;
        w.para.restore_font_number = number;
        w.para.restore_font_size = twips;
    } else if (s.text_in_paragraph) {
        s.pending_font_set = true;
        s.pending_font_number = number;
        s.pending_font_size = twips;
        WriteFontTag(w, false, w.text.paragraph);
    } else {
        s.font_number = number;
        s.font_size = twips;
        WriteFontTag(w, false, w.text.paragraph);
    }
    return w.handler_status;
}

int HandleColorOn(TarnlyWriter& w) {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    ReadColorParams(w, red, green, blue);
    CodeSkip();
    FormatState& s = w.state;
    s.color_given = true;
    // Once the paragraph has text, the colour in force at its start is left as it was and the new
    // one is kept beside it.
    if (s.text_in_paragraph) {
        s.pending_color_set = true;
        s.pending_red = red;
        s.pending_green = green;
        s.pending_blue = blue;
    } else {
        s.red = red;
        s.green = green;
        s.blue = blue;
    }
    WriteFontTag(w, false, w.text.paragraph);
    return w.handler_status;
}

int HandleColorOff(TarnlyWriter& w) {
    CodeSkip();
    FormatState& s = w.state;
    s.red = s.green = s.blue = 0;
    s.color_given = false;
    s.pending_color_set = false;
    WriteFontTag(w, true, w.text.paragraph);
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer

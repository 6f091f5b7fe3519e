/*
 * Reads the record behind an escape byte and routes it to the function that deals with it.
 * DispatchCode checks the lead byte and the three code letters, packs them into a code, and then
 * tries the routes in a fixed order: text inside a record, codes repeated by a style, attribute
 * toggles, the handler table, and finally the exception list. The writer's in_text_parameter and
 * in_style_codes flags steer the first two. The mark written for an unhandled code comes back
 * through PutExceptionMarkByte, which finds its queue in a file-level variable.
 */
#include "writer/dispatch.h"

#include <array>

#include "pvx/catalogue.h"
#include "pvx/exception_list.h"
#include "pvx/exit_code.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/attributes.h"
#include "writer/handlers.h"
#include "writer/indents.h"

namespace pvx::tarnly::writer {

namespace {

namespace c = codes;

constexpr char kBrokenRecord[] =
    "the intermediate file has an escape byte that starts no record; it was left out";

// A handler starts with the stream just behind the code's letters, and its return value becomes
// that of DispatchCode.
struct HandlerRow {
    int code;
    Handler handler;
};

// The handler table, in the order of its search. ColumnsBegin stands twice, as it always
// has; the first row wins.
constexpr HandlerRow kHandlers[] = {
    {c::HardReturn, HandleHardReturn},
    {c::SoftReturn, HandleSoftReturn},
    {c::SoftHyphen, HandleSoftReturn},
    {c::LineBreak, HandleLineBreak},
    {c::NamedFormatDefinition, HandleNamedFormatDefinition},
    {c::NamedFormatBegin, HandleNamedFormatBegin},
    {c::NamedFormatEnd, HandleNamedFormatEnd},
    {c::NamedFormatCodesEnd, HandleNamedFormatCodesEnd},
    {c::FootnoteBegin, HandleFootnoteBegin},
    {c::FootnoteEnd, HandleFootnoteEnd},
    {c::HiddenText, HandleHiddenText},
    {c::StrikeoutOn, HandleStrikeoutOn},
    {c::StrikeoutOff, HandleStrikeoutOff},
    {c::Indent, HandleIndent},
    {c::MarginRelease, HandleIndent},
    {c::DoubleIndent, HandleIndent},
    {c::RightIndent, HandleIndent},
    {c::FirstLineIndent, HandleIndent},
    {c::FontTable, HandleFontTable},
    {c::FontChange, HandleFontChange},
    {c::LineSpacing, HandleLineSpacing},
    {c::LineHeight, HandleLineHeight},
    {c::ColorOn, HandleColorOn},
    {c::ColorOff, HandleColorOff},
    {c::TabStopScale, HandleTabStopScale},
    {c::TabStopTable, HandleTabStopTable},
    {c::AdvanceToNextStop, HandleTab},
    {c::DecimalTab, HandleTab},
    {c::UnderlineMode, HandleUnderlineMode},
    {c::FlushRightBegin, HandleFlushRightBegin},
    {c::HeaderFooterEnd, HandleHeaderFooterEnd},
    {c::FooterBegin, HandleHeaderFooterBegin},
    {c::HeaderBegin, HandleHeaderFooterBegin},
    {c::LeftRightMargins, HandleLeftRightMargins},
    {c::BottomMargin, HandleBottomMargin},
    {c::TopMargin, HandleTopMargin},
    {c::PageOrientation, HandlePageOrientation},
    {c::PageWidth, HandlePageWidth},
    {c::PageLength, HandlePageLength},
    {c::HardPageBreak, HandleHardPageBreak},
    {c::DateTime, HandleDateTime},
    {c::CenterBegin, HandleCenterBegin},
    {c::JustifyLeft, HandleJustifyLeft},
    {c::CenterEnd, HandleCenterEnd},
    {c::ColumnDefinition, HandleColumnDefinition},
    {c::ColumnsBegin, HandleColumnsBegin},
    {c::ControlCharacter, HandleControlCharacter},
    {c::ExtendedCharacter, HandleExtendedCharacter},
    {c::CodePageCharacter, HandleCodePageCharacter},
    {c::ColumnBreak, HandleColumnBreak},
    {c::FrameBegin, HandleFrameBegin},
    {c::FrameEnd, HandleFrameEnd},
    {c::TableCell, HandleTableCell},
    {c::TableRow, HandleTableRow},
    {c::ColumnsBegin, HandleColumnsBegin},
    {c::ColumnsEnd, HandleColumnsEnd},
    {c::PictureHeader, HandlePictureHeader},
    {c::PictureData, HandlePictureData},
    {c::EmbeddedObject, HandleEmbeddedObject},
    {c::PictureFile, HandlePictureFile},
    {c::RedlineOn, HandleRedlineOn},
    {c::RedlineOff, HandleRedlineOff},
    {c::DeletedText, HandleDeletedText},
    {c::HardSpace, HandleHardSpace},
    {c::PageNumber, HandlePageNumber},
    {c::MarkedTextBegin, HandleMarkedTextBegin},
    {c::MarkedTextEnd, HandleMarkedTextEnd},
    {c::CrossReference, HandleCrossReference},
    {c::DocumentSummary, HandleDocumentSummary},
    {c::LineNumbering, HandleLineNumbering},
    {c::HardHyphen, HandleHardHyphen},
    {c::GeneratedTextBegin, HandleGeneratedTextBegin},
    {c::GeneratedTextEnd, HandleGeneratedTextEnd},
};
// Adding or removing a handler row means changing this number too, so a row cannot get lost
// unnoticed.
static_assert(std::size(kHandlers) == 73);

// The codes a named style carries for the paragraph's layout (also read by the style
// definitions).
constexpr int kLayoutCodes[] = {
    c::CenterBegin, c::JustifyCenter,    c::FlushRightBegin, c::JustifyFull,  c::JustifyLeft,
    c::Indent,      c::MarginRelease,    c::FirstLineIndent, c::DoubleIndent, c::RightIndent,
    c::LineSpacing, c::TabStopTable,     c::TabStopScale,    c::SpaceBefore,  c::SpaceAfter,
    c::FontChange,  c::LeftRightMargins, c::ColorOn,         c::ColorOff,
};
// Tied to the list above in the same way; a code added there leaves the ordinary route while a
// style's codes are being read.
static_assert(std::size(kLayoutCodes) == 19);

// What a text inside a record may hold: its characters. Other records there are passed over.
bool IsCharacterCode(int code) {
    // DispatchCode asks this while in_text_parameter is set; a code not named here is skipped to
    // its end.
    return code == c::ExtendedCharacter || code == c::CodePageCharacter ||
           code == c::ControlCharacter || code == c::HardHyphen || code == c::HardSpace;
}

bool IsIndentCode(int code) {
    return code == c::Indent || code == c::MarginRelease || code == c::DoubleIndent ||
           code == c::RightIndent || code == c::FirstLineIndent;
}

// Holds a queue only while ExceptionRoute is running. PutExceptionMarkByte gets no writer as an
// argument, so this is how it learns where the mark goes.
int g_mark_queue = kNoQueue;

// A code a style repeats at its start: the layout it gives is the style's, not the text's.
void StyleCode(TarnlyWriter& w, int code) {
    bool on = true;
    // Attribute codes in the layout list, such as JustifyCenter, take the same route as in text.
    const int row = FindAttribute(w, code, on);
    if (row >= 0) {
        ApplyAttributeRow(w, row, on, code);
    } else if (code == c::CenterBegin) {
        // CenterBegin is in no attribute row, so the row that begins with JustifyCenter is looked
        // up and its bit set in the character word. The paragraph's own alignment stays as it was.
        int centre = -1;
        for (int i = 0; i < kAttributeCount; ++i) {
            if (Attributes()[static_cast<size_t>(i)].begin == c::JustifyCenter) centre = i;
        }
        SetAttribute(w, centre, true, w.state.char_attributes);
    } else if (IsIndentCode(code)) {
        // The indent is captured as the style's, in place of the HandleIndent call that the same
        // code gets in text.
        CaptureStyleIndent(w, code);
    } else {
        // The values of the remaining layout codes, font, colour and spacing among them, are
        // passed over unread.
        CodeSkip();
    }
    // The three resets come after the record has been consumed. They leave font and colour marked
    // as not given and the spacing at single, so later text does not take the style's values for
    // its own.
    if (code == c::FontChange) w.state.font_given = false;
    if (code == c::ColorOn) w.state.color_given = false;
    if (code == c::LineSpacing) {
        w.state.line_spacing = kSingleSpacing;
        w.state.line_spacing_twips = kSingleSpacingTwips;
    }
}

void ExceptionRoute(TarnlyWriter& w, char letters[3]) {
    // The queue must be set before the call, because bytes that arrive while it is kNoQueue are
    // dropped; clearing it afterwards stops later bytes from landing in this paragraph.
    g_mark_queue = w.text.paragraph;
    ExceptionListNote(StreamInputHandle(), StreamOutputHandle(), letters);
    g_mark_queue = kNoQueue;
}

}  // namespace

// Answers from the two tables alone, without touching the stream or the writer. FindAttribute
// would not do here, as it can read ahead and change the strike state; so StrikeoutOn is true here
// whether or not a character follows.
bool HandlesCode(int code) {
    for (const Attribute& a : Attributes()) {
        if (a.begin == code || a.end == code) return true;
    }
    for (const HandlerRow& h : kHandlers) {
        if (h.code == code) return true;
    }
    return false;
}

bool IsLayoutCode(int code) {
    for (int layout : kLayoutCodes) {
        if (layout == code) return true;
    }
    return false;
}

int PutExceptionMarkByte(int byte) {
    // Angle brackets start and end tags in the document, so a mark containing them would be read
    // as a tag; "<x>" goes into the queue as "{x}".
    if (byte == '<') byte = '{';
    if (byte == '>') byte = '}';
    // Without a queue the byte is dropped, and the result is 0 either way.
    if (g_mark_queue != kNoQueue) QueuePut(byte, g_mark_queue);
    return 0;
}

int DispatchCode(TarnlyWriter& w) {
    // The caller has already taken the escape byte, so a GS is due next. Another byte gives a
    // warning and the damaged status, while the end of the input ends quietly with 0.
    const int gs = InByte();
    if (gs != kGs) {
        if (gs == -1) return 0;
        Warn(kExitWarningDamaged, kBrokenRecord);
        return kExitWarningDamaged;
    }
    char letters[3] = {};
    for (char& l : letters) {
        const int b = InByte();
        // A record cut off within its letters is dropped without a warning, before any state has
        // changed.
        if (b == -1) return 0;
        l = static_cast<char>(b);
    }
    const auto l0 = static_cast<unsigned char>(letters[0]);
    const auto l1 = static_cast<unsigned char>(letters[1]);
    const auto l2 = static_cast<unsigned char>(letters[2]);
    // The letters are checked before packing, so the tables are searched with valid codes only;
    // the others are noted with their raw letters.
    if (!CodeLettersValid(l0, l1, l2)) {
        ExceptionRoute(w, letters);
        return 0;
    }
    const int code = CodePack(l0, l1, l2);
    w.current_code = code;
    // Handlers that return handler_status without setting it depend on this reset; otherwise they
    // would pass on the status of an earlier record.
    w.handler_status = 0;

    // This test stands before the attribute search, so a BoldOn inside a record's text is skipped
    // and cannot toggle the paragraph around it.
    if (w.in_text_parameter && !IsCharacterCode(code)) {
        CodeSkip();
        return 0;
    }
    // Must also precede the ordinary routes: a LineSpacing repeated by a style would otherwise
    // reach HandleLineSpacing as if the text had asked for it.
    if (w.in_style_codes && IsLayoutCode(code)) {
        StyleCode(w, code);
        return 0;
    }
    bool on = true;
    // StrikeoutOn with a character, and the StrikeoutOff that closes it, give -1 here and so fall
    // through to their rows in the handler table.
    const int row = FindAttribute(w, code, on);
    if (row >= 0) {
        ApplyAttributeRow(w, row, on, code);
        return 0;
    }
    for (const HandlerRow& h : kHandlers) {
        // The search stops at the first matching row, so a later row with the same code has no
        // effect.
        if (h.code == code) return h.handler(w);
    }
    // Reached by valid codes that neither table knows; they leave a mark in the paragraph, and the
    // run goes on with status 0.
    ExceptionRoute(w, letters);
    return 0;
}

}  // namespace pvx::tarnly::writer

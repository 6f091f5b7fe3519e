// The character records, dates, column breaks, underline and strike-out, revision marks and
// the centring records.
#include <string>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/exit_code.h"
#include "pvx/page_unicode.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "shared/tarnly_tables.h"
#include "writer/attributes.h"
#include "writer/frames.h"
#include "writer/handlers.h"
#include "writer/paragraph.h"
#include "writer/params.h"
#include "writer/queue_text.h"
#include "writer/text_chars.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int kDatePictureMax = 30;
constexpr int kDefaultDateLetter = 'b';

// The characters of the document are code page 819, whatever the run's code page.
constexpr int kDocumentCodePage = kCodePageWindows;

constexpr char kLettersReplaced[] =
    "letters the Windows character set of a Tarnly Pro document lacks were written as their "
    "nearest letter";

void WriteStrikeTag(TarnlyWriter& w, char sign) {
    if (w.strike_character == 0) return;
    std::string tag = "<:O";
    tag += sign;
    AppendTagChar(tag, w.strike_character);
    tag += '>';
    QueueText(tag, w.text.paragraph);
}

}  // namespace

int HandleExtendedCharacter(TarnlyWriter& w) {
    for (int c = ParamHexRead(); c != -1; c = ParamHexRead()) {
        WriteCharacter(w, CodePageTranslate(kCodePage437, kDocumentCodePage, c));
        CharacterWritten(w);
    }
    CodeSkip();
    w.handler_status = 0;
    return w.handler_status;
}

int HandleCodePageCharacter(TarnlyWriter& w) {
    const int page = ParamDecRead();
    const int c = ParamHexRead();
    const bool byte = c >= 0 && c <= 255;
    // A letter the document's character set lacks goes out as the 437 form behind the record,
    // most often its base letter: the user is told that letters were changed.
    const bool kept = byte && (page == kDocumentCodePage || (c < 128 && page != kCodePage9997) ||
                               WindowsByteOfUnicode(UnicodeOfPageByte(page, c)) >= 0);
    if (!kept) Warn(kExitWarningPartial, kLettersReplaced);
    int out = c;
    if (page == kDocumentCodePage && byte) {
        SkipToCodeEnd();
        SkipCharFallback();
    } else {
        out = TranslateForeignChar(byte ? c : -1, page, kDocumentCodePage);
    }
    WriteCharacter(w, out);
    CharacterWritten(w);
    return w.handler_status;
}

int HandleControlCharacter(TarnlyWriter& w) {
    const int32_t c = ParamHex(w);
    CodeSkip();
    WriteCharacter(w, c);
    CharacterWritten(w);
    return w.handler_status;
}

int HandleHardHyphen(TarnlyWriter& w) {
    CodeSkip();
    WriteCharacter(w, '-');
    CharacterWritten(w);
    return w.handler_status;
}

int HandleDateTime(TarnlyWriter& w) {
    std::string picture;
    for (int i = 0; i < kDatePictureMax; ++i) {
        const int c = ParamHexRead();
        if (c <= 0) break;
        picture.push_back(static_cast<char>(c));
    }
    CodeSkip();
    std::string tag;
    if (picture == kTimePicture) {
        tag = "<:b>";
    } else {
        int letter = kDefaultDateLetter;
        for (const DateFormat& f : DateFormats()) {
            if (picture == f.picture) {
                letter = f.id;
                break;
            }
        }
        tag = "<:D";
        tag += static_cast<char>(letter);
        tag += '>';
    }
    QueueText(tag, w.text.paragraph);
    w.state.text_in_paragraph = true;
    return w.handler_status;
}

int HandleColumnBreak(TarnlyWriter& w) {
    CodeSkip();
    if (w.no_columns) return w.handler_status;
    if (w.kept_tables > 0) {
        // A table that is not converted: each cell's text is a paragraph of its own.
        w.from_break_path = true;
        ParagraphEnd(w);
        w.from_break_path = false;
        return w.handler_status;
    }
    if (w.fw.table_open && InTable(w)) {
        TableColumnBreak(w);
        return w.handler_status;
    }
    w.para.column_break_pending = true;
    return w.handler_status;
}

int HandleUnderlineMode(TarnlyWriter& w) {
    ParamDec(w);
    w.underline_style = ParamDec(w);
    CodeSkip();
    return w.handler_status;
}

int HandleStrikeoutOn(TarnlyWriter& w) {
    int c = InByte();
    if (c == kEsc) {
        // A character given as a record of its own is not taken: no strike character.
        UnreadByte(c);
        c = 0;
    }
    w.strike_character = c == -1 ? 0 : c;
    if (c != -1) CodeSkip();
    WriteStrikeTag(w, '+');
    return w.handler_status;
}

int HandleStrikeoutOff(TarnlyWriter& w) {
    CodeSkip();
    WriteStrikeTag(w, '-');
    w.strike_character = 0;
    return w.handler_status;
}

int HandleRedlineOn(TarnlyWriter& w) {
    CodeSkip();
    QueueText("<:VS+>", w.text.paragraph);
    w.state.revision_on = true;
    return w.handler_status;
}

int HandleRedlineOff(TarnlyWriter& w) {
    CodeSkip();
    QueueText("<:VE+>", w.text.paragraph);
    w.state.revision_on = false;
    return w.handler_status;
}

int HandleDeletedText(TarnlyWriter& w) {
    // The record's text follows as text; its end closes the deletion (the text loop).
    QueueText("<:VS->", w.text.paragraph);
    w.state.deleted_open = true;
    return w.handler_status;
}

int HandleCenterBegin(TarnlyWriter& w) {
    w.state.char_attributes |= kAlignCentreBit;
    CodeSkip();
    return w.handler_status;
}

int HandleCenterEnd(TarnlyWriter& w) {
    CodeSkip();
    return w.handler_status;
}

int HandleJustifyLeft(TarnlyWriter& w) {
    w.state.char_attributes &= ~kLineAlignmentBits;
    CodeSkip();
    return w.handler_status;
}

}  // namespace pvx::tarnly::writer

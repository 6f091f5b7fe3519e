#include "writer/dispatch.h"

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/characters.h"
#include "writer/fields.h"
#include "writer/fonts.h"
#include "writer/input.h"
#include "writer/paragraphs.h"
#include "writer/pictures.h"
#include "writer/sections.h"
#include "writer/style_sheet.h"
#include "writer/subdocuments.h"
#include "writer/summary.h"
#include "writer/text_driver.h"
#include "writer/writer_state.h"

namespace word6::writer {

namespace c = pvx::codes;

namespace {

constexpr int kTab = 9;
constexpr int kLineBreak = 11;
constexpr int kPageBreak = 12;
constexpr int kParagraphMark = 13;
constexpr int kColumnBreak = 14;
constexpr int kNonBreakingHyphen = 30;
constexpr int kOptionalHyphen = 31;
constexpr int kNonBreakingSpace = 160;
constexpr int32_t kHoldQueue = 256;

}  // namespace

// The 32 paragraph codes, each subject to the section-break rule.
bool IsParagraphCode(int code) {
    switch (code) {
        case c::JustifyCenter:
        case c::JustifyRight:
        case c::TabStopTable:
        case c::ParagraphBorder:
        case c::Shading:
        case c::NamedFormatCodesEnd:
        case c::SpaceAfter:
        case c::SpaceBefore:
        case c::FrameEnd:
        case c::NamedFormatEnd:
        case c::LineHeight:
        case c::RightIndent:
        case c::JustifyFull:
        case c::JustifyLeft:
        case c::TabStopScale:
        case c::Indent:
        case c::ParagraphNumberBegin:
        case c::WidowOrphanOn:
        case c::ParagraphNumberEnd:
        case c::KeepWithNext:
        case c::FrameBegin:
        case c::KeepTogether:
        case c::HyphenationOn:
        case c::HyphenationOff:
        case c::LineSpacing:
        case c::MarginRelease:
        case c::FirstLineIndent:
        case c::FlushRightEnd:
        case c::CenterEnd:
        case c::CenterBegin:
        case c::WidowOrphanOff:
        case c::NamedFormatBegin:
            return true;
        default:
            return false;
    }
}

// The 34 character codes.
bool IsCharacterCode(int code) {
    switch (code) {
        case c::FontChange:
        case c::ItalicOff:
        case c::Language:
        case c::ColorOn:
        case c::ColorOff:
        case c::OutlineOn:
        case c::OutlineOff:
        case c::RedlineOn:
        case c::RedlineOff:
        case c::UnderlineOn:
        case c::UnderlineOff:
        case c::UnderlineMode:
        case c::StrikeoutOn:
        case c::StrikeoutOff:
        case c::ItalicOn:
        case c::ShadowOn:
        case c::ShadowOff:
        case c::LetterSpacingOn:
        case c::LetterSpacingOff:
        case c::SubscriptOff:
        case c::SubscriptOn:
        case c::SmallCapsOn:
        case c::SmallCapsOff:
        case c::SuperscriptOff:
        case c::SuperscriptOn:
        case c::BoldOn:
        case c::BoldOff:
        case c::HiddenAttrOn:
        case c::HiddenAttrOff:
        case c::AllCapsOn:
        case c::AllCapsOff:
        case c::DoubleUnderlineOn:
        case c::DoubleUnderlineOff:
        case c::DeletedText:
            return true;
        default:
            return false;
    }
}

namespace {

// The page layout codes: they change the section only in the main text outside tables.
bool IsPageCode(int code) {
    switch (code) {
        case c::PageLength:
        case c::FooterMargin:
        case c::LeftRightMargins:
        case c::HeaderMargin:
        case c::PageNumberStart:
        case c::BottomMargin:
        case c::TopMargin:
        case c::PageOrientation:
        case c::PageNumberStyle:
        case c::PageWidth:
            return true;
        default:
            return false;
    }
}

// The codes of the dispatcher's own switch, beside the paragraph, character and page codes.
bool IsOtherHandledCode(int code) {
    switch (code) {
        case c::NumberingDefinition:
        case c::ColumnDefinition:
        case c::ColumnsBegin:
        case c::TableRow:
        case c::TableCell:
        case c::TableRowEnd:
        case c::ColumnsEnd:
        case c::ColumnBreak:
        case c::DocumentSummary:
        case c::FontTable:
        case c::HardReturn:
        case c::HardPageBreak:
        case c::LineBreak:
        case c::AdvanceToNextStop:
        case c::DecimalTab:
        case c::CenterTabPrefix:
        case c::FlushRightBegin:
        case c::SoftReturn:
        case c::HardSpace:
        case c::HardHyphen:
        case c::SoftHyphen:
        case c::CodePageCharacter:
        case c::ExtendedCharacter:
        case c::ControlCharacter:
            return true;
        default:
            return false;
    }
}

// Headers, footers, notes and annotations, and the ends of stories.
bool IsStoryCode(int code) {
    switch (code) {
        case c::HeaderBegin:
        case c::FooterBegin:
        case c::HeaderFooterEnd:
        case c::FootnoteBegin:
        case c::FootnoteEnd:
        case c::FootnoteBeginAlt:
        case c::FootnoteEndAlt:
        case c::HiddenText:
            return true;
        default:
            return false;
    }
}

bool IsFieldCode(int code) {
    switch (code) {
        case c::IncludeFile:
        case c::CrossReference:
        case c::DateTime:
        case c::PageCount:
        case c::PageNumber:
        case c::PictureFile:
        case c::TableCalculation:
        case c::GeneratedTextBegin:
        case c::GeneratedTextEnd:
        case c::MarkedTextBegin:
        case c::MarkedTextEnd:
            return true;
        default:
            return false;
    }
}

bool IsPictureCode(int code) {
    return code == c::MacintoshImage || code == c::PictureHeader || code == c::PictureData;
}

bool IsTableFlagDigit(int b) {
    return b == '8' || b == '9' || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
}

}  // namespace

bool FirstParameterStarts(const char* prefix, int length) {
    int ahead[2] = {};
    if (PeekBytes(ahead, length) < length) return false;
    for (int i = 0; i < length; ++i) {
        if (ahead[i] != static_cast<unsigned char>(prefix[i])) return false;
    }
    return true;
}

namespace {

bool InTable() {
    const WriterState& w = W();
    return w.para_written.in_table.value != 0 || w.para_pending.in_table.value != 0;
}

// The attributes a style can switch on and the codes that switch them off.
struct StyleToggle {
    int off_code;
    Prop<uint8_t> CharacterProperties::*flag;
};
constexpr StyleToggle kStyleToggles[] = {
    {c::BoldOff, &CharacterProperties::bold},
    {c::ItalicOff, &CharacterProperties::italic},
    {c::StrikeoutOff, &CharacterProperties::strike},
    {c::OutlineOff, &CharacterProperties::outline},
    {c::ShadowOff, &CharacterProperties::shadow},
    {c::SmallCapsOff, &CharacterProperties::small_caps},
    {c::AllCapsOff, &CharacterProperties::all_caps},
};

// An attribute switched off inside a paragraph whose style switches it on stays off: the
// run says so (its sprm with 0) instead of falling back to the style.
void KeepOffAgainstStyle(int code, CharacterProperties& chp) {
    if (!W().paragraph_style_open) return;
    for (const StyleToggle& t : kStyleToggles) {
        if (t.off_code != code) continue;
        CharacterProperties style;
        if (!StyleCharacterProperties(W().para_pending.style, style)) return;
        if ((style.*t.flag).present != 0 && (style.*t.flag).value != 0) (chp.*t.flag).Set(0);
        return;
    }
}

// A new paragraph style: attributes kept off against the last style fall back to the new one.
// Whether any did.
bool ReleaseOffAgainstStyle(CharacterProperties& chp) {
    bool released = false;
    for (const StyleToggle& t : kStyleToggles) {
        if ((chp.*t.flag).present == 0 || (chp.*t.flag).value != 0) continue;
        (chp.*t.flag).Off();
        released = true;
    }
    return released;
}

int ParagraphCode(int code) {
    WriterState& w = W();
    if (w.section_changed != 0 && w.position != kTextStart && !EndSectionAtLastMark()) {
        // The section ends before the paragraph that this code begins to format.
        PushBackCode(code);
        return kPageBreak;
    }
    w.para_changed |= HandleParagraphCode(code, w.para_pending, w.section_pending, true);
    pvx::CodeSkip();
    if (code == c::NamedFormatEnd) w.paragraph_style_open = false;
    if (code == c::NamedFormatBegin) {
        const int index = w.style_index;
        if (index != kDefaultParagraphFont && !IsCharacterStyle(index)) {
            w.paragraph_style_open = true;
            if (ReleaseOffAgainstStyle(w.char_pending)) w.char_changed = 1;
        }
        // A style that gives a font or a size gives it to the text that follows.
        CharacterProperties style;
        StyleCharacterProperties(w.style_index, style);
        if (style.font.present != 0 || style.size.present != 0) {
            w.char_pending.font.Off();
            w.char_pending.size.present = 0;
            w.char_pending.size.value = 20;
            w.char_changed = 1;
        }
    }
    return -1;
}

// A style definition: its indents are measured without the page's margins.
int StyleDefinition() {
    WriterState& w = W();
    SectionProperties& sep = w.section_pending;
    const Prop<int32_t> left = sep.left_margin;
    const Prop<int32_t> right = sep.right_margin;
    sep.left_margin.value = 0;
    sep.right_margin.value = 0;
    DefineNamedStyle(sep);
    sep.left_margin = left;
    sep.right_margin = right;
    pvx::CodeSkip();
    return -1;
}

// Stories are captured from the main text only; in a story, a story's begin code is passed
// over and its text read on as the story's own, and hidden text is left out.
int StoryCode(int code) {
    WriterState& w = W();
    if (w.subdoc_kind == 0) w.section_changed |= CaptureSubdocument(code);
    pvx::CodeSkip();
    return -1;
}

int SectionCode(int code) {
    WriterState& w = W();
    w.section_changed |= HandleSectionCode(code, w.section_pending);
    pvx::CodeSkip();
    return -1;
}

int ParagraphOrSectionCode(int code, bool paragraph) {
    WriterState& w = W();
    if (paragraph)
        w.para_changed |= HandleParagraphCode(code, w.para_pending, w.section_pending, true);
    else
        w.section_changed |= HandleSectionCode(code, w.section_pending);
    pvx::CodeSkip();
    return -1;
}

int ColumnDefinition() {
    WriterState& w = W();
    int ahead[2] = {};
    const bool table = PeekBytes(ahead, 2) == 2 && IsTableFlagDigit(ahead[1]);
    ParagraphOrSectionCode(c::ColumnDefinition, table);
    if (table) {
        w.table_mode = 1;
        w.current_cell = w.para_pending.cell_count + 2;
    } else {
        w.table_mode = 0;
    }
    return -1;
}

// The value of the first parameter, the rest of the record consumed.
int FirstDecimalThenSkip() {
    int value = pvx::ParamDecRead();
    pvx::CodeSkip();
    return value;
}

int SoftReturn() {
    if (FirstDecimalThenSkip() == 1) return -1;
    const int last = W().last_text;
    int next = -1;
    PeekBytes(&next, 1);
    auto joins = [](int b) { return b == ' ' || b == kNonBreakingHyphen || b == kOptionalHyphen; };
    if (!joins(last) && !joins(next)) PushBackByte(' ');
    return -1;
}

// Reads one whole record (its ESC already read) into the queue; its code, or -1 when the
// input ends inside it.
int HoldRecord(int queue) {
    pvx::QueuePut(pvx::kEsc, queue);
    int head[4] = {};
    for (int& b : head) {
        b = pvx::InByte();
        if (b == -1) return -1;
        pvx::QueuePut(b, queue);
    }
    for (int depth = 1; depth > 0;) {
        const int b = pvx::InByte();
        if (b == -1) return -1;
        pvx::QueuePut(b, queue);
        if (b == pvx::kEsc) ++depth;
        if (b == pvx::kRs) --depth;
    }
    return pvx::CodePack(head[1], head[2], head[3]);
}

// A forced line end is followed by the paragraph end that readers write behind it: that one
// goes, and the formatting group a Word document gives the line end with it. Records before
// it stay; text before it (or none at all) means there is none to take.
int LineBreak() {
    pvx::CodeSkip();
    const int queue = pvx::QueueNew(kHoldQueue);
    if (queue == -1) return kLineBreak;
    for (;;) {
        const int b = pvx::InByte();
        if (b != pvx::kEsc) {
            pvx::UnreadByte(b);
            break;
        }
        const int32_t before = pvx::QueueLength(queue);
        const int code = HoldRecord(queue);
        if (code == c::HardReturn) {
            // Taken out of what is given back.
            while (pvx::QueueLength(queue) > before)
                pvx::QueuePop(queue);
            if (NextIs(c::LineBreakFormatBegin)) SkipToCode(c::LineBreakFormatEnd);
            break;
        }
        if (code == -1) break;
    }
    for (int b = pvx::QueuePop(queue); b != -1; b = pvx::QueuePop(queue))
        pvx::UnreadByte(b);
    pvx::QueueFree(queue);
    return kLineBreak;
}

// A page break right behind a paragraph mark of the main text waits for what follows: the
// next section's codes, which make the mark a section mark, or anything else, before which
// it is written as it stands.
bool HoldsPageBreak() {
    const WriterState& w = W();
    return w.subdoc_kind == 0 && !w.page_break_held && w.last_text == kParagraphMark &&
           w.inside_paragraph == 0 && !InTable();
}

// The codes of a section's set-up, which come between a section mark's page break and the
// text of the next section; they leave a held page break waiting.
bool KeepsPageBreakHeld(int code) {
    if (IsPageCode(code)) return true;
    switch (code) {
        case c::HeaderBegin:
        case c::FooterBegin:
        case c::MarkedTextEnd:
            return true;
        case c::NumberingDefinition:
            return !FirstParameterStarts("1", 1);
        case c::ColumnDefinition: {
            int ahead[2] = {};
            return !(PeekBytes(ahead, 2) == 2 && IsTableFlagDigit(ahead[1]));
        }
        case c::ColumnsBegin:
            return W().table_mode != 1;
        default:
            return false;
    }
}

}  // namespace

bool HandlesCode(int code) {
    return IsParagraphCode(code) || IsCharacterCode(code) || IsPageCode(code) ||
           IsOtherHandledCode(code) || IsStoryCode(code) || IsFieldCode(code) ||
           IsPictureCode(code) || code == c::NamedFormatDefinition;
}

int DispatchIrCode(int code) {
    WriterState& w = W();
    w.code = code;
    if (w.page_break_held && !KeepsPageBreakHeld(code) && !EndSectionAtLastMark())
        WriteHeldPageBreak();
    if (IsParagraphCode(code)) return ParagraphCode(code);
    if (IsCharacterCode(code)) {
        w.char_changed |= HandleCharCode(code, w.char_pending);
        KeepOffAgainstStyle(code, w.char_pending);
        pvx::CodeSkip();
        return -1;
    }
    if (IsPageCode(code)) {
        if (InTable() || w.subdoc_kind != 0) {
            pvx::CodeSkip();
            return -1;
        }
        return SectionCode(code);
    }
    switch (code) {
        case c::NumberingDefinition:
            return ParagraphOrSectionCode(code, FirstParameterStarts("1", 1));
        case c::ColumnDefinition:
            return ColumnDefinition();
        case c::ColumnsBegin:
            return ParagraphOrSectionCode(code, w.table_mode == 1);
        case c::TableRow:
        case c::TableCell:
        case c::TableRowEnd:
        case c::ColumnsEnd:
            return TableStateCode(code);
        case c::ColumnBreak:
            pvx::CodeSkip();
            // In a table the cells are ended by the table codes.
            return w.para_pending.in_table.value != 0 ? -1 : kColumnBreak;
        case c::DocumentSummary:
            HandleDocumentSummary();
            pvx::CodeSkip();
            return -1;
        case c::FontTable:
            HandleFontTable();
            pvx::CodeSkip();
            return -1;
        case c::HardReturn:
            if (FirstDecimalThenSkip() == 1) return -1;  // a spacing return
            w.indents_computed = 0;
            return kParagraphMark;
        case c::HardPageBreak:
            pvx::CodeSkip();
            if (HoldsPageBreak()) {
                w.page_break_held = true;
                return -1;
            }
            return kPageBreak;
        case c::LineBreak:
            return LineBreak();
        case c::AdvanceToNextStop:
        case c::DecimalTab:
            return FirstDecimalThenSkip() == 1 ? -1 : kTab;  // 1: a tab an indent covers
        case c::CenterTabPrefix:
            pvx::CodeSkip();
            pvx::CodeTakeIf(c::AdvanceToNextStop);
            return kTab;
        case c::FlushRightBegin:
            if (FirstParameterStarts("10", 2)) {  // flush right at the margin
                w.para_changed |=
                    HandleParagraphCode(code, w.para_pending, w.section_pending, true);
                pvx::CodeSkip();
                return -1;
            }
            pvx::CodeSkip();
            return kTab;
        case c::SoftReturn:
            return SoftReturn();
        case c::HardSpace:
            pvx::CodeSkip();
            return kNonBreakingSpace;
        case c::HardHyphen:
            pvx::CodeSkip();
            return kNonBreakingHyphen;
        case c::SoftHyphen:
            pvx::CodeSkip();
            return kOptionalHyphen;
        case c::CodePageCharacter:
            return pvx::ReadForeignChar(code, TextCodePage());
        case c::ExtendedCharacter:
            return ExtendedCharacter();
        case c::ControlCharacter:
            return ControlCharacter();
        case c::NamedFormatDefinition:
            return StyleDefinition();
        default:
            break;
    }
    if (IsStoryCode(code)) return StoryCode(code);
    if (IsFieldCode(code)) {
        HandleFieldCode(code);
        pvx::CodeSkip();
        return -1;
    }
    if (IsPictureCode(code)) {
        HandlePictureCode(code);
        pvx::CodeSkip();
        return -1;
    }
    pvx::CodeSkip();  // a code the writer has no use for
    return -1;
}

}  // namespace word6::writer

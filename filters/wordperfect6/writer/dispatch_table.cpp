#include <algorithm>
#include <array>

#include "pvx/catalogue.h"
#include "writer/dispatch.h"
#include "writer/fonts.h"
#include "writer/handlers.h"

namespace pvx::wp6::writer {

namespace {

namespace c = codes;

struct Row {
    int code;
    CodeHandler handler;
};

// Every code the writer acts on, sorted by code once.
constexpr Row kRows[] = {
    {c::HardSpace, HandleLineEnd},
    {c::SoftHyphen, HandleLineEnd},
    {c::HardHyphen, HandleLineEnd},
    {c::SoftHyphenLineEnd, HandleLineEnd},
    {c::SoftHyphenPageEnd, HandleLineEnd},
    {c::HardHyphenLineEnd, HandleLineEnd},
    {c::HardHyphenPageEnd, HandleLineEnd},
    {c::HardPageBreak, HandleLineEnd},
    {c::SoftReturn, HandleLineEnd},
    {c::SoftReturnAlt, HandleLineEnd},
    {c::SoftPageBreak, HandleLineEnd},
    {c::HardReturn, HandleHardReturn},
    {c::CodePageCharacter, HandleCodePageCharacter},
    {c::ExtendedCharacter, HandleExtendedCharacter},
    {c::ControlCharacter, HandleControlCharacter},
    {c::SuperscriptOn, HandleAttributeOn},
    {c::SuperscriptOff, HandleAttributeOff},
    {c::SubscriptOn, HandleAttributeOn},
    {c::SubscriptOff, HandleAttributeOff},
    {c::OutlineOn, HandleAttributeOn},
    {c::OutlineOff, HandleAttributeOff},
    {c::ItalicOn, HandleAttributeOn},
    {c::ItalicOff, HandleAttributeOff},
    {c::ShadowOn, HandleAttributeOn},
    {c::ShadowOff, HandleAttributeOff},
    {c::RedlineOn, HandleAttributeOn},
    {c::RedlineOff, HandleAttributeOff},
    {c::DoubleUnderlineOn, HandleAttributeOn},
    {c::DoubleUnderlineOff, HandleAttributeOff},
    {c::BoldOn, HandleAttributeOn},
    {c::BoldOff, HandleAttributeOff},
    {c::StrikeoutOn, HandleAttributeOn},
    {c::StrikeoutOff, HandleAttributeOff},
    {c::UnderlineOn, HandleAttributeOn},
    {c::UnderlineOff, HandleAttributeOff},
    {c::SmallCapsOn, HandleAttributeOn},
    {c::SmallCapsOff, HandleAttributeOff},
    {c::BlinkOn, HandleAttributeOn},
    {c::BlinkOff, HandleAttributeOff},
    {c::UnderlineMode, HandleUnderlineMode},
    {c::SizeExtraLargeToggle, HandleSizeToggle},
    {c::SizeVeryLargeToggle, HandleSizeToggle},
    {c::SizeLargeToggle, HandleSizeToggle},
    {c::SizeSmallToggle, HandleSizeToggle},
    {c::SizeFineToggle, HandleSizeToggle},
    {c::FontChange, HandleFontChange},
    {c::FontTable, HandleFontTable},
    {c::TabStopTable, HandleTabStopTable},
    {c::TabStopScale, HandleTabStopScale},
    {c::DocumentSummary, HandleDocumentSummary},
    {c::DateTime, HandleDateTime},
    {c::AllCapsOn, HandleAllCaps},
    {c::AllCapsOff, HandleAllCaps},
    {c::SourceFilterId, HandleSourceFilterId},
    {c::FrameBegin, HandleFrameBegin},
    {c::FrameEnd, HandleFrameEnd},
    {c::PictureHeader, HandlePicture},
    {c::PictureData, HandlePicture},
    {c::PictureFile, HandlePictureFile},
    {c::EmbeddedObject, HandleEmbeddedObject},
    // The reader writes these before non-ASCII characters and at column starts; here they
    // carry nothing.
    {c::WpCharacter, HandleConsumed},
    {c::ColumnsBegin, HandleConsumed},
    {c::FooterMargin, HandleConsumed},
};

constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

const std::array<Row, kRowCount>& SortedRows() {
    static const std::array<Row, kRowCount> rows = [] {
        std::array<Row, kRowCount> r{};
        std::copy(std::begin(kRows), std::end(kRows), r.begin());
        std::sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.code < b.code; });
        return r;
    }();
    return rows;
}

}  // namespace

CodeHandler FindHandler(int code) {
    const auto& rows = SortedRows();
    auto it = std::lower_bound(rows.begin(), rows.end(), code,
                               [](const Row& r, int value) { return r.code < value; });
    if (it == rows.end() || it->code != code) return nullptr;
    return it->handler;
}

bool HandlesCode(int code) {
    return FindHandler(code) != nullptr;
}

}  // namespace pvx::wp6::writer

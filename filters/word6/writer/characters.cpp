/*
 * Translates character formatting between the intermediate format and Word 6. HandleCharCode takes
 * one code, reads its parameters from the input in their stored order and records the result in a
 * CharacterProperties, which gathers changes over many codes. EncodeCharacterSprms later turns the
 * properties marked present into a sprm list in the caller's buffer. EncodeDttm stands apart and
 * packs a date and time into four bytes.
 */
#include "writer/characters.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/fonts.h"
#include "writer/sprm_list.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int kFaceNameBuffer = 66;
constexpr int kPlainRaise = 60;  // the raise of a superscript at its usual height
// Word 6 colour indexes of the sixteen palette entries of the intermediate format, less one.
constexpr uint8_t kPaletteColours[16] = {0, 8, 10, 9, 12, 11, 13, 14, 0, 1, 3, 2, 5, 4, 6, 7};
constexpr int kLightGreyLevel = 192;
constexpr int kDefaultLanguage = 1033;
constexpr int kDefaultSpacing = 144;
constexpr int kDefaultSizeHalfPoints = 10;

// The raise a SuperscriptOn or SubscriptOn parameter asks for, in half-points: the parameter
// counts 60 for the usual position and ten more for each half-point beyond it.
int32_t RaiseOf(int r) {
    // A parameter of 60 or less, a missing one (-1) included, means no extra raise. The division
    // drops the remainder: 95 gives 35 / 10 = 3.
    if (r <= kPlainRaise) return 0;
    return (r - kPlainRaise) / 10;
}

// The words-only flag counts only for kind 1. A kind not listed, such as the -1 of a missing
// parameter, falls back to a single underline.
uint8_t UnderlineKind(int words_only, int kind) {
    switch (kind) {
        case 1:
            return words_only == 1 ? kUnderlineWords : kUnderlineSingle;
        case 2:
            return kUnderlineDouble;
        case 4:
            return kUnderlineDotted;
        case 0:
            return kUnderlineHidden;
        default:
            return kUnderlineSingle;
    }
}

// The table holds indexes less one, so 1 is added back: p = 4 gives 12 + 1 = 13. Negative values
// count as 0 and larger ones wrap, so 17 is treated as 1.
uint8_t ColourOf(int p, int red, int green, int blue) {
    if (p < 0) p = 0;
    p %= 16;
    // Entry 15 normally gives 7 + 1 = 8; the RGB values are looked at only here, to tell light
    // grey apart from it.
    if (p == 15 && red == kLightGreyLevel && green == kLightGreyLevel && blue == kLightGreyLevel)
        return kColourLightGrey;
    return static_cast<uint8_t>(1 + kPaletteColours[p]);
}

int FontChange(CharacterProperties& chp) {
    // These four values are not used, but they must be read to bring the input to the size.
    for (int i = 0; i < 4; ++i)
        pvx::ParamDecRead();
    int s = pvx::ParamDecRead();
    char face[kFaceNameBuffer] = {};
    // Keeps up to 65 characters and a NUL; the rest of a longer name is consumed too, so that the
    // family is the next parameter.
    ReadIrText(face, sizeof face);
    int family = pvx::ParamDecRead();
    int charset = pvx::ParamDecRead();
    // Tenths are dropped, so 240 gives 24 and 245 does as well. A size that is missing, zero or
    // negative becomes 10.
    chp.size.Set(s <= 0 ? kDefaultSizeHalfPoints : s / 10);
    chp.font.Set(FontIndex(face[0] != '\0' ? face : kDefaultFace, family, charset));
    return 1;
}

}  // namespace

void ResetCharacterProperties(CharacterProperties& chp) {
    chp = CharacterProperties{};
}

// Returns 1 when the code set or turned off a property in chp, and 0 when chp was left alone.
// Parameters are taken strictly in sequence, so a case that needs a later one has to read those
// before it.
int HandleCharCode(int code, CharacterProperties& chp) {
    switch (code) {
        case c::BoldOn:
            chp.bold.Set(1);
            return 1;
        case c::BoldOff:
            chp.bold.Off();
            return 1;
        case c::ItalicOn:
            chp.italic.Set(1);
            return 1;
        case c::ItalicOff:
            chp.italic.Off();
            return 1;
        case c::OutlineOn:
            chp.outline.Set(1);
            return 1;
        case c::OutlineOff:
            chp.outline.Off();
            return 1;
        case c::ShadowOn:
            chp.shadow.Set(1);
            return 1;
        case c::ShadowOff:
            chp.shadow.Off();
            return 1;
        case c::SmallCapsOn:
            chp.small_caps.Set(1);
            return 1;
        case c::SmallCapsOff:
            chp.small_caps.Off();
            return 1;
        case c::AllCapsOn:
            chp.all_caps.Set(1);
            return 1;
        case c::AllCapsOff:
            chp.all_caps.Off();
            return 1;
        case c::HiddenAttrOn:
            chp.hidden.Set(1);
            return 1;
        case c::HiddenAttrOff:
            chp.hidden.Off();
            return 1;
        case c::RedlineOn:
            chp.revision.Set(1);
            return 1;
        case c::RedlineOff:
            chp.revision.Off();
            return 1;
        case c::StrikeoutOn:
            chp.strike.Set(1);
            return 1;
        case c::StrikeoutOff:
            chp.strike.Off();
            return 1;
        case c::UnderlineOn: {
            int words_only = pvx::ParamDecRead();
            int kind = pvx::ParamDecRead();
            chp.underline.Set(UnderlineKind(words_only, kind));
            return 1;
        }
        // Both kinds of underline share one property, so either off code ends whichever is on, and
        // the latest on code wins.
        case c::UnderlineOff:
        case c::DoubleUnderlineOff:
            chp.underline.Off();
            return 1;
        case c::DoubleUnderlineOn:
            chp.underline.Set(kUnderlineDouble);
            return 1;
        case c::SuperscriptOn:
            chp.position.Set(1);
            chp.raise.Set(RaiseOf(pvx::ParamDecRead()));
            return 1;
        // Subscript uses the same two properties as superscript with the raise negated: 80 gives a
        // position of 2 and a raise of -2. Either off code therefore undoes both.
        case c::SubscriptOn:
            chp.position.Set(2);
            chp.raise.Set(-RaiseOf(pvx::ParamDecRead()));
            return 1;
        case c::SuperscriptOff:
        case c::SubscriptOff:
            chp.position.Off();
            chp.raise.Set(0);
            return 1;
        case c::ColorOn: {
            int p = pvx::ParamDecRead();
            int red = pvx::ParamDecRead();
            int green = pvx::ParamDecRead();
            int blue = pvx::ParamDecRead();
            chp.colour.Set(ColourOf(p, red, green, blue));
            return 1;
        }
        case c::ColorOff:
            chp.colour.Off();
            return 1;
        case c::LetterSpacingOn: {
            int direction = pvx::ParamDecRead();
            int amount = pvx::ParamDecRead();
            // A missing amount reads as negative and becomes 144. Direction 1 keeps the sign and
            // all other directions negate it, so direction 2 with 30 gives -30.
            if (amount < 0) amount = kDefaultSpacing;
            chp.spacing.Set(direction == 1 ? amount : -amount);
            return 1;
        }
        case c::LetterSpacingOff:
            chp.spacing.Off();
            return 1;
        case c::Language: {
            int id = pvx::ParamDecRead();
            // Only a missing or negative id falls back to 1033; 0 is passed on as given.
            chp.language.Set(id < 0 ? kDefaultLanguage : id);
            return 1;
        }
        case c::FontChange:
            return FontChange(chp);
        case c::HiddenText:
        case c::DeletedText:
            // The wrapped text is read on as ordinary text: the skip behind ends at once.
            pvx::UnreadByte(pvx::kRs);
            return 0;
        default:  // UnderlineMode and anything else
            return 0;
    }
}

// Presence decides, not the value: a property present with 0 is still written, while an absent one
// adds nothing. The out buffer must have room for kCharListMax bytes. The result is the size of
// the list built.
int EncodeCharacterSprms(uint8_t* out, const CharacterProperties& chp) {
    SprmList list(out, kCharListMax);
    auto flag = [&](int sprm, const Prop<uint8_t>& p) {
        if (p.present != 0) list.SprmByte(sprm, p.value);
    };
    auto word = [&](int sprm, const Prop<int32_t>& p) {
        if (p.present != 0) list.SprmWord(sprm, p.value);
    };
    flag(85, chp.bold);
    flag(86, chp.italic);
    flag(65, chp.deleted_strike);
    flag(88, chp.outline);
    flag(67, chp.field_vanish);
    flag(90, chp.small_caps);
    flag(91, chp.all_caps);
    flag(92, chp.hidden);
    flag(66, chp.revision);
    // One special character yields one sprm: a symbol wins over a picture, and the plain special
    // flag is written only when neither is present.
    if (chp.special != 0) {
        if (chp.symbol_present != 0 || chp.symbol_present2 != 0) {
            list.Byte(74);  // sprmCSymbol
            // The length byte counts what follows it: two bytes of font and one of character. The
            // picture sprm below likewise announces the 4 bytes of its location.
            list.Byte(3);
            list.Word(chp.symbol_font);
            list.Byte(chp.symbol_char);
        } else if (chp.picture.present != 0) {
            list.Byte(68);  // sprmCPicLocation
            list.Byte(4);
            list.Long(chp.picture.value);
        } else {
            list.SprmByte(117, chp.special);  // sprmCFSpec
        }
    }
    flag(87, chp.strike);
    flag(89, chp.shadow);
    word(93, chp.font);
    word(99, chp.size);
    word(96, chp.spacing);
    flag(104, chp.position);
    flag(98, chp.colour);
    flag(94, chp.underline);
    word(101, chp.raise);
    word(97, chp.language);
    word(80, chp.style);
    return list.Size();
}

// The first word holds the minute in bits 0-5, the hour in 6-10 and the day in 11-15: 14:30 on the
// 5th gives 30 + 896 + 10240 = 11166. The second holds month, year and weekday from bits 0, 4 and
// 13. The masks stop an oversized field from spilling into its neighbour, so a year keeps only its
// low nine bits. The out buffer needs 4 bytes.
int EncodeDttm(uint8_t* out, const DateTimeRecord& when) {
    SprmList list(out, 4);
    list.Word((when.minute & 0x3F) | (when.hour & 0x1F) << 6 | (when.day & 0x1F) << 11);
    list.Word((when.month & 0x0F) | (when.year & 0x1FF) << 4 | (when.weekday & 0x07) << 13);
    return 4;
}

}  // namespace word6::writer

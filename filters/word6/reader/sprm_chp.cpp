// Character modifiers (opcodes 65-124).
#include <algorithm>

#include "le_bytes.h"
#include "modifiers.h"
#include "reader_state.h"

namespace word6::reader {
namespace {

// Applies one character modifier from a byte list to a set of character properties. ApplyChpSprm
// asks ChpLength for the size of the modifier, opcode byte included, checks that it fits and then
// sets the fields its opcode names. It returns that size so that the caller can step to the next
// modifier, or 0 when nothing was consumed. Style-relative opcodes go through Toggle or Majority
// and need the style's properties for their full effect.
int ChpLength(int op, const uint8_t* b, size_t available) {
    switch (op) {
        case 65:
        case 66:
        case 67:
        case 71:
        case 75:
        case 82:
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
        case 90:
        case 91:
        case 92:
        case 94:
        case 98:
        case 100:
        case 102:
        case 104:
        case 117:
        case 118:
        case 119:
            return 2;
        case 69:
        case 72:
        case 77:
        case 79:
        case 80:
        case 93:
        case 96:
        case 97:
        case 99:
        case 101:
        case 107:
        case 109:
        case 110:
        case 111:
        case 112:
        case 121:
        case 122:
        case 123:
        case 124:
            return 3;
        case 73:
        case 95:
        case 105:
        case 106:
        case 115:
        case 116:
            return 4;
        case 70:
        case 74:
            return 5;
        case 68:
            return 6;
        case 83:
            return 1;
        case 120:
            return 14;
        case 103:
        case 108:
            // Without its count byte the length is unknown; this huge value exceeds what is
            // available, so ApplyChpSprm returns 0 and changes nothing.
            if (available < 2) return 1 << 30;
            // The count leaves out the opcode and itself: a count of 5 makes 7 bytes.
            return b[1] + 2;
        default:
            return -1;
    }
}

// Opcodes 85-92: 0 or 1 the value, 128 the style's, 129 the opposite of the style's.
void Toggle(Given<uint8_t>& field, uint8_t operand, const Given<uint8_t>* style) {
    // Without a style, 128 sets 1 and 129 sets 0. Operands from 2 to 127 and above 129 leave the
    // field untouched.
    if (operand <= 1)
        field.Set(operand);
    else if (operand == 128)
        field.Set(style ? style->v : 1);
    else if (operand == 129)
        field.Set(style ? (style->v ? 0 : 1) : 0);
}

template <typename T>
void TakeStyleIfSame(Given<T>& field, const Given<T>& scratch, const Given<T>& style) {
    // The whole field is copied, not only its value, so it also takes over whether the style had
    // it set.
    if (field.v == scratch.v) field = style;
}

void Majority(const uint8_t* b, int length, CharacterProperties& c,
              const CharacterProperties& style) {
    // The scratch set shows what the list in the operand describes. A property the list does not
    // name keeps its starting value there and is compared all the same, the font against 4.
    CharacterProperties scratch;
    InitChp(scratch);
    scratch.ftc.v = 4;
    // The list begins behind the opcode and the count byte, hence the offset and the length less
    // 2.
    ApplyPropertyModifiers(b + 2, static_cast<size_t>(length - 2), nullptr, nullptr, &scratch,
                           &style);
    // A property equal to the list's value goes back to the style's, and a different one stays. If
    // the list gives bold 1 and the style has 0, bold text becomes 0, while text whose bold is
    // already 0 is left alone.
    TakeStyleIfSame(c.fBold, scratch.fBold, style.fBold);
    TakeStyleIfSame(c.fItalic, scratch.fItalic, style.fItalic);
    TakeStyleIfSame(c.fStrike, scratch.fStrike, style.fStrike);
    TakeStyleIfSame(c.fOutline, scratch.fOutline, style.fOutline);
    TakeStyleIfSame(c.fShadow, scratch.fShadow, style.fShadow);
    TakeStyleIfSame(c.fSmallCaps, scratch.fSmallCaps, style.fSmallCaps);
    TakeStyleIfSame(c.fCaps, scratch.fCaps, style.fCaps);
    TakeStyleIfSame(c.ftc, scratch.ftc, style.ftc);
    TakeStyleIfSame(c.hps, scratch.hps, style.hps);
    TakeStyleIfSame(c.hpsPos, scratch.hpsPos, style.hpsPos);
    TakeStyleIfSame(c.kul, scratch.kul, style.kul);
    TakeStyleIfSame(c.dxaSpace, scratch.dxaSpace, style.dxaSpace);
    TakeStyleIfSame(c.ico, scratch.ico, style.ico);
}

}  // namespace

int ApplyChpSprm(const uint8_t* b, size_t available, CharacterProperties& c,
                 const CharacterProperties* style) {
    if (available == 0) return 0;
    int op = b[0];
    // These two opcodes consume nothing and are answered before the length lookup, which would end
    // the run on them.
    if (op == 0 || op == 81) return 0;
    int length = ChpLength(op, b, available);
    // Word6Abort does not return, so the length is not negative from here on and the cast below
    // holds.
    if (length < 0) Word6Abort(9);
    // A modifier cut off by the end of the list is dropped whole, before any operand is read.
    if (static_cast<size_t>(length) > available) return 0;
    const uint8_t* o = b + 1;
    switch (op) {
        case 65:
            c.fRMarkDel.Set(o[0]);
            break;
        case 66:
            c.fRMark.Set(o[0]);
            break;
        case 67:
            c.fFldVanish.Set(o[0]);
            break;
        case 68:
            // The operand starts with a byte that is passed over, so the value lies at b + 2.
            // Setting fSpec marks the character as a special one, as opcode 74 also does.
            c.fcPic.Set(static_cast<int32_t>(U32(b + 2)));
            c.fSpec.Set(1);
            break;
        case 73:
            c.chse.Set(U16(b + 2));
            break;
        case 74:
            c.ftcSym.Set(S16(b + 2));
            c.chSym.Set(b[4]);
            c.fSpec.Set(1);
            break;
        case 75:
            c.fOle2.Set(o[0]);
            break;
        case 80:
            c.istd.Set(U16(o));
            break;
        case 82:
            // These ten fields are cleared to 0 whatever the style says; font and size are not
            // among them.
            for (Given<uint8_t>* f : {&c.fBold, &c.fItalic, &c.fOutline, &c.fStrike, &c.fShadow,
                                      &c.fSmallCaps, &c.fCaps, &c.fVanish, &c.kul, &c.ico})
                f->Set(0);
            break;
        case 83:
            if (style) {
                // The reset to the style replaces every other field, but fSpec says what kind of
                // character this is, not how it looks, so it is carried across. Without a style
                // nothing changes.
                Given<uint8_t> spec = c.fSpec;
                c = *style;
                c.fSpec = spec;
            }
            break;
        case 85:
            Toggle(c.fBold, o[0], style ? &style->fBold : nullptr);
            break;
        case 86:
            Toggle(c.fItalic, o[0], style ? &style->fItalic : nullptr);
            break;
        case 87:
            Toggle(c.fStrike, o[0], style ? &style->fStrike : nullptr);
            break;
        case 88:
            Toggle(c.fOutline, o[0], style ? &style->fOutline : nullptr);
            break;
        case 89:
            Toggle(c.fShadow, o[0], style ? &style->fShadow : nullptr);
            break;
        case 90:
            Toggle(c.fSmallCaps, o[0], style ? &style->fSmallCaps : nullptr);
            break;
        case 91:
            Toggle(c.fCaps, o[0], style ? &style->fCaps : nullptr);
            break;
        case 92:
            Toggle(c.fVanish, o[0], style ? &style->fVanish : nullptr);
            break;
        case 93:
            c.ftc.Set(U16(o));
            break;
        case 94:
            c.kul.Set(o[0]);
            break;
        case 96:
            c.dxaSpace.Set(S16(o));
            break;
        case 97:
            c.lid.Set(U16(o));
            break;
        case 98:
            c.ico.Set(o[0]);
            break;
        case 99:
            c.hps.Set(U16(o));
            break;
        case 101:
            c.hpsPos.Set(S16(o));
            break;
        case 103:
        case 108:
            // Without a style there is nothing to fall back to, so the list is skipped, though its
            // full length is still returned.
            if (style) Majority(b, length, c, *style);
            break;
        case 104:
            c.iss.Set(o[0]);
            break;
        case 105:
            // The size is the same kind of value as in opcode 99, but one byte further on, behind
            // a byte that is passed over.
            c.hps.Set(U16(b + 2));
            break;
        case 106:
            // The operand is a signed change to the current size, held to at least 8: 20 with -14
            // would be 6 and becomes 8.
            c.hps.Set(std::clamp(c.hps.v + S16(b + 2), 8, 32766));
            break;
        case 109:
            // The operand is a percentage and the result is rounded down: 25 at 110 gives 2750 /
            // 100 = 27. The product is unsigned because a signed one could overflow.
            c.hps.Set(static_cast<int32_t>(static_cast<uint32_t>(c.hps.v) * U16(o) / 100));
            break;
        case 117:
            c.fSpec.Set(o[0]);
            break;
        case 118:
            c.fObj.Set(o[0]);
            break;
        // Opcodes with a known length but no case, such as 69 and 110, land here; their length is
        // still returned, so the modifiers behind them stay readable.
        default:
            break;  // ignored
    }
    return length;
}

}  // namespace word6::reader

// Section modifiers (opcodes 131-181).
#include <algorithm>
#include <iterator>

#include "le_bytes.h"
#include "modifiers.h"
#include "reader_state.h"

namespace word6::reader {
namespace {

// Applies one section modifier at a time to a SectionProperties. ApplySepSprm takes the opcode's
// length from SepLength, works it out itself for the column list, checks it against the bytes
// available, and then stores the operand or passes it to the outline reader. The column list
// depends on the column count already held in the section, so the modifier that sets the count has
// to come before it. The result is the number of bytes consumed, or 0 when nothing was applied.
void TakeOutline(const uint8_t* d, SectionProperties& s) {
    for (int i = 0; i < kNumberingLevels; ++i) {
        // Each level takes 16 bytes, of which bytes 4 and 5 are not read.
        const uint8_t* l = d + 16 * i;
        NumberingLevel& level = s.outline[i];
        level.nfc = l[0];
        level.text_before = l[1];
        level.text_after = l[2];
        level.jc = l[3] & 3;
        level.previous = (l[3] >> 2) & 1;
        level.ftc = S16(l + 6);
        level.hps = U16(l + 8);
        level.start_at = U16(l + 10);
        level.indent = S16(l + 12);
        level.space = U16(l + 14);
    }
    // The caller passes b + 2, so this copy ends at 2 + 148 + 64 = 214, the fixed length given for
    // opcode 133. No terminator is added.
    std::copy(d + 148, d + 148 + 64, s.outline_text);
    s.outline_set = 1;
}

// The fixed length of an opcode, 0 for one with a length of its own, -1 for one that ends
// the run.
int SepLength(int op) {
    // Lengths include the opcode byte, so 2 stands for a single operand byte and 3 for a word.
    switch (op) {
        case 131:
        case 132:
        case 138:
        case 139:
        case 142:
        case 143:
        case 146:
        case 147:
        case 150:
        case 151:
        case 152:
        case 153:
        case 158:
        case 159:
        case 162:
            return 2;
        case 137:
            return 4;
        case 140:
        case 141:
        case 144:
        case 145:
        case 148:
        case 149:
        case 154:
        case 155:
        case 156:
        case 157:
        case 160:
        case 161:
        case 164:
        case 165:
        case 166:
        case 167:
        case 168:
        case 169:
        case 170:
        case 171:
        case 179:
        case 181:
            return 3;
        case 133:
            return 214;
        case 136:
            return 0;
        default:
            return -1;
    }
}

}  // namespace

int ApplySepSprm(const uint8_t* b, size_t available, SectionProperties& s) {
    if (available == 0) return 0;
    int op = b[0];
    if (op == 0) return 0;
    int length = SepLength(op);
    if (length < 0) Word6Abort(9);
    if (op == 136) {
        // Widths and spaces of the columns: a negative column count leaves the length unknown,
        // so the group ends here.
        if (s.ccolM1.v < 0 || s.ccolM1.v > 0x3FFFFFF) return 0;
        // Two leading bytes and 4 * ccolM1 + 1 words: a ccolM1 of 1 gives 12 bytes holding five
        // words. The upper bound tested above keeps the product within an int.
        length = 8 * s.ccolM1.v + 4;
    }
    // Also stops a length of -1, which turns into a huge value as size_t.
    if (static_cast<size_t>(length) > available) return 0;
    const uint8_t* o = b + 1;
    switch (op) {
        case 133:
            TakeOutline(b + 2, s);
            break;
        case 136: {
            // Cleared first so that values from an earlier, longer list do not remain behind a
            // shorter one.
            std::fill(std::begin(s.column_values), std::end(s.column_values), 0);
            // Values beyond the array are left out, but the returned length still covers the whole
            // list.
            int values = std::min(4 * s.ccolM1.v + 1, kMaxColumnValues);
            for (int i = 0; i < values && 2 + 2 * i + 1 < length; ++i)
                s.column_values[i] = U16(b + 2 + 2 * i);
            s.column_values_set = 1;
            break;
        }
        case 138:
            s.fEvenlySpaced.Set(o[0]);
            break;
        case 142:
            s.bkc.Set(o[0]);
            break;
        case 143:
            s.fTitlePage.Set(o[0]);
            break;
        // Read as signed, so a negative count can be stored; a later opcode 136 then returns 0.
        case 144:
            s.ccolM1.Set(S16(o));
            break;
        case 145:
            s.dxaColumns.Set(U16(o));
            break;
        case 147:
            s.nfcPgn.Set(o[0]);
            break;
        case 150:
            s.fPgnRestart.Set(o[0]);
            break;
        case 153:
            s.grpfIhdt.Set(o[0]);
            break;
        case 156:
            s.dyaHdrTop.Set(U16(o));
            break;
        case 157:
            s.dyaHdrBottom.Set(U16(o));
            break;
        case 158:
            s.fLBetween.Set(o[0]);
            break;
        case 161:
            s.pgnStart.Set(U16(o));
            break;
        case 162:
            s.dmOrientPage.Set(o[0]);
            break;
        case 164:
            s.xaPage.Set(U16(o));
            break;
        case 165:
            s.yaPage.Set(U16(o));
            break;
        case 166:
            s.dxaLeft.Set(U16(o));
            break;
        case 167:
            s.dxaRight.Set(U16(o));
            break;
        // Opcodes 168 and 169 keep the sign of their operand, unlike the left and right values,
        // which are read as unsigned.
        case 168:
            s.dyaTop.Set(S16(o));
            break;
        case 169:
            s.dyaBottom.Set(S16(o));
            break;
        // The other opcodes listed in SepLength change nothing, but their length is returned so
        // that the caller can go on behind them.
        default:
            break;  // ignored
    }
    return length;
}

}  // namespace word6::reader

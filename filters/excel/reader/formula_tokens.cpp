#include "reader/formula_tokens.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/excel_run.h"
#include "reader/formula_store.h"
#include "reader/formula_tables.h"
#include "reader/record_input.h"

namespace pvx::excel {
namespace {

constexpr int kTokenBufferBytes = 1024;
constexpr int kFormulaFields = 8;  // option flags, 4 reserved bytes, the token length
constexpr int kSharedFlag = 0x08;
constexpr int kEndEntryBytes = 4;
constexpr int kNameExpansions = 16;
constexpr uint8_t kFill = '?';

constexpr char kUnknownToken[] =
    "formulas holding tokens the conversion does not know were cut at them";
constexpr char kStreamFull[] =
    "formulas too long for the 1024 bytes of a cell's formula stream were cut";
constexpr char kRecordTooLong[] =
    "formula records longer than the 1024-byte token buffer were read up to its end";
constexpr char kNameLoop[] =
    "defined names expanded more than 16 times in one formula (a name that refers to "
    "itself) were not expanded further";
constexpr char kNameTooLong[] =
    "defined names too long to expand within the 1024-byte token buffer were not expanded";
constexpr char kDefinitionMissing[] =
    "shared or array formulas whose definition is missing went out without their formula";
constexpr char kTooLong[] =
    "formulas longer than the 1016 bytes of tokens a cell can carry went out without their "
    "formula";

enum Token : int {
    kExp = 0x01,
    kTable = 0x02,
    kUnaryPlus = 0x12,
    kUnaryMinus = 0x13,
    kParenthesis = 0x15,
    kMissing = 0x16,
    kText = 0x17,
    kAttribute = 0x19,
    kBoolean = 0x1D,
    kInteger = 0x1E,
    kNumber = 0x1F,
};

enum class Kind {
    Constant,
    Text,
    Array,
    DataTable,
    Attribute,
    Cell,
    Area,
    Parenthesis,
    Name,
    Tabled
};

// What a token is. Beside the reference classes of the table, 0x64 (a cell reference of
// the array class) and 0x4D (a relative area of the value class) are references too: the
// table gives them reference codes.
Kind KindOf(int token) {
    switch (token) {
        case kInteger:
        case kNumber:
        case kMissing:
        case kBoolean:
            return Kind::Constant;
        case kText:
            return Kind::Text;
        case kExp:
            return Kind::Array;
        case kTable:
            return Kind::DataTable;
        case kAttribute:
            return Kind::Attribute;
        case 0x24:
        case 0x44:
        case 0x64:
        case 0x4C:
        case 0x3A:
            return Kind::Cell;
        case 0x25:
        case 0x45:
        case 0x65:
        case 0x4D:
        case 0x3B:
            return Kind::Area;
        case kParenthesis:
            return Kind::Parenthesis;
        case 0x23:
        case 0x43:
        case 0x63:
            return Kind::Name;
        default:
            return Kind::Tabled;
    }
}

// The data bytes behind a BIFF5 token that has no entry of its own, or -1 for a token that
// BIFF5 does not have.
int DataSize(int token) {
    if (token >= 0x03 && token <= 0x16) return 0;  // operators, parentheses, missing argument
    switch (token) {
        case 0x1C:  // error
        case kBoolean:
            return 1;
        case kInteger:
            return 2;
        case kNumber:
            return 8;
        default:
            break;
    }
    if (token < 0x20 || token >= 0x80) return -1;
    switch (token & 0x1F) {
        case 0x00:  // array constant: its values follow the tokens
            return 7;
        case 0x01:  // function
        case 0x09:  // memory function
        case 0x0E:  // memory area, relative
        case 0x0F:  // memory area without memory, relative
        case 0x18:  // function of a command-equivalent
            return 2;
        case 0x02:  // function with an argument count
            return 3;
        case 0x03:  // name
            return 14;
        case 0x04:  // cell reference
        case 0x0A:  // deleted cell reference
        case 0x0C:  // relative cell reference
            return 3;
        case 0x05:  // area
        case 0x06:  // memory area
        case 0x07:  // memory area with an error
        case 0x08:  // memory area without memory
        case 0x0B:  // deleted area
        case 0x0D:  // relative area
            return 6;
        case 0x19:  // external name
            return 24;
        case 0x1A:  // reference to another sheet
        case 0x1C:  // deleted reference to another sheet
            return 17;
        case 0x1B:  // area of other sheets
        case 0x1D:  // deleted area of other sheets
            return 20;
        default:
            return -1;
    }
}

bool RelativeToken(int token) {
    return token == 0x4C || token == 0x4D;
}

struct Corner {
    int flags = 0;
    int row = 0;
    int column = 0;
};

class TokenWalk {
  public:
    TokenWalk(ExcelRun& r, int row, int column, uint8_t* out)
        : r_(r), row_(row), column_(column), out_(out) {}

    // The tokens to walk; what passes the buffer's end is kept to its end.
    void Load(std::string_view tokens) {
        buffer_.fill(kFill);
        const size_t kept = std::min<size_t>(tokens.size(), kTokenBufferBytes);
        if (kept > 0) std::memcpy(buffer_.data(), tokens.data(), kept);
        base_ = p_ = 0;
        length_ = static_cast<int>(kept);
    }

    int32_t Run() {
        while (!stopped_ && p_ - base_ < length_)
            Step();
        std::memset(out_ + n_, 0, kEndEntryBytes);
        return n_ + kEndEntryBytes;
    }

  private:
    int U8() {
        const int at = p_++;
        return at >= 0 && at < kTokenBufferBytes ? buffer_[static_cast<size_t>(at)] : kFill;
    }
    int U16() {
        const int low = U8();
        return low | U8() << 8;
    }
    void Skip(int count) { p_ += count; }

    void Stop(const char* reason) {
        Warn(kExitWarningPartial, reason);
        stopped_ = true;
    }

    // One entry; none that would leave no room for the end entry.
    void Entry(int code, const uint8_t* payload, int length) {
        if (n_ + 4 + length + kEndEntryBytes > kFormulaStreamBytes) {
            Stop(kStreamFull);
            return;
        }
        uint8_t* e = out_ + n_;
        e[0] = static_cast<uint8_t>(code & 0xFF);
        e[1] = static_cast<uint8_t>(code >> 8 & 0xFF);
        e[2] = static_cast<uint8_t>(length & 0xFF);
        e[3] = static_cast<uint8_t>(length >> 8 & 0xFF);
        if (length > 0) std::memcpy(e + 4, payload, static_cast<size_t>(length));
        n_ += 4 + length;
    }
    void CountEntry(int code, int count) {
        const uint8_t payload[2] = {static_cast<uint8_t>(count), 0};
        Entry(code, payload, 2);
    }
    // An entry whose payload is the next length bytes of the tokens.
    void CopiedEntry(int code, int length) {
        uint8_t payload[8];
        for (int i = 0; i < length; ++i)
            payload[i] = static_cast<uint8_t>(U8());
        Entry(code, payload, length);
    }

    void Step() {
        const int token = U8();
        switch (KindOf(token)) {
            case Kind::Constant:
                Constant(token);
                break;
            case Kind::Text:
                Text();
                break;
            case Kind::Array:
                ArrayFormula();
                break;
            case Kind::DataTable:
                TakeFollowingDefinition(r_, kTableRecord);
                stopped_ = true;
                break;
            case Kind::Attribute:
                Attribute();
                break;
            case Kind::Cell:
                CellReference(token);
                break;
            case Kind::Area:
                AreaReference(token);
                break;
            case Kind::Parenthesis:
                break;
            case Kind::Name:
                Name();
                break;
            case Kind::Tabled:
                Tabled(token);
                break;
        }
    }

    void Constant(int token) {
        const int code = TokenRow(token).code;
        switch (token) {
            case kMissing:
                Entry(code, nullptr, 0);
                break;
            case kBoolean:
                CopiedEntry(code, 1);
                break;
            case kInteger:
                CopiedEntry(code, 2);
                break;
            default:
                CopiedEntry(code, 8);
                break;
        }
    }

    void Text() {
        const int n = U8();
        uint8_t payload[256];
        for (int i = 0; i < n; ++i)
            payload[i] = static_cast<uint8_t>(U8());
        payload[n] = 0;
        Entry(kEntryText, payload, n + 1);
    }

    // The cells of an array formula point at its first cell, behind whose FORMULA record
    // the ARRAY record follows; the walk goes on over the array's tokens.
    void ArrayFormula() {
        const int row = U16();
        const int column = U16() & 0xFF;
        // A definition's own tokens point at no further definition: one that did (a damaged
        // ARRAY record pointing at itself) would be walked for ever.
        if (definition_taken_) {
            Stop(kUnknownToken);
            return;
        }
        definition_taken_ = true;
        TakeFollowingDefinition(r_, kArrayFormulaRecord);
        const FormulaDefinition* d = FindDefinition(r_, false, row, column, row_, column_);
        if (d == nullptr) {
            Stop(kDefinitionMissing);
            return;
        }
        Load({reinterpret_cast<const char*>(d->tokens.data()), d->tokens.size()});
    }

    void Attribute() {
        const int flags = U8();
        const int data = U16();
        if ((flags & 0x02) != 0) {
            CountEntry(kEntryIf, 1);
        } else if ((flags & 0x04) != 0) {
            CountEntry(kEntryChoose, 1);
            Skip(2 * (data + 1));  // the jump table of the choices
        } else if ((flags & 0x10) != 0) {
            CountEntry(kEntrySum, 1);
        }
    }

    // A corner's row field (the relative flags in bits 15 and 14) and column byte. Relative
    // references become offsets from the formula's cell; the relative tokens hold offsets
    // already (a row of 14 bits and a column of 8, each signed).
    Corner Decode(int field, int column, bool offsets) const {
        Corner c;
        const bool row_relative = (field & 0x8000) != 0;
        const bool column_relative = (field & 0x4000) != 0;
        c.flags = (row_relative ? 2 : 0) | (column_relative ? 1 : 0);
        c.row = field & 0x3FFF;
        c.column = column & 0xFF;
        if (offsets) {
            if (row_relative && c.row >= 0x2000) c.row -= 0x4000;
            if (column_relative && c.column >= 0x80) c.column -= 0x100;
        } else {
            if (row_relative) c.row -= row_;
            if (column_relative) c.column -= column_;
        }
        return c;
    }

    static void Put16(uint8_t* at, int value) {
        at[0] = static_cast<uint8_t>(value & 0xFF);
        at[1] = static_cast<uint8_t>(value >> 8 & 0xFF);
    }

    static void PutCorner(uint8_t* at, const Corner& c, int sheet) {
        at[0] = static_cast<uint8_t>(c.flags);
        at[1] = 0;
        Put16(at + 2, c.row);
        Put16(at + 4, c.column);
        Put16(at + 6, sheet);
    }

    // The sheet numbers of a reference to other sheets (negative ones, deleted sheets among
    // them, as 0), behind the reference's 10 bytes of its external sheet.
    int SheetNumber() {
        const int sheet = static_cast<int16_t>(U16());
        return std::max(sheet, 0);
    }

    void CellReference(int token) {
        int sheet = 0;
        if (token == 0x3A) {
            Skip(10);
            sheet = SheetNumber();
            Skip(2);
        }
        const int field = U16();
        const int column = U8();
        uint8_t payload[8];
        PutCorner(payload, Decode(field, column, RelativeToken(token)), sheet);
        Entry(kEntryCell, payload, 8);
    }

    void AreaReference(int token) {
        int first_sheet = 0;
        int last_sheet = 0;
        if (token == 0x3B) {
            Skip(10);
            first_sheet = SheetNumber();
            last_sheet = SheetNumber();
        }
        const int first = U16();
        const int last = U16();
        const int first_column = U8();
        const int last_column = U8();
        const bool offsets = RelativeToken(token);
        uint8_t payload[16];
        PutCorner(payload, Decode(first, first_column, offsets), first_sheet);
        PutCorner(payload + 8, Decode(last, last_column, offsets), last_sheet);
        Entry(kEntryArea, payload, 16);
    }

    // A defined name: its entry, then its own tokens in place of the name, before the rest
    // of the formula's.
    void Name() {
        const int index = U16();
        Skip(12);
        if (index < 1 || index > static_cast<int>(r_.names.size())) return;
        const DefinedName& name = r_.names[static_cast<size_t>(index - 1)];
        const size_t kept = std::min<size_t>(name.name.size(), 255);
        uint8_t payload[256];
        std::memcpy(payload, name.name.data(), kept);
        payload[kept] = 0;
        Entry(kEntryName, payload, static_cast<int>(kept) + 1);
        if (stopped_ || name.tokens.empty()) return;
        if (expansions_ >= kNameExpansions) {
            Warn(kExitWarningPartial, kNameLoop);
            return;
        }
        const int rest = std::max(base_ + length_ - p_, 0);
        const int own = static_cast<int>(name.tokens.size());
        if (own + rest > kTokenBufferBytes) {
            Warn(kExitWarningPartial, kNameTooLong);
            return;
        }
        ++expansions_;
        std::array<uint8_t, kTokenBufferBytes> rebuilt;
        rebuilt.fill(kFill);
        std::memcpy(rebuilt.data(), name.tokens.data(), static_cast<size_t>(own));
        for (int i = 0; i < rest; ++i)
            rebuilt[static_cast<size_t>(own + i)] = static_cast<uint8_t>(U8());
        buffer_ = rebuilt;
        base_ = p_ = 0;
        length_ = own + rest;
    }

    // Operators and functions by the token table; tokens it does not support write nothing.
    void Tabled(int token) {
        const int32_t code = TokenRow(token).code;
        if (code == kCodeUnsupported) {
            const int size = DataSize(token);
            if (size < 0) {
                Stop(kUnknownToken);
                return;
            }
            Skip(size);
            return;
        }
        if (code == kCodeFixedFunction) {
            CountEntry(FunctionCode(U16()), 2);
            return;
        }
        if (code == kCodeVariableFunction) {
            const int count = U8();
            CountEntry(FunctionCode(U16()), count);
            return;
        }
        CountEntry(code, token == kUnaryPlus || token == kUnaryMinus ? 1 : 2);
    }

    ExcelRun& r_;
    const int row_;
    const int column_;
    uint8_t* out_;
    int n_ = 0;
    std::array<uint8_t, kTokenBufferBytes> buffer_{};
    int base_ = 0;
    int p_ = 0;
    int length_ = 0;
    int expansions_ = 0;
    bool definition_taken_ = false;  // the walk went on over an array formula's tokens
    bool stopped_ = false;
};

}  // namespace

int32_t ConvertTokenString(ExcelRun& r, std::string_view tokens, int row, int column,
                           uint8_t* out) {
    TokenWalk walk(r, row, column, out);
    if (tokens.size() > static_cast<size_t>(kTokenBufferBytes))
        Warn(kExitWarningPartial, kRecordTooLong);
    walk.Load(tokens);
    return walk.Run();
}

int32_t ConvertFormulaTokens(ExcelRun& r, RecordCursor& in, int row, int column) {
    std::string_view rest = in.Bytes(in.Remaining());
    if (rest.size() > static_cast<size_t>(kTokenBufferBytes)) {
        Warn(kExitWarningPartial, kRecordTooLong);
        rest = rest.substr(0, kTokenBufferBytes);
    }
    auto at = [&](size_t i) { return i < rest.size() ? static_cast<uint8_t>(rest[i]) : kFill; };
    const int flags = at(0) | at(1) << 8;
    const int length = at(6) | at(7) << 8;
    const std::string_view tokens = rest.substr(std::min<size_t>(kFormulaFields, rest.size()));
    if ((flags & kSharedFlag) != 0 && at(kFormulaFields) == kExp) {
        // A cell of a shared formula: the tokens are the definition's, kept from the SHRFMLA
        // record behind the formula's first cell.
        const int master_row = at(9) | at(10) << 8;
        const int master_column = at(11);
        TakeFollowingDefinition(r, kSharedFormulaRecord);
        const FormulaDefinition* d =
            FindDefinition(r, true, master_row, master_column, row, column);
        if (d == nullptr) {
            Warn(kExitWarningPartial, kDefinitionMissing);
            return 0;
        }
        return ConvertTokenString(
            r, {reinterpret_cast<const char*>(d->tokens.data()), d->tokens.size()}, row, column,
            r.formula_stream);
    }
    if (length > kFormulaTokensMost) {
        Warn(kExitWarningPartial, kTooLong);
        return 0;
    }
    // The tokens as the record gives them; bytes that it does not hold read as "?".
    std::string padded(static_cast<size_t>(length), static_cast<char>(kFill));
    std::memcpy(padded.data(), tokens.data(), std::min<size_t>(tokens.size(), padded.size()));
    return ConvertTokenString(r, padded, row, column, r.formula_stream);
}

}  // namespace pvx::excel

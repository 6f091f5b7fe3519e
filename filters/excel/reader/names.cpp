#include "reader/names.h"

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/record_input.h"

namespace pvx::excel {
namespace {

constexpr int kShortestName = 6;
constexpr char kTooManyNames[] =
    "defined names beyond the 99 a workbook can hold here were left out";

}  // namespace

void ReadName(ExcelRun& r) {
    if (static_cast<int>(r.record.bytes.size()) < kShortestName) return;
    // Names select ranges at BIFF2-4; a BIFF5 workbook's formulas refer to them.
    if (r.biff_level != kBiff5) return;
    if (!r.names_cleared) {
        r.names.clear();
        r.names_cleared = true;
    }
    if (static_cast<int>(r.names.size()) >= kNameEntries) {
        Warn(kExitWarningPartial, kTooManyNames);
        return;
    }
    RecordCursor in(r.record);
    in.Skip(3);
    const int name_length = in.U8();
    const int formula_length = in.U16();
    in.Skip(8);
    DefinedName name;
    name.name = std::string(in.Bytes(name_length));
    std::string_view tokens = in.Bytes(formula_length);
    name.tokens.assign(tokens.begin(), tokens.end());
    r.names.push_back(std::move(name));
}

}  // namespace pvx::excel

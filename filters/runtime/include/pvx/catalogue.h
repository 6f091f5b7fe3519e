// The intermediate code catalogue: for each record code its value, role name, parameters and
// the filters that write and read it, and the codes a "to" filter skips without a report.
//
// Format sides name codes through the constants: CodeBare(codes::HardReturn),
// CodeIs(codes::CodePageCharacter). Each constant is CodePack of the code's three characters.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "pvx/catalogue_table.h"
#include "pvx/records.h"

namespace pvx {

namespace codes {
#define PVX_CODE_CONSTANT(name, letters, ...) inline constexpr int name = CodePack(letters);
PVX_CATALOGUE(PVX_CODE_CONSTANT)
PVX_QUIET_CODES(PVX_CODE_CONSTANT)
#undef PVX_CODE_CONSTANT
}  // namespace codes

// The readers that write a code.
enum : uint8_t {
    kFromWord6 = 1,
    kFromRtf = 2,
    kFromWordPerfect = 4,
    kFromTarnly = 8,
    kFromExcel = 16,
    kFromShared = 32,  // the runtime's writers that every reader calls
};
// The writers that act on a code.
enum : uint8_t {
    kToRtf = 1,
    kToWord6 = 2,
    kToWordPerfect = 4,
    kToTarnly = 8,
};

struct CodeInfo {
    int value;
    const char* letters;    // the three code characters
    const char* name;       // the role name
    const char* signature;  // the parameters (grammar in catalogue_table.h)
    uint8_t from;           // kFrom... bits
    uint8_t to;             // kTo... bits
};

// The 206 codes in catalogue order.
std::span<const CodeInfo> Catalogue();
// The catalogue row of a value, or null.
const CodeInfo* FindCode(int value);
// The role name of a catalogue code or of a code of the ignore set; null for any other value.
const char* CodeName(int value);
// Whether a value belongs to the codes that only the ignore set knows.
bool IsQuietCode(int value);

// The exception list's ignore set, in the list's order (45 entries, one value twice).
std::span<const int> ExceptionIgnoreCodes();
bool IsIgnoredCode(int value);

}  // namespace pvx

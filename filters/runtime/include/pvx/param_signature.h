// Parameter signatures of the code catalogue: laying a record's parameters over the form its
// catalogue row gives, naming each one and checking its count and its encoding.
//
// These are pure functions for tools (the intermediate dump) and tests; conversion runs do not
// use them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pvx {

enum class ParamKind : char {
    Dec = 'd',        // unsigned decimal of 16 bits
    DecOrAuto = 'a',  // unsigned decimal of 16 bits, or "A" for an amount left automatic
    Dec32 = 'D',      // unsigned decimal of 32 bits
    Hex8 = 'h',       // two upper-case hex digits
    Hex16 = 'H',      // four upper-case hex digits
    Number = 'n',     // a number written in decimal or as hex digits
    Text = 't',       // characters; may hold nested records
    HexPairs = 'x',   // a run of bytes, two upper-case hex digits each
    Raw = 'r',        // the raw rest of the record
    Codes = 'c',      // nested records up to the record's end
    Any = '.',        // not checked
};

// One parameter of a record as it stands in a stream.
struct ParamView {
    std::string_view bytes;  // its own bytes, nested records left out
    bool nested = false;     // it holds at least one nested record
    bool terminated = true;  // ended by US; false for what stands before the record's RS
};

// Where a signature puts one parameter.
struct ParamSlot {
    ParamKind kind = ParamKind::Any;
    std::string_view name;  // empty for a parameter the signature has no place for
    int repeat = 0;         // 1-based repetition of a group or starred item; 0 for a single
    bool optional = false;
};

struct ParamProblem {
    int index;  // the parameter concerned; -1 for their count
    std::string message;
};

struct ParamLayout {
    std::vector<ParamSlot> slots;  // one per parameter
    int64_t min_count = 0;
    int64_t max_count = 0;               // -1: no upper bound
    std::vector<ParamProblem> problems;  // empty when the parameters fit
};

// The form chosen is the first alternative that fits; failing that, the first whose count
// fits, else the first one.
ParamLayout LayOutParams(std::string_view signature, std::span<const ParamView> params);

// Whether a signature follows the grammar; when not, message says why.
bool SignatureValid(std::string_view signature, std::string* message);

// Whether a parameter's bytes are a valid encoding of the kind. Empty parameters fit the text
// kinds always and the numeric kinds where the parameter may be left off.
bool ParamFitsKind(ParamKind kind, const ParamView& param, bool optional);

const char* ParamKindName(ParamKind kind);

// One named parameter of a signature, for documentation: a name met in several alternative
// forms is listed once, at its first place.
struct SignatureParam {
    std::string_view name;  // "more" for "..."
    ParamKind kind = ParamKind::Any;
    bool optional = false;  // after "|"
    // How often it stands: empty for once, "*" any number to the end, else the group's count
    // (a number or the name of the parameter that holds it).
    std::string repeat;
};

// The parameters of a signature in order; empty when the signature is not valid.
std::vector<SignatureParam> SignatureParams(std::string_view signature);

}  // namespace pvx

// Option parsing: each option string is matched against the forms below, in order, by its
// letter and the characters behind it (either case); the first form that matches decides
// what the option sets and which option word bits it gives. Strings that match no form, such
// as the "//***" the run wrapper leaves in place of a sub-display option, give nothing.
#include "pvx/options.h"

#include <climits>
#include <cstring>

namespace pvx {
namespace {

RunOptions g_options;

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether text begins with prefix (given in capitals), in either case. On a match, *rest is
// the text behind the prefix.
bool Begins(const char* text, const char* prefix, const char** rest) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (Upper(*text) != *prefix) return false;  // also stops at the text's NUL
    }
    *rest = text;
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int32_t Clamp(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Digits 0-9 from *p on, the pointer moved behind them; 0 when there are none.
int32_t Digits(const char** p) {
    int64_t v = 0;
    for (; IsDigit(**p); ++*p) {
        if (v <= INT32_MAX) v = v * 10 + (**p - '0');
    }
    return Clamp(v);
}

// A decimal number after optional white space and an optional sign, read up to the first
// character that is not a digit.
int32_t Decimal(const char* p) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t v = Digits(&p);
    return Clamp(negative ? -v : v);
}

int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    c = Upper(c);
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// "/GEX": up to eight hex digits, each pair one byte of the value from its lowest byte up.
// Reading stops at the first character that is not a hex digit.
uint32_t ParentBlockValue(const char* p) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int digit = 0; digit < 8; ++digit) {
        int v = HexDigit(p[digit]);
        if (v < 0) break;
        bytes[digit / 2] = static_cast<uint8_t>(bytes[digit / 2] << 4 | v);
    }
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// The text behind the first "=" of a form that allows any characters before it; null when
// there is no "=".
const char* AfterEquals(const char* text) {
    const char* eq = std::strchr(text, '=');
    return eq != nullptr ? eq + 1 : nullptr;
}

const char* SkipEquals(const char* text) {
    return *text == '=' ? text + 1 : text;
}

// The document name up to its extension (a "." in its last part), with ".bti" appended.
std::optional<std::string> BtiFromDocument(const std::string& document) {
    if (document.empty()) return std::nullopt;
    size_t dot = document.rfind('.');
    size_t sep = document.find_last_of("\\/:");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
        return document + ".bti";
    }
    return document.substr(0, dot) + ".bti";
}

// What a form sets from the text behind its prefix; returns option word bits beyond the
// form's own.
using Setter = uint32_t (*)(const char* text, RunOptions& o);

struct OptionForm {
    const char* prefix;  // the option letter and what follows it, in capitals
    uint32_t bits;       // option word bits the form always gives
    uint32_t graphics;   // graphics flags it sets
    Setter set;          // may be null
};

void SetOleMode(RunOptions& o, uint8_t mode) {
    o.o_byte = static_cast<uint8_t>((o.o_byte & ~7u) | mode);
}

// The order matters: a longer form is tested before a shorter one it begins with.
constexpr OptionForm kForms[] = {
    {"A", kOptA, 0, nullptr},
    {"BT", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         t = SkipEquals(t);
         if (*t != '\0') {
             o.bti_name = t;
         } else if (auto derived = BtiFromDocument(o.document_name)) {
             o.bti_name = *derived;
         }
         return 0;
     }},
    {"BP=", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.bp = Decimal(t);
         return 0;
     }},
    {"BP", 0, 0, nullptr},
    {"B", kOptAlways, 0, nullptr},
    {"CP", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         int32_t page = Decimal(t);
         if (page >= 100 && page <= 9999) o.code_page = page;
         return 0;
     }},
    {"CDC", 0, kGfxCdc, nullptr},
    {"C", 0, 0, [](const char* t, RunOptions&) { return ReadOptionFile(SkipEquals(t)); }},
    {"DT", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         o.keep_intermediate = true;
         return 0;
     }},
    {"ERR", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         if (const char* v = AfterEquals(t)) o.err_text = v;
         return 0;
     }},
    {"E=", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.e_name = t;
         return 0;
     }},
    {"F", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.f_text = t;
         return 0;
     }},
    {"G1", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         o.g1 = true;
         o.graphics_flags = 0;
         return 0;
     }},
    {"GD", 0, kGfxGd, nullptr},
    {"GX", 0, kGfxGx, nullptr},
    {"GRR", 0, kGfxGrr, nullptr},
    {"GRER", 0, kGfxGrer, nullptr},
    {"GRE", 0, kGfxGre, nullptr},
    {"GVX", 0, kGfxGvx, nullptr},
    {"GVRH", 0, kGfxGvrh, nullptr},
    {"GVR", 0, kGfxGvr, nullptr},
    {"GER", 0, kGfxGer, nullptr},
    {"GEX", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.parent_block = ParentBlockValue(t);
         return 0;
     }},
    {"GS", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.gs_first = Digits(&t);
         // One separator character; without one there is no second number.
         o.gs_second = 0;
         if (*t != '\0') {
             ++t;
             o.gs_second = Digits(&t);
         }
         return 0;
     }},
    {"GTF", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.gtf = Digits(&t);
         return 0;
     }},
    {"GRAP", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         if (const char* v = AfterEquals(t)) o.grap_text = v;
         return 0;
     }},
    {"IF", kOptIf, 0, nullptr},
    {"IN", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         if (t[0] == '\0' || t[1] != '=') return 0;
         o.in = Decimal(t + 2);
         return kOptInOut;
     }},
    {"I", kOptI, 0, nullptr},
    {"L", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         o.lw_word = 0;
         return 0;
     }},
    {"MZ", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.mz_text = t;
         return 0;
     }},
    {"NR", kOptNamedRange, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.r_name = t;
         return 0;
     }},
    {"N", kOptNoProgress, 0, nullptr},
    {"OO", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         SetOleMode(o, 1);
         return 0;
     }},
    {"ON", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         SetOleMode(o, 2);
         return 0;
     }},
    {"OP", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         SetOleMode(o, 4);
         return 0;
     }},
    {"OD", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         o.o_byte |= 8;
         return 0;
     }},
    {"OU", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         if (t[0] == '\0' || t[1] == '\0' || t[2] != '=') return 0;
         o.ou = Decimal(t + 3);
         return kOptInOut;
     }},
    {"PPICTURE=", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.picture_text = t;
         return 0;
     }},
    {"PC", kOptExceptionList | kOptExceptionInText, 0, nullptr},
    {"PE", kOptExceptionList, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         if (*t == '=') o.exception_list_name = t + 1;
         return 0;
     }},
    {"PID=", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.pid = Decimal(t);
         return 0;
     }},
    {"P", 0, 0, [](const char* t, RunOptions&) -> uint32_t { return *t == '\0' ? kOptP : 0; }},
    {"Q", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.q = Decimal(t);
         return 0;
     }},
    {"RL=", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.dependent_list_name = t;
         return 0;
     }},
    {"RF=", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.output_directory = t;
         o.output_directory_flag = true;
         return 0;
     }},
    {"RF", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         o.output_directory_flag = true;
         return 0;
     }},
    {"RUL", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         if (const char* v = AfterEquals(t)) o.rul_text = v;
         return 0;
     }},
    {"R", kOptRange, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.r_name = t;
         return 0;
     }},
    {"S", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         const char* rest;
         if (std::strlen(t) < 2 || Begins(t, "ET", &rest)) return 0;
         o.s_text = t;
         o.continuation_mode = 2;
         return 0;
     }},
    {"T=", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.intermediate_name = t;
         return 0;
     }},
    {"TW", kOptTw, 0, nullptr},
    {"V", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         o.version_code.assign(t, strnlen(t, kVersionCodeMax));
         return 0;
     }},
    {"W", 0, 0,
     [](const char*, RunOptions& o) -> uint32_t {
         o.lw_word = 0;
         return 0;
     }},
    {"X", 0, 0,
     [](const char* t, RunOptions& o) -> uint32_t {
         if (std::strlen(t) < 3) return 0;
         o.x_text = t;
         o.continuation_mode = 1;
         return 0;
     }},
};

// An entry without "/" or "-" while an X or S text is open belongs to that text.
void Continue(const char* text, RunOptions& o) {
    std::optional<std::string>& open = o.continuation_mode == 1 ? o.x_text : o.s_text;
    if (!open) open.emplace();
    *open += ' ';
    *open += text;
}

bool NamesOptionFile(const char* document) {
    return document != nullptr && (document[0] == '/' || document[0] == '-') &&
           Upper(document[1]) == 'C' && document[2] == '=';
}

}  // namespace

RunOptions& Options() {
    return g_options;
}

void ResetOptions() {
    g_options = RunOptions{};
}

int OptionResetHook() {
    return 0;
}

int ParseOptions(int argc, char** argv) {
    OptionResetHook();
    RunOptions& o = g_options;
    o.option_word = kOptAlways;
    o.continuation_mode = 0;
    if (argv == nullptr || argc < 0) return 0;
    o.program_name = argv[-2] != nullptr ? argv[-2] : "";
    o.document_name = argv[-1] != nullptr ? argv[-1] : "";
    // A host may pass an option file in place of the document path.
    if (NamesOptionFile(argv[-1])) o.option_word |= ParseOption(argv[-1]);
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr) o.option_word |= ParseOption(argv[i]);
    }
    return 0;
}

uint32_t ParseOption(const char* s) {
    if (s == nullptr) return 0;
    RunOptions& o = g_options;
    while (*s == ' ' || *s == '\t')
        ++s;
    bool marked = *s == '/' || *s == '-';
    if (marked) ++s;
    if (!marked && (o.continuation_mode == 1 || o.continuation_mode == 2)) {
        Continue(s, o);
        return 0;
    }
    o.continuation_mode = 0;
    for (const OptionForm& form : kForms) {
        const char* rest;
        if (!Begins(s, form.prefix, &rest)) continue;
        o.graphics_flags |= form.graphics;
        return form.bits | (form.set != nullptr ? form.set(rest, o) : 0);
    }
    return 0;
}

bool OptionIsKnown(const char* s) {
    if (s == nullptr) return false;
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s != '/' && *s != '-') return false;
    ++s;
    for (const OptionForm& form : kForms) {
        const char* rest;
        if (Begins(s, form.prefix, &rest)) return true;
    }
    return false;
}

}  // namespace pvx

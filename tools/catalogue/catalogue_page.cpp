#include "catalogue_page.h"

#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "filter_roles.h"
#include "pvx/catalogue.h"
#include "pvx/catalogue_meanings.h"
#include "pvx/param_signature.h"

namespace catalogue_page {

namespace {

using pvx::catalogue_docs::kMeanings;
using pvx::catalogue_docs::kSections;

constexpr char kHead[] =
    "# The intermediate code catalogue\n"
    "\n"
    "<!-- Made by pvxcatalogue from filters/runtime/include/pvx/catalogue_table.h, "
    "catalogue_meanings.h and the writers' dispatch tables. Do not edit: change those and run "
    "`./vorlin catalogue`. -->\n"
    "\n"
    "Every record between a \"from\" filter and a \"to\" filter is ESC GS, three code letters, "
    "its parameters, each ended by US, and RS. Filters name a code by its value, the 16-bit "
    "number its letters pack to (`pvx::CodePack`), and by its role name, the constant "
    "`pvx::codes::Name`. `pvxdump FILE` lists a stream a record a line with the same letters "
    "and names.\n"
    "\n"
    "Parameter kinds: **dec** an unsigned decimal of 16 bits (-1 travels as 65535), **dec32** "
    "one of 32 bits, **hex8** two upper-case hex digits, **hex16** four, **number** a number in "
    "decimal or hex digits, **text** characters (other characters as character records nested "
    "inside), **hex pairs** a run of bytes, two hex digits each, **raw** the rest of the record "
    "as it stands, **records** nested records up to the record's end. An *optional* parameter "
    "may be left off from the end; a reader then reads -1 and takes its default.\n"
    "\n"
    "Units: twips are 1/1440 inch; *columns* are tenths of an inch (144 twips) and *lines* "
    "sixths of an inch (240 twips), the fixed-pitch values that many layout records carry "
    "beside the twips; *before* is the value in force ahead of the record (0 when the writer "
    "does not know it).\n"
    "\n"
    "*Written by* names the readers that write a code (\"runtime\": the shared writers that every "
    "reader calls, such as the character and tab writers). *Read by* names the writers that act "
    "on it, through their dispatch or inside other records (a style's definition, the "
    "look-ahead, the start of the stream); a writer in brackets is not built yet. *Quiet*: the "
    "code is in the exception list's ignore set, so a writer without a handler skips it without "
    "a note.\n";

std::string Hex4(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(value));
    return buffer;
}

const char* KindName(pvx::ParamKind kind) {
    switch (kind) {
        case pvx::ParamKind::Dec:
            return "dec";
        case pvx::ParamKind::DecOrAuto:
            return "dec or A";
        case pvx::ParamKind::Dec32:
            return "dec32";
        case pvx::ParamKind::Hex8:
            return "hex8";
        case pvx::ParamKind::Hex16:
            return "hex16";
        case pvx::ParamKind::Number:
            return "number";
        case pvx::ParamKind::Text:
            return "text";
        case pvx::ParamKind::HexPairs:
            return "hex pairs";
        case pvx::ParamKind::Raw:
            return "raw";
        case pvx::ParamKind::Codes:
            return "records";
        case pvx::ParamKind::Any:
            return "any";
    }
    return "any";
}

// A table cell may not hold a bar or a line end.
std::string Cell(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (ch == '|') {
            out += "\\|";
        } else if (ch == '\n') {
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}

// The letters as code: a blank third letter stays visible inside the backquotes.
std::string Letters(const char* letters) {
    return "`" + std::string(letters, 3) + "`";
}

const char* MeaningOf(int code, std::string_view param) {
    for (const pvx::ParamMeaning& m : kMeanings) {
        if (m.code == code && param == m.param) return m.meaning;
    }
    return nullptr;
}

std::string ParameterCell(const pvx::CodeInfo& info) {
    std::vector<pvx::SignatureParam> params = pvx::SignatureParams(info.signature);
    if (params.empty()) return "none";
    std::string cell;
    for (const pvx::SignatureParam& p : params) {
        if (!cell.empty()) cell += "<br>";
        cell += "`" + std::string(p.name) + "` " + KindName(p.kind);
        if (p.repeat == "*") {
            cell += ", any number";
        } else if (!p.repeat.empty()) {
            cell += ", ×" + p.repeat;
        }
        if (p.optional) cell += ", optional";
        const char* meaning = MeaningOf(info.value, p.name);
        cell += ": ";
        cell += meaning != nullptr ? meaning : "(no meaning given)";
    }
    return Cell(cell);
}

std::string WrittenBy(const pvx::CodeInfo& info) {
    std::string cell;
    for (const ReaderRole& r : Readers()) {
        if ((info.from & r.from_bit) == 0) continue;
        if (!cell.empty()) cell += ", ";
        cell += r.filter;
    }
    return cell.empty() ? "no reader writes it" : cell;
}

std::string ReadBy(const pvx::CodeInfo& info) {
    std::string cell;
    for (const WriterRole& w : Writers()) {
        if ((info.to & w.to_bit) == 0) continue;
        if (!cell.empty()) cell += ", ";
        cell += w.handles != nullptr ? std::string(w.filter) : "(" + std::string(w.filter) + ")";
    }
    if (cell.empty()) cell = "no writer acts on it";
    if (pvx::IsIgnoredCode(info.value)) cell += "; quiet";
    return cell;
}

const char* SectionStartingAt(int code) {
    for (const pvx::CatalogueSection& s : kSections) {
        if (s.first_code == code) return s.title;
    }
    return nullptr;
}

constexpr char kTableHead[] =
    "| Value | Letters | Name | Parameters | Written by | Read by |\n"
    "|---|---|---|---|---|---|\n";

void AppendQuietCodes(std::string& page) {
    page +=
        "\n## Codes only the ignore set knows\n\n"
        "No filter writes these or has a handler for them; a writer skips them without a note.\n\n"
        "| Value | Letters | Name |\n|---|---|---|\n";
    std::set<int> shown;
    for (int value : pvx::ExceptionIgnoreCodes()) {
        if (!pvx::IsQuietCode(value) || !shown.insert(value).second) continue;
        page += "| " + Hex4(value) + " | `" + pvx::CodeUnpack(value) + "` | `" +
                pvx::CodeName(value) + "` |\n";
    }
}

}  // namespace

std::string Page() {
    std::string page = kHead;
    for (const pvx::CodeInfo& info : pvx::Catalogue()) {
        if (const char* title = SectionStartingAt(info.value)) {
            page += "\n## ";
            page += title;
            page += "\n\n";
            page += kTableHead;
        }
        page += "| " + Hex4(info.value) + " | " + Letters(info.letters) + " | `" + info.name +
                "` | " + ParameterCell(info) + " | " + WrittenBy(info) + " | " + ReadBy(info) +
                " |\n";
    }
    AppendQuietCodes(page);
    return page;
}

std::vector<std::string> Problems() {
    std::vector<std::string> problems;
    std::set<std::pair<int, std::string>> named;
    for (const pvx::CodeInfo& info : pvx::Catalogue()) {
        std::string message;
        if (!pvx::SignatureValid(info.signature, &message)) {
            problems.push_back(std::string(info.name) + ": signature: " + message);
            continue;
        }
        for (const pvx::SignatureParam& p : pvx::SignatureParams(info.signature)) {
            named.insert({info.value, std::string(p.name)});
            if (MeaningOf(info.value, p.name) == nullptr) {
                problems.push_back(std::string(info.name) + ": parameter " + std::string(p.name) +
                                   " has no meaning");
            }
        }
    }
    std::set<std::pair<int, std::string>> seen;
    for (const pvx::ParamMeaning& m : kMeanings) {
        const char* name = pvx::CodeName(m.code);
        std::string who = name != nullptr ? name : Hex4(m.code);
        if (named.count({m.code, m.param}) == 0) {
            problems.push_back(who + ": the meaning of " + m.param + " names no parameter");
        }
        if (!seen.insert({m.code, m.param}).second) {
            problems.push_back(who + ": parameter " + m.param + " has two meanings");
        }
    }
    if (pvx::Catalogue().empty() || SectionStartingAt(pvx::Catalogue()[0].value) == nullptr) {
        problems.push_back("the first code starts no section");
    }
    for (const pvx::CatalogueSection& s : kSections) {
        if (pvx::FindCode(s.first_code) == nullptr) {
            problems.push_back(std::string("section \"") + s.title + "\" starts at no code");
        }
    }
    return problems;
}

}  // namespace catalogue_page

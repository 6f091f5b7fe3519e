/*
 * Walks the bracketed sections at the head of a document and hands each known one to its reader.
 * NextSection searches for a bracketed name and turns it into an id, SkipHeaderLine drops the rest
 * of that line, and SectionLoop picks the reader by id. The walk stops at "[edoc]", at the end of
 * the input or once run_error is set. Defaults are put in place before the first section and
 * settled after the last, so a document without layouts or styles still has one of each.
 */
#include "reader/sections.h"

#include <cstring>
#include <string>

#include "pvx/exit_code.h"
#include "pvx/warnings.h"
#include "reader/frames.h"
#include "reader/input.h"
#include "reader/layouts.h"
#include "reader/lines.h"
#include "reader/styles.h"
#include "shared/tarnly_tables.h"

namespace pvx::tarnly {

namespace {

constexpr size_t kSectionNameMax = 51;
constexpr size_t kHeaderLine = 64;

constexpr char kNameTooLong[] = "a section name longer than 51 characters was skipped";

struct SectionRow {
    const char* name;
    int id;
};

// Names are compared exactly, case included. An id that SectionLoop has no case for is known but
// not read.
constexpr SectionRow kSections[] = {
    {"ver", 0},      {"sty", 1},        {"toc", 5},     {"desc", 6},      {"prn", 7},  {"stpg", 8},
    {"lang", 9},     {"fopts", 10},     {"lnopts", 11}, {"docopts", 12},  {"tag", 13}, {"lay", 14},
    {"hrght", 15},   {"frght", 16},     {"edoc", 17},   {"rght", 18},     {"frm", 19}, {"txt", 20},
    {"charset", 22}, {"revisions", 23}, {"l1", 24},     {"Embedded", 21},
};

int LookUp(const std::string& name) {
    for (const SectionRow& row : kSections) {
        if (name == row.name) return row.id;
    }
    return kUnknownSection;
}

}  // namespace

int NextSection(TarnlyReader& r) {
    int c = Get(r);
    // Whatever a section's reader left unread is passed over here, which is also how sections
    // without a reader are skipped. A "[" anywhere counts as the start of a name, not just one at
    // the start of a line.
    while (c >= 0 && c != '[')
        c = Get(r);
    if (c < 0) {
        r.run_error = 9;
        return kEndOfInput;
    }
    std::string name;
    bool too_long = false;
    // Bytes past the 51st are dropped but still read, so the input stands behind the "]" whatever
    // the name's length.
    for (c = Get(r); c >= 0 && c != ']'; c = Get(r)) {
        if (name.size() < kSectionNameMax)
            name.push_back(static_cast<char>(c));
        else
            too_long = true;
    }
    if (c < 0) {
        r.run_error = 9;
        return kEndOfInput;
    }
    if (too_long) {
        Warn(kExitWarningPartial, kNameTooLong);
        return kUnknownSection;
    }
    return LookUp(name);
}

void SkipHeaderLine(TarnlyReader& r) {
    std::string rest;
    ReadLine(r, rest, kHeaderLine);
}

int SectionLoop(TarnlyReader& r) {
    ReadEmbeddedList(r);
    DefaultLayout(r);
    // DefaultStyle fills slot 0 without counting it: the first style read takes the slot over, and
    // FinishStyles counts it if none came.
    DefaultStyle(r);
    for (;;) {
        int id = NextSection(r);
        // This test comes before SkipHeaderLine, so at "[edoc]" the rest of that line stays in the
        // input.
        if (id == kEndOfInput || id == kSectionEnd || r.run_error != 0) break;
        SkipHeaderLine(r);
        if (r.run_error != 0) break;
        switch (id) {
            case kSectionLayout:
                ReadLayout(r);
                break;
            case kSectionStyle:
                ReadStyle(r);
                break;
            case kSectionToc:
                ReadTocStyles(r);
                break;
            case kSectionFrame:
                ReadFrame(r);
                break;
            case kSectionFootnoteOptions:
                ReadFootnoteOption(r);
                break;
            case kSectionStartLayout:
                ReadStartLayout(r);
                break;
            case kSectionSummary:
                ReadSummary(r);
                break;
            case kSectionStyleSheet:
                LoadStyleSheet(r);
                break;
            case kSectionLineNumbering:
                ReadLineNumbering(r);
                break;
            default:
                break;
        }
    }
    // With no layout counted, the default at index 0 counts as the one layout.
    if (r.layouts_read == 0) r.layouts_read = 1;
    FinishStyles(r);
    return r.run_error;
}

}  // namespace pvx::tarnly

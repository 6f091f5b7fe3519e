// The section part of a Tarnly Pro document: the bracketed sections before "[edoc]".
#pragma once

#include "reader/reader_state.h"

namespace pvx::tarnly {

// Section ids of the section table; a name not in it is kUnknownSection.
enum SectionId {
    kSectionVersion = 0,
    kSectionStyleSheet = 1,
    kSectionToc = 5,
    kSectionSummary = 6,
    kSectionFootnoteOptions = 10,
    kSectionLineNumbering = 11,
    kSectionStyle = 13,
    kSectionLayout = 14,
    kSectionEnd = 17,
    kSectionFrame = 19,
    kSectionStartLayout = 24,
    kEndOfInput = 25,
    kUnknownSection = 26,
};

// Reads up to the next section header: its id, kEndOfInput at the end of the input (then
// run_error is 9). A name longer than a section name can be is read to its "]", matches
// nothing and says so with warning 12.
int NextSection(TarnlyReader& r);
// Reads the rest of a header line.
void SkipHeaderLine(TarnlyReader& r);

// The whole section part; returns run_error.
int SectionLoop(TarnlyReader& r);

// The readers of the document sections, each after its header line.
void ReadSummary(TarnlyReader& r);
void ReadLineNumbering(TarnlyReader& r);
void ReadTocStyles(TarnlyReader& r);
void ReadFootnoteOption(TarnlyReader& r);
void ReadStartLayout(TarnlyReader& r);
void LoadStyleSheet(TarnlyReader& r);

}  // namespace pvx::tarnly

// The differences between what LibreOffice reads from a source RTF file and from our RTF
// after the round trip, and the table of differences the conversion is known to make.
#pragma once

#include <string>
#include <vector>

#include "odf_reading.h"

namespace interop {

enum class Kind {
    kParagraphs,
    kEmphasis,
    kCells,
    kHeadersFooters,
    kNotes,
    kImages,
    kPageSizes,
    // The alignment and widow control of each paragraph whose first words both readings
    // hold (a paragraph whose text changed is the paragraphs' difference).
    kParagraphFormat,
};

const char* KindName(Kind kind);

// The reading's items of the kind.
const std::vector<std::string>& Items(const OdfReading& reading, Kind kind);

constexpr Kind kAllKinds[] = {Kind::kParagraphs,     Kind::kEmphasis, Kind::kCells,
                              Kind::kHeadersFooters, Kind::kNotes,    Kind::kImages};
// The kinds above and the page sizes, which a Word document keeps section by section.
constexpr Kind kKindsWithPages[] = {Kind::kParagraphs,     Kind::kEmphasis, Kind::kCells,
                                    Kind::kHeadersFooters, Kind::kNotes,    Kind::kImages,
                                    Kind::kPageSizes};

// An item of one kind that the readings do not share. A source item and one of ours that
// stand in for each other are paired: all of them in order when as many are lost as added,
// otherwise those where ours ends with the source's or has as many words and the same first
// word. An item without a partner leaves the other side empty.
struct Difference {
    enum Side { kChanged, kLost, kAdded };
    Kind kind;
    std::string source;  // empty when added
    std::string ours;    // empty when lost
    Side side = kChanged;
};

std::vector<Difference> Compare(const OdfReading& source, const OdfReading& ours);
// The same for the kinds given.
std::vector<Difference> Compare(const OdfReading& source, const OdfReading& ours,
                                const std::vector<Kind>& kinds);

std::string Describe(const Difference& d);

// Which differences of a kind an expectation covers.
enum class Cover {
    kContaining,        // those whose source or our item holds the text
    kSourceContaining,  // those whose source item holds the text
    kOursContaining,    // those whose item of ours holds the text
    // a paragraph that comes back with a short label in front, its list number or bullet
    // (one word of at most four characters)
    kListLabel,
    // those where our item is the source's with each letter outside the Windows character
    // set replaced by "?" or a plain letter (its base letter), or left out (a source item
    // of nothing else may be lost whole)
    kLettersOutsideWindowsSet,
    kEmptyAdded,  // an empty item of ours that the source has not
    kAll,
};

// The writer's output variants the suite runs: the one a host gets without options, and
// WinWord 6.
enum class Variant { kDefault, kWinWord6, kEither };

// A difference the conversion is known to make: on purpose, through the other program's
// RTF or LibreOffice, or through a fault that other work is mending.
struct Expected {
    const char* document;  // the document's name in the suite
    Variant variant;
    Kind kind;
    Cover cover;
    const char* text;  // for kContaining
    // Why it differs; one that begins "mended by the reader work" is to go once that work
    // has landed.
    const char* reason;
};

bool Covers(const Expected& e, const Difference& d);

// Fails the test once for the document, listing every difference that no expectation
// covers and every expectation of the document that covers nothing (it no longer holds).
void ExpectOnlyKnownDifferences(const std::string& document, Variant variant,
                                const std::vector<Difference>& found,
                                const std::vector<Expected>& expected);

}  // namespace interop

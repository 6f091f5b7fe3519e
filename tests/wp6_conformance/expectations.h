// The differences the suite keeps on purpose between what our filters give and what the
// other readers read, each listed once with its reason (expectations.cpp).
#pragma once

#include <string>
#include <vector>

namespace wp6conf {

// The suite's checks.
enum class Check {
    kReaderText,        // a line of text one of wpd2text and PVX48F has and the other has not
    kReaderParts,       // rows, cells, notes, headers or boxes libwpd counts otherwise
    kReaderAttributes,  // bold, italic, underline or position libwpd reads otherwise
    kWriter,            // what LibreOffice reads from an RTF file and not from our WordPerfect copy
    kRoundTrip,         // what libwpd reads from a WordPerfect file and not from our copy
    kRoundTripRtf,      // what wpd2text reads from a WordPerfect file and LibreOffice not from
                        // our RTF of it
};

// Whether a difference the check found in the document is kept on purpose: an expectation of
// the check and document whose text the description holds. Marks the expectation as met.
bool IsKept(Check check, const std::string& document, const std::string& description);

// Fails for every expectation of the check, among the documents given, that no difference
// met: it no longer holds and must go.
void ExpectKeptDifferencesMet(Check check, const std::vector<std::string>& documents);

}  // namespace wp6conf

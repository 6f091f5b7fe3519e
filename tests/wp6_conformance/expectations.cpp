/*
 * Holds the table of accepted differences between readers and answers whether a reported
 * difference is one of them. A check calls IsKept for each difference it finds, which marks every
 * row that fits, and afterwards calls ExpectKeptDifferencesMet, which fails for rows of that check
 * still unmarked. The marks live in one table shared by the whole process, so the second call
 * makes sense only after all documents of the check have been judged. In this way the table can
 * neither hide a new difference nor keep an outdated one.
 */
#include "expectations.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wp6conf {
namespace {

// A row applies when its check and document are equal to those given and its text occurs anywhere
// in the description. The pointers refer to literals and constants that live as long as the
// program, so nothing is copied. `met` is the only field that changes.
struct Kept {
    Check check;
    const char* document;  // as ShortName gives it, or a suite name
    const char* text;      // held by the difference's description
    const char* why;
    bool met = false;
};

// The reasons are named constants where several rows share a cause; this one serves the reader
// check and both round trips. A reason plays no part in matching and is printed only when its row
// is no longer met.
constexpr char kUserSet[] =
    "WordPerfect's character set 12 is the user-defined set, here the Tibetan letters of a "
    "Tibetan font: the reader gives each number as the Windows character of that number (the "
    "intermediate format has no Tibetan), libwpd as the Tibetan letter";
constexpr char kTypedNumbers[] =
    "numbers typed in front of list items (\"1.\"): libwpd makes the paragraphs a list, whose "
    "labels wpd2text does not print and whose items it runs together; the reader keeps the "
    "paragraphs as they are";
// One comment can need several rows, because the reader check reports each line that differs on
// its own.
constexpr char kComment[] =
    "a document comment: the reader gives it as a HiddenText record (text no one prints), "
    "wpd2text prints it as text";
constexpr char kContentsLabels[] =
    "the letters (\"B.\", \"C.\") in front of the table of contents' entries, which the "
    "reader keeps as text and libwpd leaves out";
constexpr char kCaptions[] =
    "a figure box's caption: the reader gives it inside the box's frame, libwpd leaves it out";
constexpr char kEquations[] =
    "an equation box: the reader gives the equation's source text and its number inside the "
    "box's frame, libwpd reads no equation";
constexpr char kReference[] =
    "a cross-reference: the reader gives the number it shows as a parameter of its "
    "CrossReference record, not as text; wpd2text prints the number";

constexpr char kCommentText[] =
    "an annotation: the writer writes it as a WordPerfect comment, whose text wpd2text prints "
    "where it stands";
// Used for a written file and for the round trip alike, since in both libwpd reads a copy without
// soft page ends.
constexpr char kHeadersOfOnePage[] =
    "libwpd keeps one header of a kind for each page it counts, and counts pages by the soft "
    "page ends WordPerfect laid out; a written file has none (the intermediate format does not "
    "lay out pages, and the writer writes a soft page end as a blank), so a header set later "
    "on the same page of the copy replaces the earlier one";

constexpr char kNumbersBack[] =
    "paragraph numbers: the reader gives each number's text, which the writer writes back as "
    "outline numbering functions followed by that text; libwpd reads the text where the "
    "original had a list label";
// The same extra boxes are named in two ways, as openTextBox and as FrameBegin, so each document
// concerned has a row for both.
constexpr char kCaptionBoxes[] =
    "a figure or equation box's caption and an equation's text reach the intermediate format "
    "as text frames beside the box, which the writer writes as text boxes of their own";
constexpr char kBulletNumbers[] =
    "a bulleted paragraph: the bullet is the paragraph number's text, which comes back inside "
    "outline numbering whose number the reader then gives (\"1\") in the bullet's place";
constexpr char kLargeBullet[] =
    "the large bullet (set 4 number 0) has no character of its own in the intermediate "
    "format's code pages: the reader gives it with its Latin-1 fallback, the middle dot, "
    "which the writer writes back as the middle dot";

// Counterpart of kReference for the way back: there the number is still held in a parameter, here
// the copy has no text for it at all.
constexpr char kReferenceBack[] =
    "the number a cross-reference shows: the WordPerfect reader gives it only as a parameter "
    "of the CrossReference record (the RTF reader gives it as text as well), and the writer "
    "writes the reference's functions, naming its target, without text";

// Returns a reference to the one table, so a mark set by IsKept is still there when the unmet rows
// are looked for. Returning a copy would lose the marks and make every row seem outdated.
std::vector<Kept>& Table() {
    // Texts that quote a line of the reader check are written without blanks, because the lines
    // are squeezed before they are reported; only the prefix, such as "only wpd2text: ", keeps its
    // own. A short text accepts more: "(7." covers every description that holds it after the
    // prefix, so a longer one is the stricter choice.
    static std::vector<Kept> table = {
        // The reader.
        {Check::kReaderText, "more/wpd6/abiword-testsuite-M2-R.END.wpd",
         "only wpd2text: ", kUserSet},
        {Check::kReaderText, "more/wpd6/abiword-testsuite-M2-R.END.wpd", "only PVX48F: ", kUserSet},
        {Check::kReaderText, "more/wpd6/abiword-testsuite-expectation_document.wpd", "Numbering",
         kTypedNumbers},
        {Check::kReaderText, "more/wpd6/abiword-testsuite-expectation_document.wpd",
         "only wpd2text: Hello.Thisparagraphhasdifferentlinespacing.", kComment},
        {Check::kReaderText, "more/wpd6/abiword-testsuite-expectation_document.wpd",
         "only wpd2text: Thisisusedjustasanexampleofthedifferentspacingavailable.", kComment},
        {Check::kReaderText, "more/wpd6/abiword-testsuite-keji2001finalrep.wpd",
         "only PVX48F: B.LiteratureReview", kContentsLabels},
        {Check::kReaderText, "more/wpd6/abiword-testsuite-keji2001finalrep.wpd",
         "only PVX48F: C.Methodology", kContentsLabels},
        {Check::kReaderText, "more/wpd6/abiword-testsuite-keji2001finalrep.wpd",
         "only PVX48F: Figure", kCaptions},
        {Check::kReaderText, "opf-format-corpus/TOPOPREC.WPD", "only PVX48F: Figuur", kCaptions},
        {Check::kReaderText, "opf-format-corpus/TOPOPREC.WPD", "~=~", kEquations},
        {Check::kReaderText, "opf-format-corpus/TOPOPREC.WPD", "only PVX48F: (7.", kEquations},
        {Check::kReaderText, "four-parts", "only wpd2text: b17", kReference},

        // The writer, as libwpd reads its files.
        {Check::kWriter, "libreoffice-tables", "lacks the paragraph \"Between the tables",
         kCommentText},
        {Check::kWriter, "libreoffice-tables", "lacks the paragraph \"Inside the frame",
         "LibreOffice writes a text frame only as a shape, a destination the RTF reader drops"},
        {Check::kWriter, "abiword-odt-rich", "lacks the header", kHeadersOfOnePage},

        // WordPerfect there and back. The text checks name the first place where the texts
        // part.
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-M2-R.END.wpd", "libwpd's text differs",
         kUserSet},
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-M2-R.END.wpd", "the stream's text differs",
         kUserSet},
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-M2-R.END.wpd", "openHeader lost",
         kHeadersOfOnePage},
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-expectation_document.wpd",
         "libwpd's text differs", kNumbersBack},
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-keji2001finalrep.wpd",
         "libwpd's text differs", kContentsLabels},
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-keji2001finalrep.wpd", "openTextBox",
         kCaptionBoxes},
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-keji2001finalrep.wpd", "FrameBegin",
         kCaptionBoxes},
        {Check::kRoundTrip, "more/wpd6/abiword-testsuite-keji2001finalrep.wpd",
         "the stream's text differs", kBulletNumbers},
        {Check::kRoundTrip, "opf-format-corpus/TOPOPREC.WPD", "libwpd's text differs",
         kLargeBullet},
        {Check::kRoundTrip, "opf-format-corpus/TOPOPREC.WPD", "the stream's text differs",
         kLargeBullet},
        {Check::kRoundTrip, "opf-format-corpus/TOPOPREC.WPD", "openTextBox", kCaptionBoxes},
        {Check::kRoundTrip, "opf-format-corpus/TOPOPREC.WPD", "FrameBegin", kCaptionBoxes},
        {Check::kRoundTrip, "four-parts", "libwpd's text differs", kReferenceBack},

        // WordPerfect to RTF, read by LibreOffice.
        {Check::kRoundTripRtf, "more/wpd6/abiword-testsuite-M2-R.END.wpd", "LibreOffice lacks",
         kUserSet},
        {Check::kRoundTripRtf, "more/wpd6/abiword-testsuite-expectation_document.wpd",
         "LibreOffice lacks \"Numbering", kTypedNumbers},
    };
    return table;
}

}  // namespace

bool IsKept(Check check, const std::string& document, const std::string& description) {
    bool kept = false;
    // The search goes on after a hit because one description can fit several rows. A line
    // "(7.1)~=~" that only PVX48F has would meet both equation rows with those texts; stopping at
    // the first would leave the other unmarked and report it as gone.
    for (Kept& k : Table()) {
        if (k.check == check && document == k.document &&
            description.find(k.text) != std::string::npos) {
            k.met = true;
            kept = true;
        }
    }
    return kept;
}

void ExpectKeptDifferencesMet(Check check, const std::vector<std::string>& documents) {
    for (const Kept& k : Table()) {
        // Rows of other checks are passed over, as their differences may not have been looked for
        // yet.
        if (k.check != check || k.met) continue;
        // A row whose document was not judged proves nothing. Without this test a machine that
        // lacks the corpus would fail for every corpus row.
        if (std::find(documents.begin(), documents.end(), k.document) == documents.end()) continue;
        // ADD_FAILURE does not end the function, so one run names all the outdated rows.
        ADD_FAILURE() << k.document << ": the kept difference \"" << k.text
                      << "\" is gone; remove it from the expectations (" << k.why << ")";
    }
}

}  // namespace wp6conf

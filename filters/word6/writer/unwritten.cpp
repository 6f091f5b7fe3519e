// What the writer does not write into Word documents yet: headers, footers, notes and
// annotations (skipped with the text they enclose), fields and pictures. Each kind that
// leaves something visible out makes the run end with warning 12, saying what.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/warnings.h"
#include "writer/dispatch.h"
#include "writer/input.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr char kStoriesLeftOut[] =
    "headers, footers, notes and annotations were left out of the Word document";
constexpr char kFieldsLeftOut[] =
    "page numbers, dates, cross-references and other fields were left out of the Word document";
constexpr char kPicturesLeftOut[] = "pictures were left out of the Word document";

}  // namespace

int SkipUnwritten(int code) {
    switch (code) {
        case c::HeaderBegin:
        case c::FooterBegin:
            pvx::CodeSkip();
            SkipToCode(c::HeaderFooterEnd);
            pvx::Warn(12, kStoriesLeftOut);
            return -1;
        case c::FootnoteBegin:
        case c::FootnoteBeginAlt:
            pvx::CodeSkip();
            SkipToEitherCode(c::FootnoteEnd, c::FootnoteEndAlt);
            pvx::Warn(12, kStoriesLeftOut);
            return -1;
        case c::HiddenText:  // an annotation: its text is the record's parameter
            pvx::CodeSkip();
            pvx::Warn(12, kStoriesLeftOut);
            return -1;
        case c::IncludeFile:
        case c::CrossReference:
        case c::DateTime:
        case c::PageCount:
        case c::PageNumber:
        case c::TableCalculation:
            pvx::CodeSkip();
            pvx::Warn(12, kFieldsLeftOut);
            return -1;
        case c::PictureFile:
        case c::MacintoshImage:
        case c::PictureHeader:
        case c::PictureData:
            pvx::CodeSkip();
            pvx::Warn(12, kPicturesLeftOut);
            return -1;
        default:
            // Marks around generated and indexed text (the text itself stands in the main
            // text), style definitions, the ends of stories met on their own, and every code
            // the writer has no use for.
            pvx::CodeSkip();
            return -1;
    }
}

}  // namespace word6::writer

#include "writer/summary.h"

#include <cstring>
#include <string>

#include "pvx/byte_order.h"
#include "pvx/records.h"
#include "word6_shared.h"
#include "writer/document_stream.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int kTextBuffer = 256;  // at most 255 characters, as a length byte allows
constexpr int kAssociatedStrings = 18;

std::string ReadText() {
    char text[kTextBuffer] = {};
    ReadIrText(text, sizeof text);
    return std::string(text, strnlen(text, sizeof text - 1));
}

int32_t CountOrZero(int value) {
    return value < 0 ? 0 : value;
}

}  // namespace

void HandleDocumentSummary() {
    const std::string subject = ReadText();
    const std::string author = ReadText();
    const std::string last_saved_by = ReadText();
    const std::string keywords = ReadText();
    const std::string comments = ReadText();
    DropIrText();  // the title group
    DropIrText();  // creation date
    DropIrText();  // revision date
    const std::string title = ReadText();
    for (int field = 10; field <= 14; ++field)
        DropIrText();

    // The strings in their slots: next file, template, title, subject, keywords, comments,
    // author, last revised by, then the data and header documents and the criteria, empty.
    const std::string* slots[kAssociatedStrings] = {};
    slots[2] = &title;
    slots[3] = &subject;
    slots[4] = &keywords;
    slots[5] = &comments;
    slots[6] = &author;
    slots[7] = &last_saved_by;
    std::string table(2, '\0');
    for (const std::string* s : slots) {
        table += static_cast<char>(s != nullptr ? s->size() : 0);
        if (s != nullptr) table += *s;
    }
    pvx::PutInt16(static_cast<int32_t>(table.size()), table.data(), 0);
    WriterState& w = W();
    w.summary_strings = std::move(table);

    w.dop.pages = CountOrZero(pvx::ParamDecRead());
    w.dop.characters = CountOrZero(pvx::ParamDecReadOpt());
    w.dop.words = CountOrZero(pvx::ParamDecReadOpt());
    w.dop.editing_minutes = CountOrZero(pvx::ParamDecReadOpt());
    w.dop.revision = CountOrZero(pvx::ParamDecRead());
    pvx::ParamDecRead();  // the version; the file name is the dispatcher's to skip
}

void WriteSummaryStrings() {
    WriterState& w = W();
    w.fib.fc_sttbf_assoc = StreamTell();
    w.fib.lcb_sttbf_assoc = static_cast<int32_t>(w.summary_strings.size());
    StreamWrite(w.summary_strings);
}

}  // namespace word6::writer

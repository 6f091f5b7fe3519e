/*
 * Builds a CD file in memory as a header followed by records. Adjacent text with equal attributes
 * gathers in a pending run, which must be flushed before another record so that content keeps its
 * order.
 */
#include "cd_writer.h"

#include "vlcore/richtext.h"

namespace vlirtf {
namespace {
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

CdWriter::CdWriter() {
    out_ = CORE_CD_FILE_MAGIC;
    Put16(out_, CORE_CD_FILE_VERSION);
    Put16(out_, 0);
    NewParagraph();
}

void CdWriter::NewParagraph() {
    std::string data;
    Put32(data, 0);
    Put32(data, 0);
    Record(CORE_CD_PARAGRAPH, data);
}

void CdWriter::Resume() {
    if (!ended_) return;
    Flush();
    NewParagraph();
    ended_ = false;
}

void CdWriter::Record(uint16_t kind, const std::string& data) {
    Put16(out_, kind);
    Put16(out_, 0);
    // The length leaves out the 8 header bytes: a text record for "abc" states 4 + 2 + 2 + 3 = 11.
    Put32(out_, static_cast<uint32_t>(data.size()));
    out_ += data;
}

void CdWriter::Flush() {
    if (pending_.empty()) return;
    std::string data;
    Put32(data, pending_attributes_);
    Put16(data, 0);  // the default size
    Put16(data, 0);  // no face
    data += pending_;
    Record(CORE_CD_TEXT, data);
    pending_.clear();
}

void CdWriter::Text(const std::string& text, uint32_t attributes) {
    if (text.empty()) return;
    Resume();
    // The waiting run must go out under its old attributes before they are overwritten.
    if (attributes != pending_attributes_) Flush();
    pending_attributes_ = attributes;
    pending_ += text;
}

// A paragraph ends here; the next one begins with the next content, so a last paragraph mark
// leaves no empty paragraph behind.
void CdWriter::Paragraph() {
    // Resuming first keeps empty paragraphs: a second call in a row still writes a paragraph
    // record.
    Resume();
    Flush();
    ended_ = true;
}

void CdWriter::LineBreak() {
    Resume();
    Flush();
    Record(CORE_CD_BREAK, "");
}

const std::string& CdWriter::bytes() {
    Flush();
    return out_;
}

}  // namespace vlirtf

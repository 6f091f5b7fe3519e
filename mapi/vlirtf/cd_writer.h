// The core's CD file: paragraphs of text runs with character attributes.
#pragma once

#include <cstdint>
#include <string>

namespace vlirtf {

class CdWriter {
  public:
    CdWriter();
    // Text in the core's set (UTF-8) with the attributes in force.
    void Text(const std::string& text, uint32_t attributes);
    void Paragraph();
    void LineBreak();
    const std::string& bytes();

  private:
    void Record(uint16_t kind, const std::string& data);
    void Flush();
    void NewParagraph();
    void Resume();
    bool ended_ = false;
    std::string out_;
    std::string pending_;
    uint32_t pending_attributes_ = 0;
};

}  // namespace vlirtf

// A reader of Word 6 documents for the writer's tests, written from the published file
// formats and independent of the filters' code: the compound file's directory and the stream
// "WordDocument", the file information block, the text, the formatted disk pages with their
// runs and property lists, and the tables behind them. It also lists what breaks the format's
// rules, so that a test can ask for a document without a fault.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace w6test {

// A character or paragraph run: the text positions it covers (stream offsets) and its
// property list (for paragraphs the 16-bit style index and the sprms; for characters the
// sprms).
struct Run {
    int32_t start = 0;
    int32_t end = 0;
    std::string props;
};

struct Sprm {
    int number = 0;
    std::string operand;  // the operand bytes (for variable sprms without their length)
};

// One formatted disk page as found in the stream.
struct Page {
    int number = 0;  // stream offset / 512
    std::string bytes;
};

struct Document {
    std::string error;  // empty when the file could be read
    std::vector<std::string> stream_names;
    std::string stream;  // "WordDocument"

    uint16_t U16(size_t offset) const;
    int16_t S16(size_t offset) const;
    uint32_t U32(size_t offset) const;
    // Bytes of the stream at an offset and length given by a pair of the information block.
    std::string Table(size_t fc_offset) const;

    std::string text;  // the main text
    std::vector<Run> chpx;
    std::vector<Run> papx;
    std::vector<Page> chp_pages;
    std::vector<Page> pap_pages;
    // What breaks the format's rules, one line each.
    std::vector<std::string> problems;
};

// Reads a compound file's bytes.
Document ReadDocument(const std::string& file);

// The sprms of a list; stops (and says so in error) at a sprm it does not know.
std::vector<Sprm> ParseSprms(const std::string& list, std::string* error = nullptr);
// The operand of the first occurrence of a sprm, or nullopt.
std::optional<std::string> FindSprm(const std::string& list, int number);
// Little-endian values of operand bytes.
int32_t OperandValue(const std::string& operand);
// The sprm numbers of a list, in order.
std::vector<int> SprmNumbers(const std::string& list);

// The paragraphs of the main text as the document stores them: the text of each paragraph
// run (its mark included) with its list.
struct Paragraph {
    std::string text;
    std::string props;  // style index and sprms
};
std::vector<Paragraph> Paragraphs(const Document& doc);
// The character run covering a text position (stream offset), or null.
const Run* CharacterRunAt(const Document& doc, int32_t position);

// The font names of the font table, in font-number order, with each font's family code.
std::vector<std::pair<std::string, int>> Fonts(const Document& doc);
// The strings of the associated-strings table.
std::vector<std::string> AssociatedStrings(const Document& doc);

}  // namespace w6test

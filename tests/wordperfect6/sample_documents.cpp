/*
 * Builds three small documents in memory, each from a list of packets and one string of text with
 * the functions in place. Functions refer to packets by their position, counted from 1, so the
 * order of the push_back calls has to agree with the IDs in the text. The documents share no state
 * and are returned by value, singly or as a named list.
 */
#include "sample_documents.h"

using namespace std::string_literals;

namespace wp6test {
namespace {

// A row, cell or end function whose non-deletable part is its (empty) cell format.
std::string TableFunction(int subgroup) {
    // The 2 is the length in bytes of the U16(0) after it; the two have to change together.
    return FunctionKept(0xD0, subgroup, 2, U16(0));
}

}  // namespace

// The box's own data gives its content as text (1), as WordPerfect writes it for a text box.
Document FourParts() {
    Document doc;
    doc.packets.push_back(Packet{0x08, TextPacket("Header"s + kSoftSpace + "text"), 2});
    doc.packets.push_back(Packet{0x08, TextPacket("Note"s + kSoftSpace + "text"), 2});
    doc.packets.push_back(Packet{0x41, BoxPacket(4, {0, 0, 0, 0, 2400, 0}), 9});
    doc.packets.push_back(Packet{0x08, TextPacket("Box"s + kSoftSpace + "text"), 2});
    const std::string content = U16(0x4000) + U8(1);
    // The content's length, 3 bytes here, stands right before it and is computed so that it
    // follows any change to the content.
    const std::string box_data =
        std::string(18, '\0') + U16(0x2000) + U16(static_cast<int>(content.size())) + content;
    std::string column = Function(0xD4, 0x2C, "\x00"s + U16(2400) + std::string(9, '\0'));
    const std::string row = TableFunction(0x0B);
    const std::string cell = TableFunction(0x0A);
    // The row function opens the first cell, so three cells take one row and two cell functions.
    // The reference is closed before its cell ends, and 0x11 ends the table.
    doc.text = Function(0xD6, 0, "\x03", {1}) + "Body" +
               Function(0xD7, 0, std::string(6, '\0'), {2}) + Function(0xD7, 1, "") + kSoftSpace +
               "text" + kHardReturn + Function(0xD4, 0x2A, std::string(4, '\0')) + column + column +
               column + Function(0xD4, 0x2B, "") + row + "a1" + cell + "b1" +
               Function(0xD5, 0x04, WideText("fig")) + "7" + Function(0xD5, 0x05, "") + cell +
               "c1" + row + "a2" + cell + "b2" + cell + "c2" + TableFunction(0x11) + kHardReturn +
               Function(0xDF, 1, box_data, {3, 4}) + "After" + kHardReturn;
    return doc;
}

Document AttributeRuns() {
    Document doc;
    // A string, because adding a bare character to a literal such as "Plain" would move a pointer
    // instead of appending.
    const std::string blank(1, kSoftSpace);
    // "\x20" is kept apart from "e", which would otherwise be read as another hex digit. The
    // nested pair closes in reverse order, 8 before 12.
    doc.text = "Plain" + blank + AttributeOn(12) + "bold" + AttributeOff(12) + blank +
               AttributeOn(8) + "italic" + AttributeOff(8) + blank + AttributeOn(14) +
               "underlined" + AttributeOff(14) + blank + "x" + AttributeOn(5) + "2" +
               AttributeOff(5) + blank + "H" + AttributeOn(6) + "2" + AttributeOff(6) + "O" +
               kHardReturn + AttributeOn(12) + AttributeOn(8) + "both" + AttributeOff(8) +
               AttributeOff(12) + blank + "Stra" + "\x20"s + "e" + blank + "caf" +
               ExtendedChar(1, 41) + blank + "na" + ExtendedChar(1, 57) + "ve" + kHardReturn;
    return doc;
}

Document ReplacedHeader() {
    Document doc;
    doc.packets.push_back(Packet{0x08, TextPacket("Old"s + kSoftSpace + "header"), 2});
    doc.packets.push_back(Packet{0x08, TextPacket("New"s + kSoftSpace + "header"), 2});
    // Both header functions and both packets are present in full, so only the undo marks tell a
    // reader which header counts.
    doc.text = Undo(0) + Function(0xD6, 0, "\x03", {1}) + Undo(1) + Undo(2) +
               Function(0xD6, 0, "\x03", {2}) + Undo(3) + "Body" + kHardReturn;
    return doc;
}

// Builds every document anew on each call. A new sample reaches the suites that use this list only
// when it is added here.
std::vector<std::pair<std::string, Document>> SampleDocuments() {
    return {{"four-parts", FourParts()},
            {"attribute-runs", AttributeRuns()},
            {"replaced-header", ReplacedHeader()}};
}

}  // namespace wp6test

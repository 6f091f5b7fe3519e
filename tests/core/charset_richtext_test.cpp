// Character-set tables, and rich text: the body builder, paragraphs and CD files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_env.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::CoreEnv;

// Direction 1 turns table text into the core's UTF-8 and 0 turns it back. The returned count alone
// sets the result's length, so zero bytes and missing terminators do no harm, and a smaller room
// shows how output is cut off.
std::string Translate(CoreHandle table, const std::string& text, uint16_t direction,
                      uint16_t room = 200) {
    std::vector<char> out(room);
    uint16_t n = CoreCharsetTranslate(text.data(), static_cast<uint16_t>(text.size()), out.data(),
                                      room, CoreHandleLock(table), direction);
    CoreHandleUnlock(table);
    return std::string(out.data(), n);
}

TEST(CoreCharsets, CodePagesTranslateToAndFromTheCoresSet) {
    CoreHandle cp1252 = 0;
    ASSERT_EQ(CoreCharsetLoad("q_cp1252.cls", &cp1252, 0), 0);
    EXPECT_EQ(Translate(cp1252, "Caf\xE9", 1), "Caf\xC3\xA9");  // to UTF-8
    EXPECT_EQ(Translate(cp1252, "Caf\xC3\xA9", 0), "Caf\xE9");
    EXPECT_EQ(Translate(cp1252, "\xE2\x82\xAC", 0), "\x80");                 // the euro sign
    // The three bytes of the unknown character give one "?", so a mark stands for a character and
    // not for a byte.
    EXPECT_EQ(Translate(cp1252, "a\xE6\x97\xA5z", 0), "a?z");                // no such character
    // Three characters need 6 bytes in UTF-8. With room for 5 the third does not fit, so the
    // result ends after 4 bytes and the fifth stays unused.
    EXPECT_EQ(Translate(cp1252, "\xE9\xE9\xE9", 1, 5), "\xC3\xA9\xC3\xA9");  // whole only
    uint16_t ids[2] = {};
    ASSERT_EQ(CoreCharsetSelect(CoreHandleLock(cp1252), ids), 0);
    EXPECT_EQ(ids[0], CORE_CHARSET_CORE_ID);
    EXPECT_EQ(ids[1], 82);
    CoreHandleFree(cp1252);
    CoreHandle table = 0;
    EXPECT_EQ(CoreCharsetLoad("q_cpnone.cls", &table, 0), CORE_ERR_NO_SUCH_CHARSET);
    // A name that is a path gets the same status as an unknown table.
    EXPECT_EQ(CoreCharsetLoad("../../etc/passwd", &table, 0), CORE_ERR_NO_SUCH_CHARSET);
    // Cuts at whole characters: the core's set, and a double-byte code page.
    const char* utf8 = "ab\xC3\xA9";
    // The end pointer comes first, then the start of the text. Offset 3 falls between C3 and A9,
    // so one byte must go; offset 4 lies after the whole character, so none does.
    EXPECT_EQ(CoreCharsetTrimPartial(utf8 + 3, utf8, CoreCharsetTable()), 1);
    EXPECT_EQ(CoreCharsetTrimPartial(utf8 + 4, utf8, CoreCharsetTable()), 0);
    ASSERT_EQ(CoreCharsetLoad("q_cp932.cls", &table, 0), 0);
    const char* sjis = "\x82\xA0\x82";
    // 82 A0 is one whole character and the last 82 a lead byte without its partner. Since 82 can
    // also be a second byte, the text has to be judged from its start.
    EXPECT_EQ(CoreCharsetTrimPartial(sjis + 3, sjis, CoreHandleLock(table)), 1);
    EXPECT_EQ(CoreCharsetTrimPartial(sjis + 2, sjis, CoreHandleLock(table)), 0);
    CoreHandleFree(table);
    // The platform's set by its locale.
    ::setenv("LC_ALL", "de_DE.ISO-8859-1", 1);
    char native[256];
    CoreCharsetNativeName(native);
    EXPECT_STREQ(native, "q_cp1252.cls");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    CoreCharsetNativeName(native);
    EXPECT_STREQ(native, "q_cputf8.cls");
    ASSERT_EQ(CoreCharsetLoad(native, &table, 0), 0);
    CoreCharsetSelect(CoreHandleLock(table), ids);
    EXPECT_EQ(ids[1], 256);  // the core's own set: nothing to translate
    CoreHandleFree(table);
}

// Copies by length, so an empty paragraph becomes an empty string and the text needs no
// terminator.
CoreStatus Collect(void* context, const char* text, uint32_t length) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(text, length);
    return 0;
}

// Reads an item back as one string per paragraph. Any read failure gives an empty list, which is
// how the last check of the rich text test sees that an item was never written.
std::vector<std::string> Paragraphs(CoreNote note, const char* item) {
    uint16_t type = 0;
    CoreHandle value = 0;
    uint32_t length = 0;
    std::vector<std::string> out;
    if (CoreNoteReadItem(note, item, CORE_WHOLE, 0, &type, &value, &length) != 0) return out;
    EXPECT_EQ(type, CORE_TYPE_RICHTEXT);
    const auto* v = static_cast<const char*>(CoreHandleLock(value));
    // The item value starts with its two-byte type word, so the paragraphs begin at offset 2 and
    // are 2 bytes shorter than the value.
    CoreRichTextParagraphs(v + 2, length - 2, Collect, &out);
    CoreHandleUnlock(value);
    return out;
}

// Shifting writes the low byte first on any machine: 12 becomes 0C 00.
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}
// The size field counts the data without the eight header bytes. A break with no data is therefore
// a record of exactly eight bytes with size 0.
void Record(std::string& s, uint16_t kind, const std::string& data) {
    Put16(s, kind);
    Put16(s, 0);
    Put32(s, static_cast<uint32_t>(data.size()));
    s += data;
}

TEST(CoreRichText, TheBuilderWritesParagraphsAndImportsCdFiles) {
    CoreEnv env;
    CoreNote note = 0;
    ASSERT_EQ(CoreNoteCreate(0, &note), 0);
    CoreHandle builder = 0;
    ASSERT_EQ(CoreRichTextCreate(note, "Body", &builder), 0);
    CoreParaStyle style;
    CoreTextStyleInit(&style);
    uint32_t id = 0;
    ASSERT_EQ(CoreRichTextDefineStyle(builder, "NoteText", &style, &id), 0);
    // The blank line between the two pairs of line ends must survive as an empty paragraph, which
    // makes four paragraphs from this text.
    const std::string text = "first line\r\nsecond line\r\n\r\nfourth";
    ASSERT_EQ(CoreRichTextAddText(builder, id, 0xa000001, text.data(),
                                  static_cast<uint32_t>(text.size()), "\r\n", 10, 0),
              0);
    // Text in a file, in a code page of its own.
    testfiles::WriteFile(env.File("body.txt"), "Caf\xE9\n");
    CoreHandle cp1252 = 0;
    ASSERT_EQ(CoreCharsetLoad("q_cp1252.cls", &cp1252, 0), 0);
    const std::string path = env.File("body.txt");
    // The text passed here is the path, while the paragraph that results holds the content of the
    // file, with byte E9 translated to C3 A9 through the table.
    ASSERT_EQ(CoreRichTextAddText(builder, id, 0xa000001, path.data(),
                                  static_cast<uint32_t>(path.size()), "\r\n", 11, cp1252),
              0);
    CoreHandleFree(cp1252);
    // A CD file with a style of its own, a bold run and a line break.
    std::string cd = "VLCD";
    Put16(cd, 1);
    Put16(cd, 0);
    std::string style_data;
    Put32(style_data, 5);
    style_data += std::string(22, '\0');
    Record(cd, CORE_CD_STYLE, style_data);
    std::string para;
    // This 5 is the number that opened the style record, which ties the paragraph to that style.
    Put32(para, 5);
    Put32(para, 0);
    Record(cd, CORE_CD_PARAGRAPH, para);
    std::string run;
    Put32(run, CORE_CD_BOLD);
    Put16(run, 12);
    // The 5 is the length of the font name. The run's text has no length of its own: it is what
    // remains of the record after the name.
    Put16(run, 5);
    run += "Arial";
    Record(cd, CORE_CD_TEXT, run + "bold");
    Record(cd, CORE_CD_BREAK, "");
    std::string plain;
    Put32(plain, 0);
    // These four zero bytes fill both 16-bit fields, so the font name has length 0 and the text
    // starts at byte 8.
    Put32(plain, 0);
    Record(cd, CORE_CD_TEXT, plain + "after");
    testfiles::WriteFile(env.File("import.cd"), cd);
    ASSERT_EQ(CoreImportCd(builder, env.File("import.cd").c_str(), 0), 0);
    // A damaged file adds nothing.
    testfiles::WriteFile(env.File("bad.cd"), cd.substr(0, cd.size() - 3));
    // The last record announces 13 bytes of data and only 10 are left. The records before it are
    // whole, yet none of them may reach the body, so the file has to be checked before anything is
    // added.
    EXPECT_EQ(CoreImportCd(builder, env.File("bad.cd").c_str(), 0), CORE_ERR_NOTE_DAMAGED);
    testfiles::WriteFile(env.File("worse.cd"), "VLCD\x01");
    EXPECT_EQ(CoreImportCd(builder, env.File("worse.cd").c_str(), 0), CORE_ERR_NOTE_DAMAGED);
    // Closing writes the item into the note, so it must come before the paragraphs are read. The
    // line break of the imported file reads back as a space in "bold after".
    ASSERT_EQ(CoreRichTextClose(builder, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Paragraphs(note, "Body"),
              (std::vector<std::string>{"first line", "second line", "", "fourth", "Caf\xC3\xA9",
                                        "bold after"}));
    // A builder freed unwritten leaves the note as it was.
    ASSERT_EQ(CoreRichTextCreate(note, "Other", &builder), 0);
    ASSERT_EQ(CoreRichTextFree(builder), 0);
    EXPECT_TRUE(Paragraphs(note, "Other").empty());
    CoreNoteClose(note);
}

}  // namespace

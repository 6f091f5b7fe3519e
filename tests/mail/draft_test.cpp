// Drafts, attributes, recipients, bodies and sending, and vlmailhost end to end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../mapi/mail/src/records.h"
#include "host_process.h"
#include "mail_env.h"

using namespace mailtest;

namespace {

std::string ItemText(MailHandle draft, const char* item) {
    auto* d = static_cast<MailDraft*>(CoreHandleLock(draft));
    if (d == nullptr) return "<no draft>";
    char text[512] = "";
    int found = CoreNoteGetText(d->note, item, text, sizeof text);
    CoreHandleUnlock(draft);
    return found != 0 ? std::string(text) : std::string("<none>");
}

// The record starts zeroed and snprintf cuts and terminates the texts to their fields. The kind
// argument goes into address_kind alone; name_kind is 63 in each entry.
MailRecipientEntry Entry(const char* name, const char* address, uint32_t kind) {
    MailRecipientEntry e{};
    e.name_kind = 63;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.address, sizeof e.address, "%s", address);
    e.address_kind = kind;
    return e;
}

// The id starts at 7 so that the check for 0 proves MailSend wrote to it, also when the send is
// refused. A draft that does not lock returns its error before that check. The unlock runs
// whatever the send gave.
MailResult Send(MailHandle draft) {
    MailDraft* d = nullptr;
    MailResult r = MailDraftLock(draft, &d);
    if (r != MAIL_OK) return r;
    CoreNoteId id = 7;
    r = MailSend(d, nullptr, nullptr, nullptr, nullptr, &id);
    EXPECT_EQ(id, 0u);
    MailDraftUnlock(d);
    return r;
}

// The address is that of the by-value parameter, which lives only until this call returns.
MailResult Set16(MailHandle draft, uint32_t selector, uint16_t value) {
    return MailSetAttribute(draft, selector, 1, MAIL_VALUE_16, &value);
}

}  // namespace

// The calls share one draft and build on each other: several checks read what an earlier call
// left, so their order matters.
TEST(MailDraft, ClassesAndSelectors) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    MailHandle memo = 0, other = 0;
    ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &memo), MAIL_OK);
    ASSERT_EQ(MailDraftCreate(s.handle(), "IPM.Note.Custom", &other), MAIL_OK);
    MailHandle none = 0;
    EXPECT_EQ(MailDraftCreate(s.handle(), nullptr, &none), MAIL_BAD_ARGUMENT);
    // VMC_MAIL gives a Form of Memo and no MessageType; another class name is kept as the
    // MessageType and gets no Form. Importance starts at N without being set.
    EXPECT_EQ(ItemText(memo, "Form"), "Memo");
    EXPECT_EQ(ItemText(memo, "MessageType"), "<none>");
    EXPECT_EQ(ItemText(other, "MessageType"), "IPM.Note.Custom");
    EXPECT_EQ(ItemText(other, "Form"), "<none>");
    EXPECT_EQ(ItemText(memo, "Importance"), "N");

    // Setting 60 to 0 ends in N here, but in C once selector 21 has been set to 1, so the same
    // call is made on both sides of it.
    EXPECT_EQ(Set16(memo, 60, 0), MAIL_OK);
    EXPECT_EQ(ItemText(memo, "DeliveryReport"), "N");
    EXPECT_EQ(Set16(memo, 21, 1), MAIL_OK);
    EXPECT_EQ(Set16(memo, 60, 0), MAIL_OK);
    EXPECT_EQ(ItemText(memo, "DeliveryReport"), "C");
    // 3 is out of range and must leave the old N in place; 2 is accepted and shows in two items,
    // Importance and DeliveryPriority.
    EXPECT_EQ(Set16(memo, 71, 3), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(ItemText(memo, "Importance"), "N");
    EXPECT_EQ(Set16(memo, 71, 2), MAIL_OK);
    EXPECT_EQ(ItemText(memo, "Importance"), "H");
    EXPECT_EQ(ItemText(memo, "DeliveryPriority"), "H");
    // The value is stored as decimal text, so 0x4000 reads back as 16384.
    EXPECT_EQ(Set16(memo, 82, 0x4000), MAIL_OK);
    EXPECT_EQ(ItemText(memo, "MessageSensitivity"), "16384");
    EXPECT_EQ(Set16(memo, 82, 4), MAIL_BAD_ARGUMENT);
    // Two kinds of refusal: selector 25 is reported as unsupported, while 999 further down counts
    // as a bad argument.
    EXPECT_EQ(Set16(memo, 25, 0), MAIL_UNSUPPORTED);
    EXPECT_EQ(Set16(memo, 23, 2), MAIL_BAD_ARGUMENT);
    // The value 1 is accepted for selector 23 when it comes as MAIL_VALUE_16; here a 1 comes under
    // type 4 and is refused, so the type is checked as well as the value.
    EXPECT_EQ(MailSetAttribute(memo, 23, 1, 4, "\1\0\0\0"), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(Set16(memo, 999, 0), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(MailSetAttribute(memo, 91, 0, MAIL_TEXT_NUL, "x"), MAIL_BAD_HANDLE);
    EXPECT_EQ(MailSetAttribute(memo, 91, 1, MAIL_TEXT_NUL, nullptr), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(MailSetAttribute(memo, 91, 1, MAIL_TEXT_NUL, "Lunch at noon"), MAIL_OK);
    EXPECT_EQ(ItemText(memo, "Subject"), "Lunch at noon");
    // A small number in the type's place acts as a byte count: 5 keeps "conve" of "conversation".
    EXPECT_EQ(MailSetAttribute(memo, 15, 1, 5, "conversation"), MAIL_OK);
    EXPECT_EQ(ItemText(memo, "ConversationID"), "conve");
    const uint32_t flags = 4096;
    EXPECT_EQ(MailSetAttribute(memo, 277, 1, MAIL_VALUE_32, &flags), MAIL_OK);
    EXPECT_EQ(ItemText(memo, "$MapiMessageFlags"), "4096");
    // The date packs year, month and day as year << 16, month << 8 and day, so this is 30 February
    // 1996. The result is MAIL_FAILURE, not MAIL_BAD_ARGUMENT, and no PostedDate may be left
    // behind.
    MailDateRecord bad{45, (1996u << 16) | (2u << 8) | 30u, 0};
    EXPECT_EQ(MailSetAttribute(memo, 19, 1, MAIL_VALUE_DATE, &bad), MAIL_FAILURE);
    EXPECT_EQ(ItemText(memo, "PostedDate"), "<none>");
    // A name without an address is enough for selector 34; an entry with both empty is refused.
    MailRecipientEntry from = Entry("CN=Bob Roe/O=Acme", "", 63);
    EXPECT_EQ(MailSetAttribute(memo, 34, 1, 0, &from), MAIL_OK);
    MailRecipientEntry nobody = Entry("", "", 63);
    EXPECT_EQ(MailSetAttribute(memo, 34, 1, 0, &nobody), MAIL_BAD_ARGUMENT);

    EXPECT_EQ(MailMessageClose(memo), MAIL_OK);
    EXPECT_EQ(MailMessageClose(memo), MAIL_BAD_HANDLE);
    // A live handle of another kind is refused just like a closed one. In the same way
    // MailMessageLock below refuses a draft, although MailMessageClose accepts one.
    EXPECT_EQ(MailMessageClose(s.handle()), MAIL_BAD_HANDLE);
    void* message = nullptr;
    EXPECT_EQ(MailMessageLock(other, &message), MAIL_BAD_HANDLE);
    // The session's close frees the draft left open.
}

// Nothing is sent here, so the note found in the mail file can only come from closing the draft.
// The inner block ends the session before the file is dumped.
TEST(MailDraft, SaveOnCloseWithoutRecipients) {
    MailEnv env;
    {
        Session s;
        ASSERT_EQ(s.result(), MAIL_OK);
        MailHandle d = 0;
        ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
        EXPECT_EQ(MailSetAttribute(d, 91, 1, MAIL_TEXT_NUL, "Kept draft"), MAIL_OK);
        EXPECT_EQ(MailSetAttribute(d, 42, 1, MAIL_TEXT_NUL, "Work"), MAIL_OK);
        // The size is given without a terminator: 11 bytes for "Hello there".
        MailDataBlock body{11, "Hello there", 0, nullptr};
        EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_TEXT", 0, nullptr, &body, 1), MAIL_OK);
        // Without this selector or 135 the test asks for no save; it must be set before the close
        // below.
        EXPECT_EQ(Set16(d, 23, 1), MAIL_OK);
        EXPECT_EQ(MailMessageClose(d), MAIL_OK);
    }
    std::string dump = env.Dump(kMailFile);
    EXPECT_NE(dump.find("Kept draft"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Hello there"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Work"), std::string::npos) << dump;
    // A draft without recipients must not get recipient items, not even empty ones.
    EXPECT_EQ(dump.find("SendTo"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("CopyTo"), std::string::npos) << dump;
}

// Selector 135 marks the draft for saving, so closing it writes the note; typed items take a
// number, a text and a date record of their exact sizes.
TEST(MailDraft, TypeIconSavesOnCloseAndTypedItems) {
    MailEnv env;
    {
        Session s;
        ASSERT_EQ(s.result(), MAIL_OK);
        MailHandle d = 0;
        ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
        // The same eight-byte NUMBER is offered twice: refused as a 32-bit value, accepted as an
        // 8-byte one.
        NUMBER icon = 158;
        EXPECT_EQ(MailSetAttribute(d, 135, 1, MAIL_VALUE_32, &icon), MAIL_BAD_ARGUMENT);
        EXPECT_EQ(MailSetAttribute(d, 135, 1, MAIL_VALUE_8BYTE, &icon), MAIL_OK);
        EXPECT_EQ(MailSetAttribute(d, 91, 1, MAIL_TEXT_NUL, "Saved by its icon"), MAIL_OK);

        // The second word holds the hour << 24 and the minute << 16, so the record stands for
        // 1996-03-15 12:30:00, the text expected in the dump.
        const MailDateRecord due{MAIL_DATE_TAG, (1996u << 16) | (3u << 8) | 15u,
                                 (12u << 24) | (30u << 16)};
        MailDataBlock time{sizeof due, &due, 0, nullptr};
        EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_TYPED, "VORLIN_TYPE_TIME", 0, "DueDate", &time, 0),
                  MAIL_OK);
        struct Case {
            const char* type;
            const char* item;
            MailDataBlock data;
            MailResult result;
        };
        const MailDateRecord bad_month{MAIL_DATE_TAG, (1996u << 16) | (13u << 8) | 15u, 0};
        const NUMBER n = 2.5;
        // Each refused row breaks one rule: 8 bytes of a longer record, month 13, no item name, no
        // type, and a size with no buffer, where naming a file does not help. The last two rows
        // show the exact sizes that pass, 8 for a number and 5 for "words".
        const Case cases[] = {
            {"VORLIN_TYPE_TIME", "Short", {8, &due, 0, nullptr}, MAIL_BAD_ARGUMENT},
            {"VORLIN_TYPE_TIME",
             "Month13",
             {sizeof bad_month, &bad_month, 0, nullptr},
             MAIL_BAD_ARGUMENT},
            {"VORLIN_TYPE_TIME", "", {sizeof due, &due, 0, nullptr}, MAIL_BAD_ARGUMENT},
            {"", "Untyped", {sizeof due, &due, 0, nullptr}, MAIL_BAD_ARGUMENT},
            {"VORLIN_TYPE_TIME", "NoBuffer", {12, nullptr, 0, "file"}, MAIL_BAD_ARGUMENT},
            {"VORLIN_TYPE_NUMBER", "Ratio", {8, &n, 0, nullptr}, MAIL_OK},
            {"VORLIN_TYPE_TEXT", "Note", {5, "words", 0, nullptr}, MAIL_OK},
        };
        for (const Case& c : cases)
            EXPECT_EQ(MailWriteTypedItem(d, c.type, c.item, &c.data), c.result) << c.item;
        EXPECT_EQ(MailMessageClose(d), MAIL_OK);
    }
    const std::string dump = env.Dump(kMailFile);
    // The line end is part of each text, so a longer value such as 2.55 would not pass for 2.5.
    for (const char* want : {"Subject: Saved by its icon\n", "$TypeIcon: 158\n",
                             "DueDate: 1996-03-15 12:30:00\n", "Ratio: 2.5\n", "Note: words\n"})
        EXPECT_NE(dump.find(want), std::string::npos) << want << dump;
    // Refused rows are looked up by item name; the row with an empty name has none to look for.
    for (const char* absent : {"Short", "Month13", "Untyped", "NoBuffer"})
        EXPECT_EQ(dump.find(absent), std::string::npos) << absent << dump;
}

TEST(MailDraft, RecipientsCategoriesAndSending) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    MailHandle d = 0;
    ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
    // The refused send must leave the draft usable, since the calls below go on with the same
    // handle.
    EXPECT_EQ(Send(d), MAIL_NO_RECIPIENTS);
    // The two kinds differ in what reaches the box: for 63 the address gives "Bob Roe", while for
    // 101 the name "Carl Poe/Acme" is used and carl@elsewhere must not appear.
    MailRecipientEntry to = Entry("Bob", "CN=Bob Roe/O=Acme", 63);
    MailRecipientEntry listed = Entry("Carl Poe/Acme", "carl@elsewhere", 101);
    EXPECT_EQ(MailAddRecipient(d, 263, &to, -1), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(MailAddRecipient(d, MAIL_CLASS_TO, nullptr, -1), MAIL_BAD_ARGUMENT);
    ASSERT_EQ(MailAddRecipient(d, MAIL_CLASS_TO, &to, -1), MAIL_OK);
    ASSERT_EQ(MailAddRecipient(d, MAIL_CLASS_CC, &listed, -1), MAIL_OK);
    EXPECT_EQ(MailSetAttribute(d, 42, 1, MAIL_TEXT_NUL, "Work"), MAIL_OK);
    EXPECT_EQ(MailSetAttribute(d, 42, 1, MAIL_TEXT_NUL, "Home"), MAIL_OK);
    MailDataBlock body{5, "Hello", 0, nullptr};
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_TEXT", 0, nullptr, &body, 1), MAIL_OK);
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_HTML", 0, nullptr, &body, 1),
              MAIL_TYPE_UNSUPPORTED);
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_TEXT", 1, nullptr, &body, 1),
              MAIL_BAD_ARGUMENT);
    EXPECT_EQ(MailWriteItem(d, 5, "VMC_TEXT", 0, nullptr, &body, 1), MAIL_BAD_ARGUMENT);
    NUMBER n = 42;
    MailDataBlock number{8, &n, 0, nullptr};
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_TYPED, "VORLIN_TYPE_NUMBER", 0, "Count", &number, 0),
              MAIL_OK);
    number.size = 4;
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_TYPED, "VORLIN_TYPE_NUMBER", 0, "Count", &number, 0),
              MAIL_BAD_ARGUMENT);
    // The size is still 4, wrong for a number too, yet the answer names the unsupported type.
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_TYPED, "VORLIN_TYPE_BLOB", 0, "Count", &number, 0),
              MAIL_TYPE_UNSUPPORTED);
    ASSERT_EQ(Send(d), MAIL_OK);
    // The handle is done with after a successful send.
    EXPECT_EQ(Set16(d, 71, 1), MAIL_BAD_HANDLE);

    std::string box = env.Dump("mail.box");
    EXPECT_NE(box.find("Bob Roe"), std::string::npos) << box;
    EXPECT_NE(box.find("Carl Poe"), std::string::npos) << box;
    EXPECT_EQ(box.find("carl@elsewhere"), std::string::npos) << box;
    EXPECT_NE(box.find("Home"), std::string::npos) << box;
    // No keep-copy choice was made for this draft, so the copy in the mail file is the default;
    // the second draft turns it off with selector 81.
    std::string kept = env.Dump(kMailFile);
    EXPECT_NE(kept.find("Hello"), std::string::npos) << kept;

    // One category is a text, none an empty text; keep-copy 0 leaves the mail file alone.
    MailHandle d2 = 0;
    ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d2), MAIL_OK);
    // A blind copy alone counts as a recipient, so this send is not refused.
    ASSERT_EQ(MailAddRecipient(d2, MAIL_CLASS_BCC, &to, -1), MAIL_OK);
    EXPECT_EQ(MailSetAttribute(d2, 91, 1, MAIL_TEXT_NUL, "Not kept"), MAIL_OK);
    EXPECT_EQ(Set16(d2, 81, 0), MAIL_OK);
    ASSERT_EQ(Send(d2), MAIL_OK);
    EXPECT_EQ(env.Dump(kMailFile).find("Not kept"), std::string::npos);
    EXPECT_NE(env.Dump("mail.box").find("Not kept"), std::string::npos);
}

TEST(MailDraft, RtfFailureLeavesNoTemporaryFile) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    MailHandle d = 0;
    ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
    const std::string junk = "this is not RTF at all";
    MailDataBlock rtf{static_cast<uint32_t>(junk.size()), junk.data(), 0, nullptr};
    // Only failure is asked for, not a certain code; what matters is that no temporary file
    // outlives it.
    EXPECT_NE(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_RTF", 0, nullptr, &rtf, 1), MAIL_OK);
    EXPECT_TRUE(MailEnv::TempLeftovers().empty());
    std::string longer(300, 'a');
    // With no buffer the block names a file instead. The 300-character name is refused for RTF and
    // plain text alike.
    MailDataBlock file{0, nullptr, 0, longer.c_str()};
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_RTF", 0, nullptr, &file, 1), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_TEXT", 0, nullptr, &file, 1),
              MAIL_BAD_ARGUMENT);
}

// The reader's warnings still give a body: a character no code page holds is left out (12),
// a document cut short keeps what was read (5).
TEST(MailDraft, RtfBodiesWithWarningsKeepWhatWasRead) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    // The first text has a byte with no character in code page 874; the second lacks its closing
    // brace.
    const struct {
        const char* subject;
        std::string rtf;
        const char* body;
    } cases[] = {
        {"Thai", "{\\rtf1\\ansi\\ansicpg874\\deff0 Hello \\'a1 world\\par}", "Body| Hello world\n"},
        {"Cut", "{\\rtf1\\ansi Cut {\\b short} here", "Body| Cut short here\n"},
    };
    for (const auto& c : cases) {
        MailHandle d = 0;
        ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
        EXPECT_EQ(MailSetAttribute(d, 91, 1, MAIL_TEXT_NUL, c.subject), MAIL_OK);
        MailRecipientEntry to = Entry("Bob", "CN=Bob Roe/O=Acme", 63);
        ASSERT_EQ(MailAddRecipient(d, MAIL_CLASS_TO, &to, -1), MAIL_OK);
        MailDataBlock rtf{static_cast<uint32_t>(c.rtf.size()), c.rtf.data(), 0, nullptr};
        EXPECT_EQ(MailWriteItem(d, MAIL_ITEM_BODY, "VMC_RTF", 0, nullptr, &rtf, 1), MAIL_OK)
            << c.subject;
        ASSERT_EQ(Send(d), MAIL_OK);
    }
    EXPECT_TRUE(MailEnv::TempLeftovers().empty());
    // Both messages are in one box, so it is dumped once after the loop. "Hello " and " world"
    // meet with two blanks where the character was dropped, which the folding makes one.
    std::string box = env.Dump("mail.box");
    // Blanks folded: the left-out character leaves its neighbours' blanks.
    for (size_t at = box.find("  "); at != std::string::npos; at = box.find("  "))
        box.erase(at, 1);
    for (const auto& c : cases)
        EXPECT_NE(box.find(c.body), std::string::npos) << c.body << box;
}

TEST(MailDraft, HostCharsetTextIsStoredInTheCoreSet) {
    MailEnv env;
    Session s(nullptr, 16);
    ASSERT_EQ(s.result(), MAIL_OK);
    MailHandle d = 0;
    ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
    EXPECT_EQ(MailSetAttribute(d, 91, 1, MAIL_TEXT_NUL, "Caf\xE9"), MAIL_OK);
    // The single byte E9 comes back as C3 A9, its UTF-8 form, so the text is converted when it is
    // set, before any save or send.
    EXPECT_EQ(ItemText(d, "Subject"), "Caf\xC3\xA9");
}

TEST(MailHost, SendsTextMail) {
    MailEnv env;
    testfiles::WriteFile(env.File("body.txt"), "First line\nSecond line\n");
    hosttest::Outcome o = hosttest::RunProgram(
        coretest::Bin("vlmailhost"),
        {"send", "--to", "CN=Bob Roe/O=Acme", "--to", "Carl Poe/Acme", "--subject", "Status",
         "--priority", "2", "--category", "Work", "--text", env.File("body.txt")});
    // The whole output is compared, so the program may print nothing but this result line; its
    // error text is shown if that fails.
    EXPECT_EQ(o.out, "MailResult 0x00000000\n") << o.err;
    std::string box = env.Dump("mail.box");
    for (const char* want :
         {"Memo", "Status", "Work", "First line", "Second line", "Bob Roe", "Carl Poe"})
        EXPECT_NE(box.find(want), std::string::npos) << want << "\n" << box;
    EXPECT_NE(env.Dump(kMailFile).find("Status"), std::string::npos);
    // A failed session still gives one result line on standard output, with another code; a
    // command line without its options gives the usage on standard error instead.
    hosttest::Outcome bad = hosttest::RunProgram(
        coretest::Bin("vlmailhost"),
        {"--password", "x", "send", "--to", "Bob", "--text", env.File("body.txt")});
    EXPECT_EQ(bad.out, "MailResult 0x0000000B\n");
    hosttest::Outcome usage = hosttest::RunProgram(coretest::Bin("vlmailhost"), {"send"});
    EXPECT_NE(usage.err.find("usage"), std::string::npos);
}

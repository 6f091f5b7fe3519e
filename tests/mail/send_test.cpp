// Sending: a send that fails and is tried again, a draft whose classes hold no names, and the
// outgoing box removed while a session sends into it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "../../mapi/mail/src/records.h"
#include "host_process.h"
#include "mail_env.h"

using namespace mailtest;

namespace {

MailRecipientEntry Entry(const char* address) {
    MailRecipientEntry e{};
    e.name_kind = 63;
    std::snprintf(e.name, sizeof e.name, "%s", address);
    std::snprintf(e.address, sizeof e.address, "%s", address);
    e.address_kind = MAIL_ADDRESS_ROUTED;
    return e;
}

MailResult Send(MailHandle draft) {
    MailDraft* d = nullptr;
    MailResult r = MailDraftLock(draft, &d);
    if (r != MAIL_OK) return r;
    CoreNoteId id = 0;
    r = MailSend(d, nullptr, nullptr, nullptr, nullptr, &id);
    MailDraftUnlock(d);
    return r;
}

MailResult WriteText(MailHandle draft, const std::string& text, int once) {
    MailDataBlock data{static_cast<uint32_t>(text.size()), text.data(), 0, nullptr};
    return MailWriteItem(draft, MAIL_ITEM_BODY, "VMC_TEXT", 0, nullptr, &data, once);
}

// A memo to Bob with a subject and a body, not yet sent.
MailHandle Memo(const Session& s, const char* subject, const std::string& body) {
    MailHandle d = 0;
    EXPECT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
    MailRecipientEntry to = Entry("CN=Bob Roe/O=Acme");
    EXPECT_EQ(MailAddRecipient(d, MAIL_CLASS_TO, &to, -1), MAIL_OK);
    EXPECT_EQ(MailSetAttribute(d, 91, 1, MAIL_TEXT_NUL, subject), MAIL_OK);
    EXPECT_EQ(WriteText(d, body, 1), MAIL_OK);
    return d;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(MailSend, AFailedSendKeepsTheDraftAndCanBeSentAgain) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    // An outgoing box that is no database: the core's delivery fails.
    testfiles::WriteFile(env.File("mail.box"), "not a database at all, only some text\n");
    MailHandle d = Memo(s, "Retried", "The first words");
    const MailResult failed = Send(d);
    EXPECT_EQ(failed & 0xFFFFu, MAIL_FAILURE);
    EXPECT_NE(failed >> 16, 0u);
    // The body was written by the send: a late write with the once flag does nothing.
    EXPECT_EQ(WriteText(d, "Late words", 1), MAIL_FAILURE);
    // The draft stays the caller's: its attributes still take values, and once the box is
    // usable the same draft goes out whole, once.
    EXPECT_EQ(MailSetAttribute(d, 42, 1, MAIL_TEXT_NUL, "Work"), MAIL_OK);
    ASSERT_EQ(::unlink(env.File("mail.box").c_str()), 0);
    ASSERT_EQ(Send(d), MAIL_OK);
    const std::string box = env.Dump("mail.box");
    EXPECT_EQ(Count(box, "Subject: Retried\n"), 1u) << box;
    EXPECT_EQ(Count(box, "Body| The first words\n"), 1u) << box;
    EXPECT_EQ(box.find("Late words"), std::string::npos) << box;
    EXPECT_NE(box.find("Categories: Work\n"), std::string::npos) << box;
    EXPECT_NE(box.find("Recipients: CN=Bob Roe/O=Acme\n"), std::string::npos) << box;
    // The copy kept in the mail file keeps "Recipients" too.
    EXPECT_NE(env.Dump(kMailFile).find("Recipients: CN=Bob Roe/O=Acme\n"), std::string::npos);
}

TEST(MailSend, ADraftWhoseClassesHoldNoNamesLosesRecipients) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    MailHandle d = 0;
    ASSERT_EQ(MailDraftCreate(s.handle(), "VMC_MAIL", &d), MAIL_OK);
    EXPECT_EQ(MailSetAttribute(d, 91, 1, MAIL_TEXT_NUL, "Nobody"), MAIL_OK);
    const std::string list = "Someone Else";
    MailDataBlock recipients{static_cast<uint32_t>(list.size()), list.data(), 0, nullptr};
    EXPECT_EQ(
        MailWriteItem(d, MAIL_ITEM_TYPED, "VORLIN_TYPE_TEXT", 0, "Recipients", &recipients, 0),
        MAIL_OK);
    // Marked as having recipients while every class is empty: the operations never leave a
    // draft so, but the send must not keep a "Recipients" item that no name stands behind.
    MailDraft* record = nullptr;
    ASSERT_EQ(MailDraftLock(d, &record), MAIL_OK);
    record->has_recipients = 1;
    MailDraftUnlock(record);
    ASSERT_EQ(Send(d), MAIL_OK);
    const std::string kept = env.Dump(kMailFile);
    EXPECT_NE(kept.find("Subject: Nobody\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("Recipients"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("SendTo"), std::string::npos) << kept;
}

TEST(MailSend, AnOutgoingBoxRemovedBetweenSendsIsMadeAgain) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    ASSERT_EQ(Send(Memo(s, "Before", "one")), MAIL_OK);
    ASSERT_NE(env.Dump("mail.box").find("Subject: Before\n"), std::string::npos);
    // Removed as a user removes a file, its journal files left where they are.
    ASSERT_EQ(::unlink(env.File("mail.box").c_str()), 0);
    ASSERT_EQ(Send(Memo(s, "After", "two")), MAIL_OK);
    std::string box = env.Dump("mail.box");
    EXPECT_NE(box.find("Subject: After\n"), std::string::npos) << box;
    EXPECT_EQ(box.find("Subject: Before\n"), std::string::npos) << box;
}

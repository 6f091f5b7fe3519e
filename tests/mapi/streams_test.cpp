// The body stream's modes as the send path uses them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "body_stream.h"
#include "host_process.h"
#include "provider_env.h"
#include "vlcore/vlcore.h"

using namespace mapitest;

namespace {

// Sends mail drafts whose bodies and attachments were written through BodyStreamCreate's streams,
// then looks for the results in the provider environment's dump. A Draft holds the session and the
// draft handle, and Args passes both to every stream along with the MAPI allocators, so a stream
// must not outlive its Draft. The tests release each stream before Send locks the draft and sends
// it. The Draft sits in an inner scope, so its session has ended by the time the dump is read.
struct Draft {
    mailtest::Session session{kPassword};
    MailHandle draft = 0;
    Draft() { EXPECT_EQ(MailDraftCreate(session.handle(), "VMC_MAIL", &draft), MAIL_OK); }
    xpp::BodyStreamArgs Args(uint32_t mode) const {
        xpp::BodyStreamArgs a;
        a.mode = mode;
        a.allocators = xpp::Allocators{MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer};
        a.session = session.handle();
        a.target = draft;
        return a;
    }
    // The unlock runs whatever the result, and the handle is cleared even when the send fails, so
    // a Draft is good for one Send.
    MailResult Send() {
        MailDraft* record = nullptr;
        MailResult r = MailDraftLock(draft, &record);
        CoreNoteId id = 0;
        if (r == MAIL_OK) r = MailSend(record, nullptr, nullptr, nullptr, nullptr, &id);
        MailDraftUnlock(record);
        draft = 0;
        return r;
    }
};

}  // namespace

TEST(BodyStream, TextChunksDiscardSeekAndStaging) {
    ProviderEnv env(false);
    {
        Draft d;
        MailRecipientEntry to{};
        to.name_kind = 63;
        to.address_kind = 63;
        std::strcpy(to.name, "CN=Bob Roe/O=Acme");
        std::strcpy(to.address, "CN=Bob Roe/O=Acme");
        ASSERT_EQ(MailAddRecipient(d.draft, MAIL_CLASS_TO, &to, -1), MAIL_OK);
        IStream* text = nullptr;
        ASSERT_EQ(xpp::BodyStreamCreate(d.Args(xpp::kModeText), &text), S_OK);
        std::string body;
        // Each round adds ten characters: a letter, eight equal digits and a blank. Round 27 gives
        // "b77777777 ", since 27 % 26 is 1 and 27 % 10 is 7.
        for (int i = 0; i < 1200; ++i)
            body += static_cast<char>('a' + i % 26) + std::string(8, '0' + i % 10) + " ";
        ASSERT_EQ(body.size(), 12000u);
        // The writes are 5000, 5000 and 2000 bytes. As 5000 is a multiple of ten, each write ends
        // just after a blank.
        for (size_t at = 0; at < body.size(); at += 5000) {
            const ULONG n = static_cast<ULONG>(std::min<size_t>(5000, body.size() - at));
            ULONG written = 0;
            EXPECT_EQ(text->Write(body.data() + at, n, &written), S_OK);
            EXPECT_EQ(written, n);
        }
        text->Release();

        IStream* discard = nullptr;
        ASSERT_EQ(xpp::BodyStreamCreate(d.Args(xpp::kModeDiscard), &discard), S_OK);
        ULONG written = 0;
        EXPECT_EQ(discard->Write("xyz", 3, &written), S_OK);
        EXPECT_EQ(written, 3u);
        ULARGE_INTEGER end{};
        LARGE_INTEGER zero{};
        // The discarding stream accepts all three bytes but reports its end at 2; the raw stream
        // below reports 9 after nine bytes.
        EXPECT_EQ(discard->Seek(zero, STREAM_SEEK_END, &end), S_OK);
        EXPECT_EQ(end.QuadPart, 2u);
        discard->Release();

        IStream* staging = nullptr;
        ASSERT_EQ(xpp::BodyStreamCreate(d.Args(xpp::kModeRaw), &staging), S_OK);
        EXPECT_EQ(staging->Write("{\\rtf1 x}", 9, &written), S_OK);
        EXPECT_EQ(staging->Seek(zero, STREAM_SEEK_END, &end), S_OK);
        EXPECT_EQ(end.QuadPart, 9u);
        char name[256];
        // The name is copied out while the stream is open, because it is needed after the Release
        // to see that the file went with the stream.
        xpp::BodyStreamHandOverName(staging, name, sizeof name);
        EXPECT_EQ(::access(name, F_OK), 0);
        staging->Release();
        EXPECT_NE(::access(name, F_OK), 0) << name;
        EXPECT_EQ(d.Send(), MAIL_OK);
    }
    std::string dump = env.Dump();
    std::string joined;
    // The prefix "Body| " is six characters long. The pieces are joined without a separator, so a
    // line break in the dump leaves no trace.
    for (const std::string& line : hosttest::Lines(dump))
        if (line.rfind("Body| ", 0) == 0) joined += line.substr(6);
    std::string expected;
    for (int i = 0; i < 1200; ++i)
        expected += static_cast<char>('a' + i % 26) + std::string(8, '0' + i % 10) + " ";
    // Blanks are dropped on both sides, so breaking the lines at a blank makes no difference. The
    // other 10800 characters must match in order, which also shows that neither "xyz" nor the
    // staged RTF got into the note.
    auto strip = [](std::string s) {
        std::string o;
        for (char c : s)
            if (c != ' ') o += c;
        return o;
    };
    EXPECT_EQ(strip(joined), strip(expected));
}

TEST(BodyStream, AttachmentNamedByTmpPathTakesTheFileName) {
    ProviderEnv env(false);
    {
        Draft d;
        MailRecipientEntry to{};
        to.name_kind = 63;
        to.address_kind = 63;
        std::strcpy(to.name, "CN=Bob Roe/O=Acme");
        std::strcpy(to.address, "CN=Bob Roe/O=Acme");
        ASSERT_EQ(MailAddRecipient(d.draft, MAIL_CLASS_TO, &to, -1), MAIL_OK);
        xpp::AttachmentRecord record{};
        record.kind = xpp::kItemAttachment;
        record.method = ATTACH_BY_REFERENCE;
        // The path ends in a temporary name and file_name in report.txt, so the dump tells which
        // of the two named the attachment.
        std::strcpy(record.path, "/tmp/spool/ATT12.TMP");
        std::strcpy(record.file_name, "C:\\docs\\report.txt");
        std::strcpy(record.file_name, "/docs/report.txt");
        xpp::BodyStreamArgs a = d.Args(xpp::kModeAttachment);
        a.item_kind = xpp::kItemAttachment;
        a.record = &record;
        IStream* s = nullptr;
        ASSERT_EQ(xpp::BodyStreamCreate(a, &s), S_OK);
        ULONG written = 0;
        EXPECT_EQ(s->Write("12345", 5, &written), S_OK);
        // This copy is taken after the write and before the Release, for the check that the
        // temporary file is gone.
        const std::string temp = record.temp_name;
        EXPECT_EQ(s->Commit(0), S_OK);
        // Five bytes were written and the field is 1, so it marks that something was written and
        // does not count bytes.
        EXPECT_EQ(record.written, 1u);
        s->Release();
        EXPECT_NE(::access(temp.c_str(), F_OK), 0);
        EXPECT_EQ(d.Send(), MAIL_OK);
    }
    EXPECT_NE(env.Dump().find("$FILE: attachment report.txt (5 bytes)"), std::string::npos)
        << env.Dump();
    // Leaks are counted after the Draft and its session have gone.
    EXPECT_EQ(Leaks(), 0u);
}

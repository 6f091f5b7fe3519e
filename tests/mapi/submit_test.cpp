// SubmitMessage: which recipients are taken, the names written, the body chosen, busy and
// cancelled submissions.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "provider_env.h"
#include "xpp.h"

using namespace mapitest;

namespace {

// PR_RESPONSIBILITY of each recipient row, in order.
std::string Responsibilities(IMessage* message) {
    // The result has one character per row, so "0100" would mean that only the second of four
    // recipients is marked.
    IMAPITable* table = nullptr;
    EXPECT_EQ(message->GetRecipientTable(0, &table), S_OK);
    // With a single column set, the property is at lpProps[0] in every row.
    SizedSPropTagArray<1> columns = {1, {PR_RESPONSIBILITY}};
    table->SetColumns(columns.get(), 0);
    SRowSet* rows = nullptr;
    // At most 100 rows are read; a longer recipient list would give a shortened string.
    EXPECT_EQ(table->QueryRows(100, 0, &rows), S_OK);
    std::string out;
    // MAPI puts an error tag in the column when a row lacks the property. The tag is therefore
    // compared before Value.b is read, and such a row counts as '0'.
    for (ULONG i = 0; i < rows->cRows; ++i)
        out += rows->aRow[i].lpProps[0].ulPropTag == PR_RESPONSIBILITY &&
                       rows->aRow[i].lpProps[0].Value.b != 0
                   ? '1'
                   : '0';
    FreeProws(rows);
    table->Release();
    return out;
}

// The reference and parameter values are dropped, so callers of this helper judge a submission by
// its result code, the recipient table and the dump.
HRESULT Submit(IXPLogon* logon, IMessage* message) {
    ULONG reference = 1;
    ULONG parameter = 0;
    return logon->SubmitMessage(0, message, &reference, &parameter);
}

}  // namespace

TEST(Submit, RecipientsTakenAndWritten) {
    ProviderEnv env;
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    // Only other address types: nothing is sent, and nothing is taken.
    IMessage* other = Message({{"SMTP", "Dan", "dan@example.com"}});
    // A submission with no recipient for this transport still succeeds; it is not reported as an
    // error.
    EXPECT_EQ(Submit(env.logon, other), S_OK);
    EXPECT_EQ(Responsibilities(other), "0");
    other->Release();
    EXPECT_EQ(env.Dump().find("Form: Memo"), std::string::npos);

    // The address is 3 + 80 + 7 = 90 characters long, and its row must be neither marked nor
    // written.
    const std::string long_address = "CN=" + std::string(80, 'x') + "/O=Acme";
    // The fourth value is the recipient type and the fifth the responsibility already set. The top
    // bit, 0x80000000, is MAPI_SUBMITTED, so Fay is a submitted To and Hal a submitted Bcc. Gil
    // has that bit and no type below it. After the submission rows 1 to 4 and row 9 are marked,
    // while Gil, Long, the nameless one and Dan are not.
    IMessage* message = Message({{"VORLIN", "Bob Roe", "CN=Bob Roe/O=Acme"},
                                 {"VORLIN", "'Carl Poe'", "CN=Carl Poe/O=Acme", "2"},
                                 {"VORLIN", "Eve", "CN=Eve/O=Acme", "1", "1"},
                                 {"VORLIN", "Fay", "CN=Fay/O=Acme", "0x80000001"},
                                 {"VORLIN", "Gil", "CN=Gil/O=Acme", "0x80000000"},
                                 {"VORLIN", "Long", long_address.c_str()},
                                 {"VORLIN", "", "CN=Nameless/O=Acme"},
                                 {"SMTP", "Dan", "dan@example.com", "3"},
                                 {"VORLIN", "Hal", "CN=Hal/O=Acme", "0x80000003"}});
    // Rows that cannot be used are passed over; they do not fail the submission.
    EXPECT_EQ(Submit(env.logon, message), S_OK);
    // Eve stays marked by the other transport; only Bob, Carl and Fay are taken here.
    EXPECT_EQ(Responsibilities(message), "111100001");
    message->Release();
    const std::string dump = env.Dump();
    // The names written are more than the recipients taken. Eve was marked beforehand and Gil
    // stays unmarked, yet both are listed under SendTo, just as the SMTP recipient Dan is listed
    // under BlindCopyTo.
    EXPECT_NE(dump.find("SendTo: CN=Bob Roe/O=Acme, CN=Eve/O=Acme, CN=Fay/O=Acme, CN=Gil/O=Acme"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("CopyTo: CN=Carl Poe/O=Acme"), std::string::npos) << dump;
    // A submitted blind copy stays a blind copy.
    EXPECT_NE(dump.find("BlindCopyTo: Dan, CN=Hal/O=Acme"), std::string::npos) << dump;
    // Looking for eight x's finds a shortened form of the long address as well as the whole of it.
    EXPECT_EQ(dump.find("xxxxxxxx"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Nameless"), std::string::npos) << dump;
}

TEST(Submit, BodyBusyCancelAndAttachments) {
    {
        ProviderEnv env;
        ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
        // The message gets a text body here and an RTF body below, so the dump shows which one is
        // chosen: the RTF.
        IMessage* message = Message({{"VORLIN", "Bob Roe", "CN=Bob Roe/O=Acme"}}, "The text body");
        const std::string rtf = "{\\rtf1\\ansi The RTF body\\par}";
        ULONG size = 0;
        BYTE* packed = nullptr;
        // The packed buffer comes from the MAPI allocator and is freed right after SetProps, which
        // takes its own copy of the values.
        ASSERT_EQ(mapistub::RtfCompress(reinterpret_cast<const BYTE*>(rtf.data()),
                                        static_cast<ULONG>(rtf.size()), true, &size, &packed),
                  S_OK);
        SPropValue value{};
        value.ulPropTag = PR_RTF_COMPRESSED;
        value.Value.bin = SBinary{size, packed};
        message->SetProps(1, &value, nullptr);
        MAPIFreeBuffer(packed);
        // A by value, B by reference, C by value, D by value and empty.
        const char* names[4] = {"a.txt", "b.txt", "c.txt", "d.txt"};
        // All four attachments carry a method, a file name, a path and a data property. Since
        // b.txt has data like the others, only its method, ATTACH_BY_REFERENCE, can be what keeps
        // it out of the note.
        for (int i = 0; i < 4; ++i) {
            ULONG number = 0;
            IAttach* attach = nullptr;
            ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, &attach), S_OK);
            // The directory is given so that the last check can show that it never reaches the
            // note; only the file name does.
            const std::string path = std::string("/home/ann/") + names[i];
            SPropValue props[4] = {};
            props[0].ulPropTag = PR_ATTACH_METHOD;
            props[0].Value.ul = i == 1 ? ATTACH_BY_REFERENCE : ATTACH_BY_VALUE;
            props[1] = Text(PR_ATTACH_FILENAME, names[i]);
            props[2] = Text(PR_ATTACH_PATHNAME, path.c_str());
            props[3].ulPropTag = PR_ATTACH_DATA_BIN;
            props[3].Value.bin =
                SBinary{i == 3 ? 0u : 5u, reinterpret_cast<BYTE*>(const_cast<char*>("bytes"))};
            EXPECT_EQ(attach->SetProps(4, props, nullptr), S_OK);
            attach->Release();
        }
        // A submission under way: a second one is busy.
        auto* logon = static_cast<xpp::Logon*>(env.logon);
        // The flag is set by hand, which gives the busy answer without a second thread. The same
        // message is then submitted again with success, so a refused submission leaves it usable.
        logon->status_code |= STATUS_OUTBOUND_ACTIVE;
        EXPECT_EQ(Submit(env.logon, message), MAPI_E_BUSY);
        logon->status_code &= ~STATUS_OUTBOUND_ACTIVE;
        EXPECT_EQ(Submit(env.logon, message), S_OK);
        message->Release();
        const std::string dump = env.Dump();
        EXPECT_NE(dump.find("Body| The RTF body"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("The text body"), std::string::npos) << dump;
        EXPECT_NE(dump.find("$FILE: attachment a.txt (5 bytes)"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("b.txt"), std::string::npos) << dump;
        EXPECT_NE(dump.find("$FILE: attachment c.txt (5 bytes)"), std::string::npos) << dump;
        // An empty attachment is written with 0 bytes rather than left out.
        EXPECT_NE(dump.find("$FILE: attachment d.txt (0 bytes)"), std::string::npos) << dump;
        EXPECT_EQ(dump.find("/home/ann"), std::string::npos) << dump;

        // The environment is closed and destroyed before the leak count, so what it still held is
        // not counted.
        env.Close();
    }
    EXPECT_EQ(Leaks(), 0u);
}

TEST(Submit, ReplyRecipientsQuotedNamesAndSender) {
    ProviderEnv env;
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    IMessage* message = Message({{"VORLIN", "Bob Roe", "CN=Bob Roe/O=Acme"},
                                 {"SMTP", "'Dan Doe'", "dan@example.com", "2"}});
    // Two reply recipients, then a third entry cut short by the list's own size.
    std::string flat;
    // Appends the four bytes in the machine's own order, as the list's count and size fields are
    // laid out in memory.
    auto put32 = [&](uint32_t v) { flat.append(reinterpret_cast<const char*>(&v), 4); };
    // The entries are built apart from the header, because the header must state their total size.
    std::string entries;
    for (const char* who : {"Ann", "Zed"}) {
        ULONG size = 0;
        BYTE* entry = nullptr;
        ASSERT_EQ(mapistub::OneOffCreate(who, "SMTP", (std::string(who) + "@example.com").c_str(),
                                         &size, &entry),
                  S_OK);
        entries.append(reinterpret_cast<const char*>(&size), 4);
        entries.append(reinterpret_cast<const char*>(entry), size);
        // Each entry is padded to a multiple of four: a size of 10 gets two zero bytes. The outer
        // % 4 makes a size of 8 get none instead of four. The size field before the entry leaves
        // the padding out.
        entries.append((4 - size % 4) % 4, '\0');
        MAPIFreeBuffer(entry);
    }
    // The third entry is nothing but a length, far larger than what is left of the list. A reader
    // that believed it would run past the end of the buffer.
    const uint32_t huge = 0x7FFFFFF0u;
    entries.append(reinterpret_cast<const char*>(&huge), 4);
    // The count still says three, so the count alone cannot tell a reader where to stop. The byte
    // size that follows covers the padding and the third entry's length field.
    put32(3);
    put32(static_cast<uint32_t>(entries.size()));
    flat += entries;
    SPropValue reply{};
    reply.ulPropTag = PR_REPLY_RECIPIENT_ENTRIES;
    // The value points into flat's own storage, so flat must not change before SetProps has run.
    reply.Value.bin =
        SBinary{static_cast<ULONG>(flat.size()), reinterpret_cast<BYTE*>(flat.data())};
    // A sender value of the wrong type is no sender.
    SPropValue sender{};
    // PR_SENDER_ENTRYID is a binary property. Changing only the type in the tag keeps the
    // property's number while the value holds a plain long.
    sender.ulPropTag = CHANGE_PROP_TYPE(PR_SENDER_ENTRYID, PT_LONG);
    sender.Value.l = 12;
    SPropValue values[2] = {reply, sender};
    ASSERT_EQ(message->SetProps(2, values, nullptr), S_OK);
    ULONG reference = 1;
    ULONG parameter = 0;
    EXPECT_EQ(env.logon->SubmitMessage(0, message, &reference, &parameter), S_OK);
    message->Release();
    const std::string dump = env.Dump();
    // The line break straight after Zed shows that the cut entry added nothing and did not cost
    // the two good ones before it.
    EXPECT_NE(dump.find("InReplyTo: Ann[Ann@example.com], Zed[Zed@example.com]\n"),
              std::string::npos)
        << dump;
    // The quotes became blanks (which the name lists trim).
    EXPECT_NE(dump.find("CopyTo: Dan Doe\n"), std::string::npos) << dump;
    // This name is not among the message's properties or recipients, so it does not come from the
    // ill-typed sender value.
    EXPECT_NE(dump.find("From: CN=Ann Lee/O=Acme"), std::string::npos) << dump;
}

TEST(Submit, SecondSubmissionDuringOneIsBusy) {
    ProviderEnv env;
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    // The first message's table answers slowly, so that the second comes during it.
    IMessage* slow = nullptr;
    ASSERT_EQ(mapistub::MessageCreate(&slow, 1000), S_OK);
    SPropValue row[3] = {Text(PR_ADDRTYPE, "VORLIN"), Text(PR_DISPLAY_NAME, "Bob Roe"),
                         Text(PR_EMAIL_ADDRESS, "CN=Bob Roe/O=Acme")};
    // ADRLIST ends in an array of entries, so the block is sized by CbNewADRLIST for one entry and
    // not by sizeof.
    std::vector<char> block(CbNewADRLIST(1));
    auto* list = reinterpret_cast<ADRLIST*>(block.data());
    list->cEntries = 1;
    // The entry only points at row, which stays this test's own array and is not freed through
    // MAPI.
    list->aEntries[0] = ADRENTRY{0, 3, row};
    ASSERT_EQ(slow->ModifyRecipients(MODRECIP_ADD, list), S_OK);
    // Starting from a failure code means that S_OK at the end can only have come from the thread.
    HRESULT first = MAPI_E_CALL_FAILED;
    // The thread uses first, slow and env by reference, so it must be joined before they go. The
    // checks up to the join are EXPECT ones: an ASSERT would return early and destroy a thread
    // still joinable, which ends the process.
    std::thread spooler([&] { first = Submit(env.logon, slow); });
    // The second comes once the first is under way (its table then answers a second later).
    auto* logon = static_cast<xpp::Logon*>(env.logon);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // If the flag never comes, the loop gives up after ten seconds and the test goes on instead of
    // hanging.
    while ((logon->status_code & STATUS_OUTBOUND_ACTIVE) == 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    IMessage* second = Message({{"VORLIN", "Carl Poe", "CN=Carl Poe/O=Acme"}}, "second");
    EXPECT_EQ(Submit(env.logon, second), MAPI_E_BUSY);
    // The refused submission has not marked its recipient, so the message can still be submitted
    // later.
    EXPECT_EQ(Responsibilities(second), "0");
    // Joining first makes it sound to read the result and to release the slow message.
    spooler.join();
    EXPECT_EQ(first, S_OK);
    second->Release();
    slow->Release();
}

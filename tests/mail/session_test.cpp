// Handle lists, sessions, passwords, character sets and date records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../mapi/mail/src/records.h"
#include "mail_env.h"

using namespace mailtest;

TEST(HandleList, TenBlocksThenFullKeepsEntries) {
    MailEnv env;
    HandleList list;
    // 6000-byte entries: a block of ten cannot grow past the core's 64 KB, so each block
    // holds ten and the 101st entry finds no room.
    ASSERT_EQ(HandleListCreate(&list, 10, 6000), MAIL_OK);
    std::string entry(6000, '\0');
    for (int i = 0; i < 100; ++i) {
        // The entry's index goes into its first bytes, so the callback given to the destroy call
        // can tell which entry it receives.
        std::memcpy(entry.data(), &i, sizeof i);
        ASSERT_EQ(HandleListAdd(&list, entry.data()), MAIL_OK) << i;
    }
    EXPECT_EQ(list.blocks, 10);
    // Ten blocks of ten are used up, so this add is refused, and the total below shows that the
    // refusal left the 100 stored entries counted as before.
    EXPECT_EQ(HandleListAdd(&list, entry.data()), MAIL_NO_MEMORY);
    EXPECT_EQ(list.total, 100u);
    int seen = 0;
    // A static local can be used in a lambda without being captured, and a lambda without captures
    // converts to a plain function pointer. It is set on a separate line because a static's
    // initializer runs just once.
    static int* counter;
    counter = &seen;
    // Destroying hands the entries to the callback in the order they were added, 0 to 99, and
    // afterwards the first block's handle reads 0.
    HandleListDestroy(&list, [](void* e) {
        int v = 0;
        std::memcpy(&v, e, sizeof v);
        EXPECT_EQ(v, *counter);
        ++*counter;
    });
    EXPECT_EQ(seen, 100);
    EXPECT_EQ(list.block[0], 0u);
}

TEST(HandleList, RemoveAbsentAndOnlyEntry) {
    MailEnv env;
    HandleList list;
    ASSERT_EQ(HandleListCreate(&list, 10, 4), MAIL_OK);
    uint32_t a = 7, b = 9;
    // Removal reports 1 when it took an entry out and 0 when nothing matched; an empty list is a
    // plain 0, not an error.
    EXPECT_EQ(HandleListRemove(&list, &a), 0);
    ASSERT_EQ(HandleListAdd(&list, &a), MAIL_OK);
    EXPECT_EQ(HandleListRemove(&list, &b), 0);
    EXPECT_EQ(list.total, 1u);
    EXPECT_EQ(HandleListRemove(&list, &a), 1);
    EXPECT_EQ(list.total, 0u);
    // Taking out the last entry empties the block but keeps its handle, so the list still has to
    // be destroyed.
    EXPECT_EQ(list.used[0], 0);
    EXPECT_NE(list.block[0], 0u);
    HandleListDestroy(&list, nullptr);
}

TEST(MailSession, UserNameAndPasswordRules) {
    MailEnv env;
    MailHandle s = 0;
    // The name asked for must match the user ID's; a refused open leaves the handle at 0.
    EXPECT_EQ(MailSessionOpen(nullptr, "Bob Roe/Acme", nullptr, 0, 44, 124, &s), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(MailSessionOpen("x", nullptr, nullptr, 0, 44, 124, &s), MAIL_BAD_ARGUMENT);
    EXPECT_EQ(MailSessionOpen(nullptr, nullptr, nullptr, 0, 44, 124, nullptr), MAIL_BAD_ARGUMENT);
    // This user ID has no password: a non-empty one is refused, while the empty string in the next
    // call is accepted.
    EXPECT_EQ(MailSessionOpen(nullptr, nullptr, "x", 0, 44, 124, &s), MAIL_BAD_PASSWORD);
    ASSERT_EQ(MailSessionOpen(nullptr, kUserDisplay, "", 0, 44, 124, &s), MAIL_OK);
    char path[257];
    EXPECT_EQ(MailSessionMailFile(s, path), MAIL_OK);
    EXPECT_STREQ(path, kMailFile);
    EXPECT_EQ(MailSessionMailFile(0, path), MAIL_NO_SESSION);
    MailAddress address;
    EXPECT_EQ(MailUserAddress(s, &address), MAIL_OK);
    EXPECT_STREQ(address.name, kUserDisplay);
    EXPECT_EQ(address.name_kind, 63u);
    EXPECT_EQ(MailSessionClose(s), MAIL_OK);
    // A handle that was already closed gives MAIL_BAD_HANDLE, unlike the zero handle above, which
    // gives MAIL_NO_SESSION.
    EXPECT_EQ(MailSessionClose(s), MAIL_BAD_HANDLE);
    EXPECT_TRUE(env.Notices().empty());
}

TEST(MailSession, WrongPasswordNoticeAndNoUi) {
    MailEnv env("secret");
    MailHandle s = 0;
    EXPECT_EQ(MailSessionOpen(nullptr, nullptr, nullptr, 0, 44, 124, &s), MAIL_PASSWORD_REQUIRED);
    EXPECT_EQ(MailSessionOpen(nullptr, nullptr, "wrong", 0, 44, 124, &s), MAIL_BAD_PASSWORD);
    // One notice after two failed opens: a missing password is reported through the result alone,
    // a wrong one also raises the notice.
    EXPECT_EQ(env.Notices(), std::vector<std::string>{"Logon Session | Invalid Password"});
    // Without UI the notice goes to the log only.
    EXPECT_EQ(MailSessionOpen(nullptr, nullptr, "wrong", MAIL_OPEN_NO_UI, 44, 124, &s),
              MAIL_BAD_PASSWORD);
    EXPECT_EQ(env.Notices().size(), 1u);
    bool logged = false;
    for (const std::string& line : env.LogLines())
        logged = logged || line.find("Invalid Password") != std::string::npos;
    EXPECT_TRUE(logged);
    // The core's check has no password left from the failed opens.
    EXPECT_NE(CoreSetTaskContext(7, nullptr, nullptr), 0);
}

TEST(MailSession, PasswordPassesToPreviousSessionOnClose) {
    MailEnv env("secret");
    MailHandle first = 0, second = 0;
    ASSERT_EQ(MailSessionOpen(nullptr, nullptr, "secret", 0, 44, 124, &first), MAIL_OK);
    ASSERT_EQ(MailSessionOpen(nullptr, nullptr, "secret", 0, 44, 125, &second), MAIL_OK);
    // The newer session is closed first, so the check that follows can succeed only if the older
    // session's password is in use again. Once that one closes too, the same check must fail.
    EXPECT_EQ(MailSessionClose(second), MAIL_OK);
    // The transport's session still answers the core's password check.
    EXPECT_EQ(CoreSetTaskContext(7, nullptr, nullptr), 0);
    EXPECT_EQ(MailSessionClose(first), MAIL_OK);
    EXPECT_NE(CoreSetTaskContext(7, nullptr, nullptr), 0);
}

TEST(MailSession, CharsetCodes) {
    MailEnv env;
    struct Case {
        uint32_t code;
        MailResult result;
        bool table;
    } cases[] = {{44, MAIL_OK, false},
                 {114, MAIL_OK, true},
                 {115, MAIL_OK, true},
                 {16, MAIL_OK, true},
                 {200, MAIL_BAD_ARGUMENT, false}};
    for (const Case& c : cases) {
        MailHandle s = 0;
        ASSERT_EQ(MailSessionOpen(nullptr, nullptr, nullptr, 0, c.code, 124, &s), c.result)
            << c.code;
        // A refused code leaves s at 0, so there is no record to lock and nothing to close.
        if (s == 0) continue;
        auto* record = static_cast<vlmail::MailSession*>(CoreHandleLock(s));
        EXPECT_EQ(record->table != 0, c.table) << c.code;
        CoreHandleUnlock(s);
        MailSessionClose(s);
    }
    EXPECT_STREQ(MailCharsetFile(115), MailCharsetFile(114));
    EXPECT_STREQ(MailCharsetFile(115), "q_cp932.cls");
    EXPECT_EQ(env.Notices(),
              std::vector<std::string>{"Logon Session | CLS Information not accessable"});
}

TEST(MailSession, ConfigurationKindLeavesMailFileAlone) {
    MailEnv env;
    // Rewrites the ID that the environment made so that it names a mail file that doesn't exist.
    // Kind 125 still opens, with no database in its record, while kind 124 fails with the core's
    // own error carried in the result.
    CoreIdWrite(kUser, "", "Hub/Acme", "missing.vdb");
    MailHandle s = 0;
    ASSERT_EQ(MailSessionOpen(nullptr, nullptr, nullptr, 0, 44, 125, &s), MAIL_OK);
    auto* record = static_cast<vlmail::MailSession*>(CoreHandleLock(s));
    EXPECT_EQ(record->db, 0u);
    CoreHandleUnlock(s);
    EXPECT_EQ(MailSessionClose(s), MAIL_OK);
    EXPECT_EQ(MailSessionOpen(nullptr, nullptr, nullptr, 0, 44, 124, &s),
              MAIL_CORE(CORE_ERR_NO_SUCH_DB, MAIL_FAILURE));
}

TEST(MailText, CutsAtWholeCharacters) {
    MailEnv env;
    // 150 two-byte characters: 300 bytes into 256 keep 127 characters and a NUL.
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "\xC3\xA9";
    char out[256];
    // Filled with a non-zero byte so that the NUL found after the first conversion must have been
    // written by it.
    std::memset(out, 'x', sizeof out);
    for (uint16_t flags : {9, 10}) {
        uint16_t n = MailTranslateText(0, flags, text.data(), 300, out, sizeof out);
        // The NUL leaves room for 255 bytes, an odd number that would split a two-byte character,
        // so the cut falls at 254.
        EXPECT_EQ(n, 254) << flags;
        EXPECT_EQ(out[n], '\0');
    }
    // A user name of 255 bytes without a NUL converts whole; a longer one is cut to 255.
    std::string name = "CN=" + std::string(252, 'a');
    char display[300];
    // 3 + 252 makes the 255 bytes, and dropping "CN=" leaves 252. The longer name has 303 bytes,
    // is cut to 255 and so ends at 252 as well.
    EXPECT_EQ(MailNameFormOut(name.data(), 255, 0, display, sizeof display), 252);
    std::string longer = "CN=" + std::string(300, 'b');
    EXPECT_EQ(MailNameFormOut(longer.c_str(), 0, 1, display, sizeof display), 252);
}

TEST(MailText, DatesAndNativeIds) {
    MailEnv env;
    MailDateRecord record{45, (1996u << 16) | (3u << 8) | 15u, (12u << 24) | (30u << 16)};
    // Year, month and day are packed from the high bits down: 1996 is 0x7CC, 3 is 0x03, 15 is
    // 0x0F. The time holds 12 as 0x0C and 30 as 0x1E in its top two bytes.
    EXPECT_EQ(record.date, 0x07CC030Fu);
    EXPECT_EQ(record.time, 0x0C1E0000u);
    CoreTimeParts parts;
    ASSERT_EQ(MailDateRecordToTime(&record, &parts), 1);
    char text[64];
    uint16_t length = 0;
    CoreTimeToText(nullptr, nullptr, &parts.time, text, sizeof text, &length);
    EXPECT_STREQ(text, "1996-03-15 12:30:00");
    // Month 13 is out of range, so the conversion returns 0 instead of rolling over into the next
    // year.
    MailDateRecord bad{45, (1996u << 16) | (13u << 8) | 15u, 0};
    EXPECT_EQ(MailDateRecordToTime(&bad, &parts), 0);
    EXPECT_EQ(MailCharsetCodeOfId(160), 16u);
    EXPECT_EQ(MailCharsetCodeOfId(82), 16u);
    EXPECT_EQ(MailCharsetCodeOfId(256), 44u);
    EXPECT_EQ(MailCharsetCodeOfId(3), 0u);
    uint32_t code = 0;
    MailLoadNativeCharset(&code);
    // The native code depends on the machine, so the test asks just that a file name exists for
    // it.
    EXPECT_NE(MailCharsetFile(code), nullptr);
}

// TransportLogon and the logon's methods: configuration, flags, status object, yield gate.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "host_process.h"

#include "provider_env.h"
#include "xpp.h"

using namespace mapitest;

namespace {

// Asks for the one property and copies its text before the block is freed. If the value comes back
// under another tag, such as one of error type, the result is an empty string.
std::string StatusString(IMAPIStatus* status) {
    SizedSPropTagArray<1> tags = {1, {PR_STATUS_STRING}};
    ULONG count = 0;
    SPropValue* values = nullptr;
    EXPECT_EQ(status->GetProps(tags.get(), 0, &count, &values), S_OK);
    std::string text =
        values != nullptr && values[0].ulPropTag == PR_STATUS_STRING ? values[0].Value.lpszA : "";
    MAPIFreeBuffer(values);
    return text;
}

// The caller gets a reference of its own and must release it. A failed open is recorded but does
// not stop the test, and the pointer may then be null.
IMAPIStatus* OpenStatus(IXPLogon* logon) {
    IMAPIStatus* status = nullptr;
    ULONG type = 0;
    EXPECT_EQ(logon->OpenStatusEntry(nullptr, 0, &type, &status), S_OK);
    EXPECT_EQ(type, MAPI_STATUS);
    return status;
}

}  // namespace

// Follows one status object through flushes and a logoff, then logs on with other flags to see the
// other status texts. The inner block destroys env before the leak count is taken.
TEST(Logon, FlagsStatusAndDefaultProperties) {
    {
        ProviderEnv env;
        ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
        // The flags are passed in and out: LOGON_NO_DIALOG went in, and TransportLogon replaced it
        // with what the provider asks of the spooler.
        EXPECT_EQ(env.logon_flags, 0x70000u);
        IMAPIStatus* status = OpenStatus(env.logon);
        ULONG count = 0;
        SPropValue* values = nullptr;
        // A null tag list asks for the whole set. One value of the 11 cannot be given, so the call
        // returns a warning instead of S_OK, and the array is still the caller's to free.
        EXPECT_EQ(status->GetProps(nullptr, 0, &count, &values), MAPI_W_ERRORS_RETURNED);
        ASSERT_EQ(count, 11u);
        // A missing value keeps its place in the array: the tag's type becomes PT_ERROR and the
        // value holds the reason.
        EXPECT_EQ(values[10].ulPropTag, CHANGE_PROP_TYPE(PR_RESOURCE_PATH, PT_ERROR));
        EXPECT_EQ(values[10].Value.err, MAPI_E_NOT_FOUND);
        EXPECT_EQ(values[8].Value.ul, MAPI_STATUS);
        EXPECT_EQ(values[9].Value.bin.cb, 52u);
        MAPIFreeBuffer(values);
        EXPECT_EQ(StatusString(status), "On-Line");
        // A second open gives the same object with one more reference.
        IMAPIStatus* again = OpenStatus(env.logon);
        EXPECT_EQ(again, status);
        again->Release();
        EXPECT_EQ(env.logon->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD), S_OK);
        // The text stays on flushing until the spooler reports the end of the flush through
        // TransportNotify.
        EXPECT_EQ(StatusString(status), "Outbound Flushing...");
        ULONG notify = NOTIFY_END_OUTBOUND_FLUSH;
        EXPECT_EQ(env.logon->TransportNotify(&notify, nullptr), S_OK);
        EXPECT_EQ(StatusString(status), "On-Line");
        EXPECT_EQ(env.logon->FlushQueues(0, 0, nullptr, FLUSH_DOWNLOAD), S_OK);
        // Starts at 7 so that the 0 below shows that Poll wrote it.
        ULONG incoming = 7;
        EXPECT_EQ(env.logon->Poll(&incoming), S_OK);
        EXPECT_EQ(incoming, 0u);
        EXPECT_EQ(StatusString(status), "On-Line");
        ULONG type = 0;
        IMAPIStatus* writable = nullptr;
        EXPECT_EQ(env.logon->OpenStatusEntry(nullptr, MAPI_MODIFY, &type, &writable),
                  MAPI_E_NO_ACCESS);
        // Logoff detaches the status object: it answers, and frees only itself.
        EXPECT_EQ(env.logon->TransportLogoff(0), S_OK);
        // A second logoff is refused, yet the logon object still exists, because env holds its
        // reference until Close.
        EXPECT_EQ(env.logon->TransportLogoff(0), MAPI_E_INVALID_PARAMETER);
        EXPECT_EQ(status->GetProps(nullptr, 0, &count, &values), MAPI_E_INVALID_PARAMETER);
        // A count of 0 shows that the logon gave up its own reference at logoff and the test held
        // the last one.
        EXPECT_EQ(status->Release(), 0u);
        // Close calls TransportLogoff once more and ignores the refusal, then releases the
        // objects.
        env.Close();
        ASSERT_EQ(env.Logon(LOGON_NO_DIALOG | LOGON_NO_CONNECT), S_OK);
        EXPECT_EQ(env.logon_flags, 0u);
        status = OpenStatus(env.logon);
        EXPECT_EQ(StatusString(status), "Off-Line");
        status->Release();
        // Logon begins with Close, so the off-line logon is gone before this one is made. With
        // neither direction wanted the text is neither On-Line nor Off-Line.
        ASSERT_EQ(env.Logon(LOGON_NO_DIALOG | LOGON_NO_INBOUND | LOGON_NO_OUTBOUND), S_OK);
        status = OpenStatus(env.logon);
        EXPECT_EQ(StatusString(status), "Available");
        status->Release();
        env.Close();
    }
    EXPECT_EQ(Leaks(), 0u);
}

// The same empty profile gives two results: MAPI_E_UNCONFIGURED when dialogs are allowed,
// MAPI_E_NO_ACCESS when they are not.
TEST(Logon, ConfigurationAndArguments) {
    {
        ProviderEnv env(false);
        EXPECT_EQ(env.Logon(0), MAPI_E_UNCONFIGURED);
        EXPECT_EQ(env.Logon(LOGON_NO_DIALOG), MAPI_E_NO_ACCESS);
        EXPECT_EQ(env.Logon(MAPI_UNICODE), MAPI_E_BAD_CHARWIDTH);
        env.Close();
        IXPProvider* provider = nullptr;
        ULONG version = 0;
        // 0x1000F is one below the version that the next call passes. That call gets as far as
        // being refused for its MAPI_UNICODE flag instead.
        EXPECT_EQ(WrapXPProviderInit(nullptr, nullptr, MAPIAllocateBuffer, MAPIAllocateMore,
                                     MAPIFreeBuffer, 0, 0x1000F, &version, &provider),
                  MAPI_E_VERSION);
        EXPECT_EQ(WrapXPProviderInit(nullptr, nullptr, MAPIAllocateBuffer, MAPIAllocateMore,
                                     MAPIFreeBuffer, MAPI_UNICODE, 0x10010, &version, &provider),
                  MAPI_E_BAD_CHARWIDTH);
    }
    EXPECT_EQ(Leaks(), 0u);
}

// A stored password that does not open the user ID leads to the password dialog if dialogs are
// allowed, and to an error if not.
TEST(Logon, WrongStoredPasswordAsksOrFails) {
    ProviderEnv env(false);
    ASSERT_EQ(env.ServiceEntry(0, MSG_SERVICE_CREATE, "wrong"), MAPI_E_LOGON_FAILED);
    // A plain value from an older profile is still read.
    testfiles::WriteFile(env.profile(),
                         "[A723219924E5AA46B25C26443D3B3D59]\n6610001E Ann Lee/Acme\n"
                         "6613001E VORLIN\n6614001E Ann Lee/Acme\n6612001E Ann\n67F1001E wrong\n");
    EXPECT_EQ(env.Logon(LOGON_NO_DIALOG), MAPI_E_UNCONFIGURED);
    // The first answer is wrong too, so the dialog comes up a second time within the same logon.
    env.Script({"PSWDDIALOGBOX ok bad", "PSWDDIALOGBOX ok pw"});
    EXPECT_EQ(env.Logon(0), S_OK);
    // Script replaces the earlier answers. That the dialog appears again shows that the password
    // typed in the last logon did not replace the stored one.
    env.Script({"PSWDDIALOGBOX cancel"});
    EXPECT_EQ(env.Logon(0), MAPI_E_USER_CANCEL);
    // No answer left: the dialog cannot be shown, and the logon does not ask for ever.
    EXPECT_EQ(env.Logon(0), MAPI_E_CALL_FAILED);
    int shown = 0;
    for (const std::string& line : env.Notices())
        if (line.rfind("PSWDDIALOGBOX", 0) == 0) ++shown;
    // Two dialogs for the successful logon and one for the cancelled one. The last logon, which
    // had no answer to take, adds no notice.
    EXPECT_EQ(shown, 3);
}

TEST(Logon, MethodsAndYieldGate) {
    ProviderEnv env;
    mapistub::SupportOptions options;
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG, options), S_OK);
    // This and end below start with values that the calls must overwrite, so an output left unset
    // fails the test.
    ULONG reference = 5;
    EXPECT_EQ(env.logon->StartMessage(0, nullptr, &reference), MAPI_E_NOT_FOUND);
    EXPECT_EQ(reference, 0u);
    ULONG flags = 1;
    ULONG count = 0;
    OPTIONDATA* options_data = nullptr;
    EXPECT_EQ(env.logon->RegisterOptions(&flags, &count, &options_data), MAPI_E_UNKNOWN_FLAGS);
    flags = 0;
    EXPECT_EQ(env.logon->RegisterOptions(&flags, &count, &options_data), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(options_data[0].lpszAdrType, "VORLIN");
    EXPECT_EQ(options_data[1].ulFlags, OPTION_TYPE_RECIPIENT);
    ULONG end = 7;
    EXPECT_EQ(env.logon->EndMessage(99, &end), S_OK);
    EXPECT_EQ(end, END_DONT_RESEND);
    EXPECT_EQ(env.logon->EndMessage(3, &end), S_OK);
    EXPECT_EQ(end, 0u);
    ULONG notify = 0x100;
    EXPECT_EQ(env.logon->TransportNotify(&notify, nullptr), S_OK);
    // The gate: two checks 150 ms apart do not call the spooler; one 250 ms after the start
    // does. A busy machine can stretch the 150 ms past the gate's 200: such a round says
    // nothing and is done again.
    auto* logon = static_cast<xpp::Logon*>(env.logon);
    bool timed = false;
    for (int round = 0; round < 20 && !timed; ++round) {
        const ULONG before = env.support->YieldCount();
        const auto start = std::chrono::steady_clock::now();
        // Starts the gate's clock. The comparison with before further down shows that this call
        // does not reach the spooler either.
        logon->Yield(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        logon->Yield(0);
        // Measured after the second check, so a round counts only if that check came within 195
        // ms, 5 ms short of the gate's 200.
        timed = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(195);
        if (!timed) continue;
        EXPECT_EQ(env.support->YieldCount(), before);
        // 150 + 100 = 250 ms is past the gate. Waking late only lengthens the wait, so this step
        // needs no timing of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        logon->Yield(0);
        EXPECT_EQ(env.support->YieldCount(), before + 1);
    }
    // Without this, twenty stretched rounds would pass with nothing checked.
    EXPECT_TRUE(timed) << "no round of two checks came within 195 ms";
}

TEST(Logon, NoInboxAndOneOffUnsupported) {
    ProviderEnv env;
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    EXPECT_NE(static_cast<xpp::Logon*>(env.logon)->inbox_note, 0u);
    mapistub::SupportOptions options;
    // The support object now declines to make one-off entry IDs, so the identity must come out in
    // the provider's own text form: the address type, a colon, and two strings with no separator
    // between them.
    options.one_off_unsupported = true;
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG, options), S_OK);
    const SPropValue& entry = static_cast<xpp::Logon*>(env.logon)->identity[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.Value.bin.lpb)),
              "VORLIN:Ann Lee/AcmeAnn Lee/Acme");
    // entry refers into the logon and must not be used after this.
    env.Close();
    // A mail file without an ($Inbox) folder.
    ::unlink(env.File(mailtest::kMailFile).c_str());
    // The newly created mail file lacks the folder. The logon must still succeed, with inbox_note
    // left at 0.
    hosttest::Outcome o =
        hosttest::RunProgram(coretest::Bin("vldb"), {"create", mailtest::kMailFile}, env.data());
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    EXPECT_EQ(static_cast<xpp::Logon*>(env.logon)->inbox_note, 0u);
}

// Shutdown logs off a logon that is still open but does not take away the references that env and
// the test hold. These are then released one by one, and each count must reach 0.
TEST(Logon, ShutdownLogsOffAndLeavesTheSpoolersReference) {
    {
        ProviderEnv env;
        ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
        IMAPIStatus* status = OpenStatus(env.logon);
        ULONG flags = 0;
        EXPECT_EQ(env.provider->Shutdown(&flags), S_OK);
        // The spooler's reference still holds the logon, logged off.
        EXPECT_EQ(env.logon->TransportLogoff(0), MAPI_E_INVALID_PARAMETER);
        ULONG type = 0;
        IMAPIStatus* again = nullptr;
        EXPECT_EQ(env.logon->OpenStatusEntry(nullptr, 0, &type, &again), MAPI_E_INVALID_PARAMETER);
        EXPECT_EQ(env.provider->Release(), 0u);
        // Close would otherwise call through the released pointer. The same goes for logon below.
        env.provider = nullptr;
        EXPECT_EQ(env.logon->Release(), 0u);
        env.logon = nullptr;
        // The status object outlives both the provider and the logon.
        EXPECT_EQ(status->Release(), 0u);
        env.Close();
    }
    EXPECT_EQ(Leaks(), 0u);
}

TEST(Logon, StatusLastErrorWideTextsAndEmptyUser) {
    ProviderEnv env(false);
    // A profile whose user name is empty: the logon takes it from the user's address record.
    ASSERT_EQ(env.ServiceEntry(0, MSG_SERVICE_CREATE, kPassword), S_OK);
    std::string profile = testfiles::ReadFile(env.profile());
    const size_t at = profile.find("6610001E ");
    ASSERT_NE(at, std::string::npos);
    // Replaces the line up to its newline, so the tag stays and its value becomes empty.
    profile.replace(at, profile.find('\n', at) - at, "6610001E ");
    testfiles::WriteFile(env.profile(), profile);
    ASSERT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    EXPECT_STREQ(static_cast<xpp::Logon*>(env.logon)->Profile(xpp::kUser), "Ann Lee/Acme");
    IMAPIStatus* status = OpenStatus(env.logon);
    // One wide text, one narrow text and one unknown property, so a single call covers both widths
    // and the error case.
    SizedSPropTagArray<3> tags = {
        3, {CHANGE_PROP_TYPE(PR_STATUS_STRING, PT_UNICODE), PR_PROVIDER_DISPLAY, 0x12340003u}};
    ULONG count = 0;
    SPropValue* values = nullptr;
    EXPECT_EQ(status->GetProps(tags.get(), 0, &count, &values), MAPI_W_ERRORS_RETURNED);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::u16string(values[0].Value.lpszW), u"On-Line");
    EXPECT_STREQ(values[1].Value.lpszA, "Corvane Vorlin Transport Provider");
    // The id 0x1234 is kept and the type 0003 becomes 000A, the error type.
    EXPECT_EQ(values[2].ulPropTag, 0x1234000Au);
    MAPIFreeBuffer(values);
    // The last failure's text, and nothing for another result.
    MAPIERROR* error = nullptr;
    // This result is not the last failure, so the call succeeds and gives no error block.
    EXPECT_EQ(status->GetLastError(MAPI_E_INVALID_PARAMETER, 0, &error), S_OK);
    EXPECT_EQ(error, nullptr);
    // Provokes the failure whose text the next call reads.
    EXPECT_EQ(status->SetProps(0, nullptr, nullptr), MAPI_E_NO_ACCESS);
    EXPECT_EQ(status->GetLastError(MAPI_E_NO_ACCESS, 0, &error), S_OK);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->lpszError, "Object Access Denied, not supported on this object.");
    EXPECT_EQ(error->ulLowLevelError, 33u);
    MAPIFreeBuffer(error);
    EXPECT_EQ(status->GetLastError(MAPI_E_NO_ACCESS, 4, &error), MAPI_E_UNKNOWN_FLAGS);
    EXPECT_EQ(status->ValidateState(0, 0), MAPI_E_NO_SUPPORT);
    status->Release();
}

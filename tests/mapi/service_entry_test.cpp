// The service entry: contexts, the logon dialog, and what the profile holds afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include "provider_env.h"

using namespace mapitest;

// The calls build on one another: the early ones must leave nothing configured, one dialog run
// then configures the profile, and a failed attempt must not change it.
TEST(ServiceEntry, ContextsDialogsAndProfile) {
    ProviderEnv env(false);
    EXPECT_EQ(env.ServiceEntry(0, MSG_SERVICE_DELETE), S_OK);
    // Deleting the service succeeds and does not create a profile file.
    EXPECT_EQ(::access(env.profile().c_str(), F_OK), -1);
    EXPECT_EQ(env.ServiceEntry(0, MSG_SERVICE_PROVIDER_CREATE), MAPI_E_NO_SUPPORT);
    EXPECT_EQ(env.ServiceEntry(MAPI_UNICODE, MSG_SERVICE_CREATE), MAPI_E_BAD_CHARWIDTH);
    // Without dialogs and without a password nothing can be configured.
    EXPECT_EQ(env.ServiceEntry(0, MSG_SERVICE_CREATE), MAPI_E_EXTENDED_ERROR);
    env.Script({"LOGONDIALOGBOX cancel"});
    EXPECT_EQ(env.ServiceEntry(SERVICE_UI_ALLOWED, MSG_SERVICE_CREATE), MAPI_E_USER_CANCEL);
    // The cancel was used up by the call before, so no answer is left for this dialog.
    EXPECT_EQ(env.ServiceEntry(SERVICE_UI_ALLOWED, MSG_SERVICE_CREATE), MAPI_E_CALL_FAILED);
    // The wrong password brings the dialog up again within the same call, and the second answer
    // completes it.
    env.Script({"LOGONDIALOGBOX ok wrong", "LOGONDIALOGBOX ok pw"});
    EXPECT_EQ(env.ServiceEntry(SERVICE_UI_ALLOWED, MSG_SERVICE_CONFIGURE), S_OK);
    int shown = 0;
    for (const std::string& line : env.Notices())
        if (line.rfind("LOGONDIALOGBOX", 0) == 0) ++shown;
    // One cancelled dialog and two answered ones. The call that found no answer is not counted.
    EXPECT_EQ(shown, 3);
    const std::string profile = testfiles::ReadFile(env.profile());
    EXPECT_NE(profile.find("6610001E Ann Lee/Acme\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("6612001E Ann Lee/Acme\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("6614001E Ann Lee/Acme\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("6613001E VORLIN\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("67F1001E VPW1:"), std::string::npos) << profile;
    // The password must not stand in the file as plain text.
    EXPECT_EQ(profile.find(" pw\n"), std::string::npos) << profile;
    // A failed configuration keeps the stored password.
    EXPECT_EQ(env.ServiceEntry(0, MSG_SERVICE_CONFIGURE, "nope"), MAPI_E_LOGON_FAILED);
    EXPECT_EQ(testfiles::ReadFile(env.profile()), profile);
    EXPECT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    env.Close();
    EXPECT_EQ(Leaks(), 0u);
}

// The user ID's password has 15 characters and the typed one 20. Both calls succeed only if the
// first 15, up to "o", are what is used and stored.
TEST(ServiceEntry, TypedPasswordKeepsFifteenCharacters) {
    ProviderEnv env(false, "abcdefghijklmno");
    env.Script({"LOGONDIALOGBOX ok abcdefghijklmnopqrst"});
    EXPECT_EQ(env.ServiceEntry(SERVICE_UI_ALWAYS, MSG_SERVICE_CREATE), S_OK);
    EXPECT_EQ(env.Logon(LOGON_NO_DIALOG), S_OK);
    env.Close();
    EXPECT_EQ(Leaks(), 0u);
}

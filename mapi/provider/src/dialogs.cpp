// The two dialogs: LOGONDIALOGBOX (the service entry asks for the password) and
// PSWDDIALOGBOX (the logon's stored password was wrong).
#include <cstring>

#include "platform/dialogs.h"
#include "xpp.h"

namespace xpp {

namespace {

// The edit control of both dialog templates and the one that Procedure reads and writes, so the
// two resources have to keep the same number for it.
constexpr int kPasswordEdit = 108;
constexpr plat::DialogTemplate kLogonDialog = {"LOGONDIALOGBOX", "Corvane Vorlin Transport Logon",
                                               kPasswordEdit};
constexpr plat::DialogTemplate kPasswordDialog = {
    "PSWDDIALOGBOX", "Corvane Vorlin Transport Password", kPasswordEdit};

// Lives on the stack of Run and reaches Procedure as the dialog's init parameter. That holds
// because DialogBoxParamA is modal: it returns once the dialog has ended, so the block outlives
// each message that uses it.
struct DialogBlock {
    char password[kPasswordSize];
    bool cancelled;
    bool fill_edit;
};

intptr_t Procedure(plat::Window dialog, unsigned message, uintptr_t wparam, intptr_t lparam) {
    if (message == plat::kWmInitDialog) {
        plat::SetWindowLongA(dialog, plat::kGwlStyle,
                             plat::GetWindowLongA(dialog, plat::kGwlStyle) | plat::kDs3dLook);
        // Later messages do not carry the init parameter, so the pointer is kept in the window's
        // user data, where the command branch picks it up.
        plat::SetWindowLongA(dialog, plat::kGwlUserData, lparam);
        plat::Ctl3dSubclassDlgEx(dialog, 0xFFFF);
        plat::SetForegroundWindow(dialog);
        plat::BringWindowToTop(dialog);
        auto* block = reinterpret_cast<DialogBlock*>(lparam);
        if (block != nullptr && block->fill_edit)
            plat::SetDlgItemTextA(dialog, kPasswordEdit, block->password);
        return 1;
    }
    if (message != plat::kWmCommand) return 0;
    auto* block = reinterpret_cast<DialogBlock*>(plat::GetWindowLongA(dialog, plat::kGwlUserData));
    // A command that arrives before the init message has stored the block finds zero here and is
    // left unhandled.
    if (block == nullptr) return 0;
    if (wparam == static_cast<uintptr_t>(plat::kIdOk)) {
        plat::GetDlgItemTextA(dialog, kPasswordEdit, block->password, sizeof block->password);
        plat::EndDialog(dialog, plat::kIdOk);
        return 1;
    }
    if (wparam == static_cast<uintptr_t>(plat::kIdCancel)) {
        // Run tests this flag, not the dialog's answer, to tell a cancel from an OK.
        block->cancelled = true;
        plat::EndDialog(dialog, plat::kIdCancel);
        return 1;
    }
    return 0;
}

// Copies the password back after OK alone; on cancel or failure the caller's buffer stays as it
// was. The copy is the whole kPasswordSize array, whatever the length of the text, so the caller's
// buffer must be at least that large.
HRESULT Run(const plat::DialogTemplate& dialog, ULONG_PTR owner, char* password, bool fill) {
    DialogBlock block{};
    block.fill_edit = fill;
    if (fill) CopyCut(block.password, sizeof block.password, password);
    const intptr_t answer = plat::DialogBoxParamA(dialog, reinterpret_cast<plat::Window>(owner),
                                                  Procedure, reinterpret_cast<intptr_t>(&block));
    HRESULT r = S_OK;
    if (answer == -1)
        r = MAPI_E_CALL_FAILED;
    else if (block.cancelled)
        r = MAPI_E_USER_CANCEL;
    else
        std::memcpy(password, block.password, sizeof block.password);
    // The typed password would otherwise stay behind on the stack, so the block is wiped on all
    // three outcomes.
    Wipe(&block, sizeof block);
    return r;
}

}  // namespace

HRESULT LogonDialog(HINSTANCE instance, ULONG_PTR owner, char* password) {
    (void)instance;
    return Run(kLogonDialog, owner, password, true);
}

// Opens with an empty edit field, unlike LogonDialog, which shows the password passed in. The
// rejected password is therefore not offered again, though it stays in the caller's buffer if the
// user cancels.
HRESULT PasswordDialog(ULONG_PTR owner, char* password, HINSTANCE instance) {
    (void)instance;
    return Run(kPasswordDialog, owner, password, false);
}

}  // namespace xpp

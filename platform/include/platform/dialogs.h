// Modal dialogs for a machine without a screen. A dialog's procedure runs on in-memory
// controls: it gets WM_INITDIALOG with the caller's parameter, then the answer of the next line
// of the file named by VORLIN_UI_SCRIPT ("DIALOGNAME ok TEXT" types TEXT into the dialog's
// edit control and presses OK; "DIALOGNAME cancel" presses Cancel). The line is taken out of
// the file, so that each dialog shown, in any process, answers with the next one. Without a
// line for the dialog DialogBoxParamA fails with -1. Every dialog shown is noted in
// VORLIN_UI_LOG as "DIALOGNAME | title".
#pragma once

#include <cstdint>

#include "platform/message_box.h"

namespace plat {

using Window = void*;
using DialogProc = intptr_t (*)(Window dialog, unsigned message, uintptr_t wparam, intptr_t lparam);

constexpr unsigned kWmInitDialog = 0x0110;
constexpr unsigned kWmCommand = 0x0111;
// kIdOk (1) as message_box.h declares it.
constexpr int kIdCancel = 2;
constexpr int kGwlStyle = -16;
constexpr int kGwlUserData = -21;
constexpr long kDs3dLook = 0x4;

// One dialog's template as the program declares it: the name it is shown by, its title and
// the id of its one edit control.
struct DialogTemplate {
    const char* name;
    const char* title;
    int edit_id;
};

intptr_t DialogBoxParamA(const DialogTemplate& dialog, Window owner, DialogProc procedure,
                         intptr_t parameter);
int EndDialog(Window dialog, intptr_t result);
unsigned GetDlgItemTextA(Window dialog, int id, char* buffer, int size);
int SetDlgItemTextA(Window dialog, int id, const char* text);
intptr_t GetWindowLongA(Window window, int index);
intptr_t SetWindowLongA(Window window, int index, intptr_t value);
int SetForegroundWindow(Window window);
int BringWindowToTop(Window window);
// Upper-cases the bytes of a text in place (ASCII letters; other bytes stay as they are).
unsigned CharUpperBuffA(char* text, unsigned length);

// The 3-D control library: gives a dialog's controls their look; nothing to do here.
int Ctl3dSubclassDlgEx(Window dialog, uint32_t kinds);

}  // namespace plat

// Headless dialogs: in-memory controls and answers read from the script file.
#include "platform/dialogs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace plat {

namespace {

// Runs dialogs without a screen, with one script line standing for the user's answer.
// DialogBoxParamA keeps a DialogWindow on its stack and passes its address to the procedure as the
// Window. The procedure calls back into the text, long and EndDialog functions, which reach the
// same state through Of. The handle is therefore valid only until DialogBoxParamA returns.
struct DialogWindow {
    std::map<int, std::string> texts;
    std::map<int, intptr_t> longs;
    bool ended = false;
    intptr_t result = 0;
};

DialogWindow* Of(Window window) {
    // The cast is unchecked; callers test for null first.
    return static_cast<DialogWindow*>(window);
}

void Note(const DialogTemplate& dialog) {
    const char* log = std::getenv("VORLIN_UI_LOG");
    if (log == nullptr || log[0] == '\0') return;
    std::string line = std::string(dialog.name) + " | " + dialog.title + "\n";
    // O_APPEND puts each line at the current end even when several processes log. Logging is
    // optional: if the file cannot be opened, the dialog goes on without it.
    int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

// Takes the first line out of the script file (under a lock of the file).
bool NextScriptLine(std::string* line) {
    const char* path = std::getenv("VORLIN_UI_SCRIPT");
    if (path == nullptr || path[0] == '\0') return false;
    int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // The lock is held from reading to rewriting, so two processes going through this function
    // cannot take the same line.
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > (1u << 20)) break;
    }
    bool found = false;
    // Blank lines are dropped on the way. From "\nA cancel\nB ok x\n" the first pass removes the
    // empty line, the second returns "A cancel", and "B ok x\n" remains.
    while (!text.empty() && !found) {
        const size_t end = text.find('\n');
        *line = text.substr(0, end);
        // A last line without a newline is taken whole and leaves the text empty.
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        found = !line->empty();
    }
    // Reading left the offset at the end; without the seek, the rest would be written there,
    // behind a gap of zeros.
    if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
        ssize_t written = ::write(fd, text.data(), text.size());
        (void)written;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return found;
}

}  // namespace

intptr_t DialogBoxParamA(const DialogTemplate& dialog, Window owner, DialogProc procedure,
                         intptr_t parameter) {
    (void)owner;
    if (procedure == nullptr || dialog.name == nullptr || dialog.title == nullptr) return -1;
    std::string line;
    if (!NextScriptLine(&line)) return -1;
    // "NAME ok TEXT" or "NAME cancel".
    const size_t first = line.find(' ');
    // "Login ok my text" gives the name "Login", the action "ok" and the text "my text"; only the
    // first two spaces separate.
    const std::string name = line.substr(0, first);
    std::string rest = first == std::string::npos ? "" : line.substr(first + 1);
    const size_t second = rest.find(' ');
    const std::string action = rest.substr(0, second);
    const std::string text = second == std::string::npos ? "" : rest.substr(second + 1);
    // The line has already left the script, so a line for another dialog is used up as well.
    if (name != dialog.name || (action != "ok" && action != "cancel")) return -1;
    Note(dialog);
    DialogWindow window;
    procedure(&window, kWmInitDialog, 0, parameter);
    // The procedure may end the dialog during kWmInitDialog, and then no command is sent.
    if (!window.ended) {
        if (action == "ok") {
            // Set after initialisation, so the scripted text replaces whatever the procedure put
            // in that control.
            window.texts[dialog.edit_id] = text;
            procedure(&window, kWmCommand, kIdOk, 0);
        } else {
            procedure(&window, kWmCommand, kIdCancel, 0);
        }
    }
    // A procedure that never ends its dialog would leave it open for ever: it is cancelled.
    return window.ended ? window.result : kIdCancel;
}

int EndDialog(Window dialog, intptr_t result) {
    if (dialog == nullptr) return 0;
    // Only records the result; DialogBoxParamA returns it once the procedure has returned.
    Of(dialog)->ended = true;
    Of(dialog)->result = result;
    return 1;
}

unsigned GetDlgItemTextA(Window dialog, int id, char* buffer, int size) {
    if (dialog == nullptr || buffer == nullptr || size <= 0) return 0;
    // An id without a text gets an empty entry here and reads as an empty string.
    const std::string& text = Of(dialog)->texts[id];
    // size includes the terminator: "hello" with size 4 gives "hel" and returns 3.
    const size_t n =
        text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<unsigned>(n);
}

int SetDlgItemTextA(Window dialog, int id, const char* text) {
    if (dialog == nullptr) return 0;
    Of(dialog)->texts[id] = text == nullptr ? "" : text;
    return 1;
}

intptr_t GetWindowLongA(Window window, int index) {
    if (window == nullptr) return 0;
    auto it = Of(window)->longs.find(index);
    // A slot that was never set reads as 0, so SetWindowLongA also returns 0 the first time a slot
    // is set.
    return it == Of(window)->longs.end() ? 0 : it->second;
}

intptr_t SetWindowLongA(Window window, int index, intptr_t value) {
    if (window == nullptr) return 0;
    intptr_t old = GetWindowLongA(window, index);
    Of(window)->longs[index] = value;
    return old;
}

int SetForegroundWindow(Window window) {
    return window != nullptr ? 1 : 0;
}

int BringWindowToTop(Window window) {
    return window != nullptr ? 1 : 0;
}

unsigned CharUpperBuffA(char* text, unsigned length) {
    if (text == nullptr) return 0;
    // Goes by length and does not stop at a zero; only the letters a to z change.
    for (unsigned i = 0; i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    return length;
}

int Ctl3dSubclassDlgEx(Window dialog, uint32_t kinds) {
    (void)dialog;
    (void)kinds;
    return 1;
}

}  // namespace plat

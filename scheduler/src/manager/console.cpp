// Commands from the server console through "MQ$SKDR": the quit request ends the Manager; a
// command line asks for the status report or the schedule, pauses or resumes scheduling, or
// shows and sets the debug control (of the Manager and of every running Executive).
#include "common/debug.h"
#include "common/ids.h"
#include "common/text_cut.h"
#include "manager/manager.h"
#include "manager/manager_state.h"
#include "vlcore/memory.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

constexpr uint16_t kLineSize = 256;

// A command word of the string table.
struct Word {
    char text[64];
    explicit Word(uint32_t id) { CoreFormatBounded(text, sizeof text, "%e", id); }
};

void ShowDebugSetting() {
    char letters[16];
    FormatDebugLetters(letters);
    CoreLogMessage(msg::kDebugSetting, 0, letters);
}

}  // namespace

void ExecuteConsoleLine(const void* received, uint16_t length) {
    // The line as received (cut at a whole character), then trimmed; the first word ends at
    // the first blank.
    char text[kLineSize + 1];
    const auto received_length =
        static_cast<uint16_t>(MessageText(received, length, text, sizeof text));
    // An empty line asks for nothing (a first word of no length would match any command).
    if (CoreStrTrim(text) == 0) return;
    const char* blank = CoreStrChr(text, ' ');
    const auto word_length =
        static_cast<uint16_t>(blank != nullptr ? blank - text : CoreStrLength(text));
    const bool one_word = blank == nullptr;
    ManagerBlock& b = *Manager().block;
    if (one_word && CoreStrEqual(text, Word(msg::kCommandStatus).text, received_length, 0) != 0) {
        ReportStatus();
    } else if (one_word &&
               CoreStrEqual(text, Word(msg::kCommandSchedule).text, received_length, 0) != 0) {
        ListSchedule();
    } else if (CoreStrEqual(text, Word(msg::kCommandPause).text, word_length, 0) != 0) {
        b.eligible_limit = 0;
        CoreSetStatusText(msg::kStatusPaused);
        CoreLogMessage(msg::kSchedulingPaused, 0);
    } else if (CoreStrEqual(text, Word(msg::kCommandResume).text, word_length, 0) != 0) {
        b.eligible_limit = kEligibleLimit;
        CoreSetStatusText(msg::kStatusIdle);
        CoreLogMessage(msg::kSchedulingResumed, 0);
    } else if (CoreStrEqual(text, Word(msg::kCommandDebug).text, word_length, 0) != 0) {
        if (blank != nullptr && blank[1] != '\0') {
            ParseDebugLetters(blank + 1);
            if (b.in_process == 0) SendDebugToExecutives();
        }
        ShowDebugSetting();
    } else {
        CoreLogMessage(msg::kUnknownCommand, 0, text);
    }
}

int ProcessConsoleCommands() {
    const CoreHandle queue = Manager().block->queues[kQueueConsole];
    if (queue == 0) return 0;
    for (;;) {
        if (CoreQueueQuitPending(queue) != 0) return 1;
        char text[kLineSize + 1];
        uint16_t length = 0;
        CoreStatus status = CoreQueueGet(queue, text, kLineSize, 0, 0, &length);
        if (status == CORE_ERR_QUEUE_EMPTY) return 0;
        if (status != CORE_NOERROR) {
            CoreLogMessage(msg::kMQGetError, status);
            return 0;
        }
        ExecuteConsoleLine(text, length);
    }
}

}  // namespace skdr

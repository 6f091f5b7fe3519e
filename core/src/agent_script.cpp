/*
 * Interprets an agent's action text, one command per line. RunAction feeds each line to a Runner,
 * which splits off the verb and acts on the rest; "formula", "mail" and "opendb" build a
 * FormulaCall and share Call to hand it to the run context. Most troubles are recorded with
 * SetRunStatus while the line itself returns 0, so the script goes on. Only "fail" returns a
 * nonzero status, and only a stop request or a passed deadline, noticed during "sleep", ends the
 * script early with 0.
 */
#include "agent_script.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bytes.h"
#include "clock.h"
#include "formula_call.h"
#include "item_values.h"
#include "memory_blocks.h"
#include "text_util.h"
#include "vlcore/agents.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace vlcore {
namespace {

constexpr uint16_t kMailFunction = 178;
constexpr uint16_t kOpenDbFunction = 170;

// Blank-separated words; "..." keeps blanks inside one word.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size()) break;
        std::string word;
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            // A quote that is never closed takes the rest of the text. Quotes count only at the
            // start of a word: a"b c stays two words, a"b and c. An empty pair "" still yields an
            // empty word.
            if (end == std::string::npos) end = text.size();
            word = text.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            size_t end = text.find_first_of(" \t", i);
            if (end == std::string::npos) end = text.size();
            word = text.substr(i, end - i);
            i = end;
        }
        words.push_back(word);
    }
    return words;
}

// True only when strtod consumes the whole word, so "12" is a number and "12abc" stays text.
// *value is written even when the result is false.
bool Number(const std::string& word, double* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0';
}

std::string NumberValue(double d) {
    char bytes[8];
    PutDouble(bytes, d);
    // The length is given because the bytes of a double may include zeros, which would cut a
    // string built from a bare pointer.
    return std::string(bytes, 8);
}

class Runner {
  public:
    explicit Runner(const ActionRun& run) : run_(run) {}

    CoreStatus Line(const std::string& raw) {
        // Verbs ignore case, and rest keeps its inner blanks and quotes; the verbs that need
        // separate words split it themselves.
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') return CORE_NOERROR;
        size_t space = line.find_first_of(" \t");
        std::string verb = ToLower(line.substr(0, space));
        std::string rest = space == std::string::npos ? "" : Trim(line.substr(space + 1));
        if (verb == "print") return Output(CORE_OUTPUT_PRINT, rest);
        if (verb == "msgbox") return Output(CORE_OUTPUT_MESSAGE_BOX, rest);
        if (verb == "error") return Output(CORE_OUTPUT_ERROR, rest);
        if (verb == "sleep") return Sleep(std::strtoll(rest.c_str(), nullptr, 10));
        if (verb == "status") {
            run_.context->SetRunStatus(
                static_cast<uint16_t>(std::strtoul(rest.c_str(), nullptr, 10)));
            return CORE_NOERROR;
        }
        if (verb == "fail") {
            auto status = static_cast<CoreStatus>(std::strtoul(rest.c_str(), nullptr, 10));
            failed_ = true;
            // A "fail" with no number, or with 0, must still fail, so it returns
            // CORE_ERR_AGENT_LINE; "fail 546" returns 546.
            return status == 0 ? CORE_ERR_AGENT_LINE : status;
        }
        if (verb == "formula") return Formula(rest);
        if (verb == "mail") return Mail(rest);
        if (verb == "opendb") {
            FormulaCall call;
            call.function = kOpenDbFunction;
            call.Add(CORE_TYPE_TEXT, rest);
            return Call(call);
        }
        if (verb == "touch") return Touch();
        // An unknown verb is recorded in the run status but does not end the script.
        run_.context->SetRunStatus(CORE_ERR_AGENT_LINE);
        return CORE_NOERROR;
    }

    bool stopped() const { return stopped_ || failed_; }

  private:
    // The text goes to the run's document when there is one, and to the run log in either case.
    CoreStatus Output(uint16_t code, const std::string& text) {
        CCSIDocument* doc = run_.context->GetCSIDocument();
        if (doc != nullptr) doc->Output(code, text.c_str());
        run_.context->LogOutput(code, text.c_str());
        return CORE_NOERROR;
    }

    bool OutOfTime() {
        // A stop request is tested before the deadline, so it is the status recorded when both
        // hold. A deadline of 0 means no limit.
        if (CoreShouldStop() != 0 || run_.context->AbortRequested() != 0) {
            run_.context->SetRunStatus(CORE_ERR_STOPPED);
            stopped_ = true;
            return true;
        }
        if (run_.deadline_ticks != 0 && NowTicks() >= run_.deadline_ticks) {
            run_.context->SetRunStatus(CORE_ERR_AGENT_TIME_LIMIT);
            stopped_ = true;
            return true;
        }
        return false;
    }

    CoreStatus Sleep(long long ms) {
        if (ms < 0) ms = 0;
        // Ticks are hundredths of a second, so the time is cut to whole 10 ms: 25 becomes 2 ticks,
        // and anything below 10 returns at once.
        const int64_t end = NowTicks() + ms / 10;
        while (NowTicks() < end && !OutOfTime()) {
            int64_t left_ms = (end - NowTicks()) * 10;
            // Sleeping in slices of at most 100 ms lets OutOfTime notice a stop soon: 250 ms runs
            // as 100, 100 and 50. The lower bound of 1 matters because the clock may pass end
            // after the loop test, and a negative rest would turn into a huge unsigned sleep.
            CoreSleep(static_cast<uint32_t>(left_ms > 100 ? 100 : (left_ms < 1 ? 1 : left_ms)));
        }
        return CORE_NOERROR;
    }

    CoreStatus Call(FormulaCall& call) {
        call.current = run_.context->GetHNote();
        CoreStatus status = run_.context->PassToRunContext(&call);
        // The function's own status counts only if the context accepted the call and the function
        // was really called.
        if (status == CORE_NOERROR && call.called) status = call.status;
        if (status != CORE_NOERROR) {
            run_.context->SetRunStatus(status);
        } else if (call.result != 0) {
            std::string bytes;
            if (BlockBytes(call.result, &bytes) && bytes.size() >= 2) {
                // The block starts with a two-byte type word, which result_length includes; 0
                // stands for the whole block. A 12-byte block with a length of 10 gives a value of
                // 8 bytes.
                std::string_view value(
                    bytes.data() + 2,
                    std::min<size_t>(bytes.size(),
                                     call.result_length == 0 ? bytes.size() : call.result_length) -
                        2);
                // A value that gives a list of texts is joined with ", "; otherwise its single
                // text is used, or nothing if it has none. Texts a and b from function 170 are put
                // out as "170: a, b".
                std::vector<std::string> texts = ItemTexts(Get16(bytes.data()), value);
                std::string text;
                if (texts.empty()) {
                    text = ItemText(Get16(bytes.data()), value).value_or("");
                } else {
                    for (size_t i = 0; i < texts.size(); ++i)
                        text += (i == 0 ? "" : ", ") + texts[i];
                }
                Output(CORE_OUTPUT_RESULT, std::to_string(call.function) + ": " + text);
            }
        }
        // The result block is freed here whether the call succeeded or not, so callers must not
        // use call.result afterwards.
        if (call.result != 0) CoreHandleFree(call.result);
        call.result = 0;
        return CORE_NOERROR;
    }

    CoreStatus Formula(const std::string& rest) {
        std::vector<std::string> words = Words(rest);
        if (words.empty()) {
            run_.context->SetRunStatus(CORE_ERR_AGENT_LINE);
            return CORE_NOERROR;
        }
        FormulaCall call;
        call.function = static_cast<uint16_t>(std::strtoul(words[0].c_str(), nullptr, 10));
        // At most 32 arguments are passed and further words are dropped. Words has already removed
        // the quotes, so "7" in quotes is still passed as a number.
        for (size_t i = 1; i < words.size() && i <= 32; ++i) {
            double d;
            if (Number(words[i], &d))
                call.Add(CORE_TYPE_NUMBER, NumberValue(d));
            else
                call.Add(CORE_TYPE_TEXT, words[i]);
        }
        return Call(call);
    }

    CoreStatus Mail(const std::string& rest) {
        std::vector<std::string> words = Words(rest);
        if (words.empty()) {
            run_.context->SetRunStatus(CORE_ERR_AGENT_LINE);
            return CORE_NOERROR;
        }
        FormulaCall call;
        call.function = kMailFunction;
        // The first word is one comma-separated list, so it needs quotes if it has blanks after
        // the commas. The remaining words are joined with single blanks, whatever spacing the line
        // had.
        call.Add(CORE_TYPE_TEXT_LIST, MakeList(SplitTrim(words[0], ',')));
        std::string subject;
        for (size_t i = 1; i < words.size(); ++i)
            subject += (i == 1 ? "" : " ") + words[i];
        call.Add(CORE_TYPE_TEXT, subject);
        return Call(call);
    }

    CoreStatus Touch() {
        CoreDb db = run_.context->Database();
        if (db == 0) {
            run_.context->SetRunStatus(CORE_ERR_NO_SUCH_DB);
            return CORE_NOERROR;
        }
        char name[130] = "";
        run_.agent->GetName(name);
        // The callback captures nothing, so the name to look for and the id it finds travel
        // through the context pointer.
        struct Found {
            std::string name;
            CoreNoteId id = 0;
        } found{name, 0};
        CoreDbSearch(
            db, CORE_NOTE_DOCUMENT, nullptr, CORE_SEARCH_ALL,
            [](void* context, const void* summary, CoreNoteId id, uint16_t) -> CoreStatus {
                auto* f = static_cast<Found*>(context);
                char form[64], agent[130];
                if (CoreNoteGetTextSummary(summary, "Form", form, sizeof form) &&
                    std::strcmp(form, "AgentTouch") == 0 &&
                    CoreNoteGetTextSummary(summary, "Agent", agent, sizeof agent) &&
                    f->name == agent) {
                    f->id = id;
                    return 1;
                }
                return CORE_NOERROR;
            },
            &found);
        CoreNote note = 0;
        CoreStatus status;
        if (found.id != 0) {
            status = CoreNoteOpen(db, found.id, 0, &note);
        } else if ((run_.context->Flags() & CORE_CTX_NO_CREATE) != 0) {
            // The ban on creating applies only when no matching note was found; an existing one is
            // still updated.
            status = CORE_ERR_CANNOT_CREATE;
        } else {
            status = CoreNoteCreate(db, &note);
            if (status == CORE_NOERROR)
                status = CoreNoteWriteText(note, "Form", "AgentTouch", CORE_WHOLE);
            if (status == CORE_NOERROR) status = CoreNoteWriteText(note, "Agent", name, CORE_WHOLE);
        }
        // The time is written and the note saved only if every step before succeeded, but the note
        // is closed on each path that obtained one.
        if (status == CORE_NOERROR) {
            TIMEDATE now;
            CoreTimeNow(&now);
            status = CoreNoteWriteTime(note, "Touched", &now);
            if (status == CORE_NOERROR) status = CoreNoteUpdate(note, 0);
        }
        if (note != 0) CoreNoteClose(note);
        if (status != CORE_NOERROR) run_.context->SetRunStatus(status);
        return CORE_NOERROR;
    }

    // Held by reference, so the ActionRun must outlive the Runner.
    const ActionRun& run_;
    bool stopped_ = false;
    bool failed_ = false;
};

}  // namespace

// A return of 0 does not mean that every line worked: the other outcomes are in the context's run
// status. An empty action also returns 0.
CoreStatus RunAction(const ActionRun& run, const std::string& action) {
    Runner runner(run);
    std::istringstream lines(action);
    std::string line;
    while (std::getline(lines, line)) {
        CoreStatus status = runner.Line(line);
        if (status != CORE_NOERROR) return status;
        if (runner.stopped()) break;
    }
    return CORE_NOERROR;
}

}  // namespace vlcore

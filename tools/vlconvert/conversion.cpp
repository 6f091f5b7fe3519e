#include "conversion.h"

#include <cerrno>

#include "file_identity.h"
#include "host_signals.h"
#include "intermediate_file.h"
#include "platform/temp_dir.h"
#include "pvx/exit_code.h"
#include "run_messages.h"

namespace vlconvert {
namespace {

// The progress callback has no context argument: the run under way is kept here.
Console* g_console = nullptr;
int g_half = 0;

int32_t OnProgress(int32_t percent) {
    // The host's stop: the run ends with 13 through the runtime's clean-up.
    if (host_signals::StopRequested()) return -1;
    if (g_console != nullptr) g_console->Progress(g_half, percent);
    return 0;
}

class OptionList {
  public:
    OptionList(const std::vector<std::string>& options, const char* extra) {
        for (const std::string& o : options)
            pointers_.push_back(o.c_str());
        if (extra != nullptr) pointers_.push_back(extra);
        pointers_.push_back(nullptr);
    }
    const char* const* data() const { return pointers_.data(); }

  private:
    std::vector<const char*> pointers_;
};

std::string WithoutSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Says a half's warnings; a half that gave no reason still shows that something was lost.
// A position is shown only where the source has such a byte.
void SayWarnings(const RunEnd& end, const Filter& filter, Console& console) {
    auto reasons = filter.LastWarnings();
    const FileIdentity source = FileIdentity::Of(end.source);
    for (auto& r : reasons) {
        if (!source.exists || r.at >= static_cast<long long>(source.size)) r.at = -1;
    }
    if (reasons.empty()) {
        const char* what = end.code == pvx::kExitWarningDamaged ? "the input is damaged in places"
                                                                : "parts were not converted";
        console.Warn(WarningText(end, what, -1));
    }
    for (const auto& r : reasons)
        console.Warn(WarningText(end, r.text, r.at));
}

// A failed run may have said why (a size limit, a queue's limit); warnings come from runs
// that went on.
std::string FirstReason(const Filter& filter) {
    auto reasons = filter.LastWarnings();
    return reasons.empty() ? std::string() : reasons.front().text;
}

int RunHalf(const Filter& filter, int half, const char* first, const char* second,
            const char* format, const OptionList& options, Console& console) {
    g_console = &console;
    g_half = half;
    int32_t code = filter.Run(first, second, format, options.data(), &OnProgress);
    g_console = nullptr;
    return code;
}

// An exit status a shell keeps apart from the ends by signal.
int ExitStatusOf(int code) {
    return code > 0 && code < 126 ? code : 70;
}

}  // namespace

int Convert(const Plan& plan, Console& console) {
    RunEnd end;
    end.source = plan.source;
    end.target = plan.target;
    end.temp_dir = WithoutSlash(plat::TempDirectory());
    int warning = 0;

    IntermediateFile intermediate;
    if (!intermediate.Create(end.temp_dir)) {
        end.half = Direction::From;
        end.filter = plan.from->name();
        end.code = errno == ENOSPC || errno == EDQUOT ? pvx::kExitDiskFull : pvx::kExitCannotCreate;
        console.Say(FailureText(end));
        return end.code;
    }

    // The "from" half writes the intermediate file.
    end.half = Direction::From;
    end.filter = plan.from->name();
    end.title = plan.from->Title();
    const OptionList from_options(plan.options, nullptr);
    end.code = RunHalf(*plan.from, 0, plan.source.c_str(), intermediate.path().c_str(), "",
                       from_options, console);
    if (pvx::IsWarning(end.code)) {
        SayWarnings(end, *plan.from, console);
        warning = end.code;
    } else if (end.code != 0) {
        end.reason = FirstReason(*plan.from);
        console.Say(FailureText(end));
        return ExitStatusOf(end.code);
    }
    if (host_signals::StopRequested()) {
        end.code = pvx::kExitStopped;
        console.Say(FailureText(end));
        return end.code;
    }

    // The "to" half reads it; "/DT" keeps the filter from deleting a path that is ours.
    end.half = Direction::To;
    end.filter = plan.to->name();
    end.title = plan.to->Title();
    const FileIdentity before = FileIdentity::Of(plan.target);
    const OptionList to_options(plan.options, "/DT");
    end.code = RunHalf(*plan.to, 1, intermediate.path().c_str(), plan.target.c_str(),
                       plan.format.c_str(), to_options, console);
    console.ClearBar();
    if (pvx::IsWarning(end.code)) {
        SayWarnings(end, *plan.to, console);
        warning = end.code;
    } else if (end.code != 0) {
        end.reason = FirstReason(*plan.to);
        end.target_unchanged = before.SameAs(FileIdentity::Of(plan.target));
        console.Say(FailureText(end));
        return ExitStatusOf(end.code);
    }
    return warning;
}

}  // namespace vlconvert

// vlconvert: converts a document through the intermediate format, as `./vorlin convert`.
//
//   vlconvert SOURCE TARGET [-f FORMAT] [-o OPTION]... [--from FILTER] [--to FILTER]
//             [--quiet] [--verbose]
//   vlconvert --help
//
// The filters are the PVX*.so files beside this program; each one's direction, variants,
// family and extensions come from its own exports and information queries, so a filter that
// lands later is reachable by its extension. Both halves run in this process through a
// private intermediate file that nothing outlives. See --help for the exit status.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "command_line.h"
#include "console.h"
#include "conversion.h"
#include "filter_catalog.h"
#include "help.h"
#include "host_signals.h"
#include "pvx/exit_code.h"
#include "run_messages.h"

namespace {

using vlconvert::Command;
using vlconvert::Console;
using vlconvert::Direction;
using vlconvert::Filter;
using vlconvert::FilterCatalog;

constexpr int kExitUsage = 64;

bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Known(const FilterCatalog& catalog, Direction direction) {
    std::string text;
    for (const std::string& e : catalog.Extensions(direction))
        text += (text.empty() ? "." : " .") + e;
    return text.empty() ? "none" : text;
}

// The filter of one side: named by --from/--to, else found by the file's extension.
const Filter* PickFilter(const FilterCatalog& catalog, Direction direction,
                         const std::string& named, const std::string& file, Console& console) {
    const bool from = direction == Direction::From;
    if (!named.empty()) {
        const Filter* f = catalog.Named(named);
        if (f == nullptr) {
            console.Say("no filter " + named + " in " + catalog.directory());
        } else if (f->direction() != direction) {
            console.Say(f->name() + (from ? " writes documents; --from needs a filter that reads"
                                          : " reads documents; --to needs a filter that writes"));
            return nullptr;
        }
        return f;
    }
    if (const Filter* f = catalog.ForFile(direction, file)) return f;
    const std::string extension = vlconvert::ExtensionOf(file);
    const std::string verb = from ? "reads" : "writes";
    const std::string what =
        extension.empty()
            ? file + " (it has no extension; name a filter with " + (from ? "--from" : "--to") + ")"
            : "." + extension + " files";
    console.Say("no filter " + verb + " " + what + " (known: " + Known(catalog, direction) + ")");
    return nullptr;
}

// -f names a variant of the "to" filter by its display name; the run gets it exactly.
bool PickFormat(const Filter& to, std::string& format, Console& console) {
    if (format.empty()) return true;
    for (const vlconvert::Variant& v : to.variants()) {
        if (v.name == format) return true;
    }
    for (const vlconvert::Variant& v : to.variants()) {
        if (SameLetters(v.name, format)) {
            format = v.name;
            return true;
        }
    }
    std::string list;
    for (const vlconvert::Variant& v : to.variants())
        list += (list.empty() ? "\"" : ", \"") + v.name + "\"";
    console.Say(to.name() + " writes no variant \"" + format +
                "\" (its variants: " + (list.empty() ? "none" : list) + ")");
    return false;
}

// "/T=" would move the intermediate file out of our hands.
bool NamesIntermediate(const std::string& option) {
    size_t i = option.find_first_not_of(" \t");
    if (i == std::string::npos || (option[i] != '/' && option[i] != '-')) return false;
    return option.size() > i + 2 && (option[i + 1] == 'T' || option[i + 1] == 't') &&
           option[i + 2] == '=';
}

bool CheckOptions(const Filter& from, const Filter& to, const std::vector<std::string>& options,
                  Console& console) {
    for (const std::string& o : options) {
        if (NamesIntermediate(o)) {
            console.Say("option " + o +
                        " names the intermediate file, which vorlin convert keeps private");
            return false;
        }
        if (!from.KnowsOption(o) && !to.KnowsOption(o)) {
            console.Warn("option " + o + " is not known to " + from.name() + " or " + to.name() +
                         "; it is ignored");
        }
    }
    return true;
}

int Run(const Command& cmd, const FilterCatalog& catalog, Console& console) {
    const Filter* from = PickFilter(catalog, Direction::From, cmd.from, cmd.source, console);
    if (from == nullptr) return kExitUsage;
    const Filter* to = PickFilter(catalog, Direction::To, cmd.to, cmd.target, console);
    if (to == nullptr) return kExitUsage;
    vlconvert::Plan plan{from, to, cmd.source, cmd.target, cmd.format, cmd.options};
    if (!PickFormat(*to, plan.format, console)) return kExitUsage;
    if (!CheckOptions(*from, *to, cmd.options, console)) return kExitUsage;
    for (const Filter* f : {from, to}) {
        if (!f->converts()) {
            console.Say(vlconvert::NotBuiltText(f->name()));
            return pvx::kExitSeparate;
        }
    }
    const int status = vlconvert::Convert(plan, console);
    if (status == 0) {
        const std::string done = "converted " + cmd.source + " -> " + cmd.target;
        if (cmd.verbose)
            std::printf("%s\n", done.c_str());
        else if (console.terminal() && !console.quiet())
            console.Say(done);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    host_signals::InstallStopSignals();
    Command cmd;
    std::string error;
    const bool usable = vlconvert::ParseCommandLine(argc, argv, cmd, error);
    Console console(cmd.quiet);
    if (!usable) {
        console.Say(error + " (see vorlin convert --help)");
        return kExitUsage;
    }
    const FilterCatalog catalog(vlconvert::ProgramDirectory());
    if (cmd.help) {
        std::fputs(vlconvert::HelpText(catalog).c_str(), stdout);
        return 0;
    }
    const int status = Run(cmd, catalog, console);
    std::fflush(stdout);
    return status;
}

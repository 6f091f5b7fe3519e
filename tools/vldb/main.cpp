// vldb COMMAND ...: see Usage for the commands.
#include <cstdio>
#include <cstring>

#include "vldb.h"

namespace vldb {

// Picks the command named by the first argument from a table and runs it between CoreInit and
// CoreTerm. The remaining arguments are parsed with that command's own flag list before the core
// starts, and the command's return value becomes the exit status. A missing or unknown command and
// bad options all end in the usage text and status 64.
int Usage() {
    std::fprintf(
        stderr,
        "usage: vldb create DB [--title T] [--template NAME] [--version N] [--options N]\n"
        "                      [--no-agents] [--read-only]\n"
        "       vldb note DB [--class C] [--special CODE] [--id ID] NAME[:TYPE]=VALUE...\n"
        "                      TYPE: text (default), number, list, time, rich\n"
        "       vldb dump DB\n"
        "       vldb search DB [--class C] [--flags PATTERN] [--private | --all]\n"
        "       vldb server --name NAME KEY=VALUE...\n"
        "       vldb person --name FULL [--short S] [--alias NAME]... [--mailfile F]\n"
        "                      [--mailserver S] [--domain D]\n"
        "       vldb group --name NAME MEMBER...\n"
        "       vldb agent DB --name A --trigger 1|2|5 [--kind K] [--interval MIN]\n"
        "                      [--window HH:MM-HH:MM] [--server S] [--owner NAME] [--private]\n"
        "                      [--script] [--flags BS] [--action TEXT] [--first DATE]\n"
        "                      [--last DATE] [--weekday D] [--monthday D] [--disabled]\n"
        "                      [--skip-weekends] [--everyone] [--id ID]\n"
        "       vldb id --user NAME [--password PW] [--mailfile F] [--mailserver S]\n"
        "       vldb send --to NAME... [--cc NAME]... [--bcc NAME]... [--subject T]\n"
        "                      [--body T] [--sign] [--encrypt]\n");
    return 64;
}

}  // namespace vldb

namespace {

struct Command {
    const char* name;
    int (*run)(const vldb::Args&);
    // Args must be told these, since the text alone does not show whether an option takes the next
    // word as its value. A new valueless option has to be added here as well as in its command.
    std::vector<std::string> flags;  // options without a value
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return vldb::Usage();
    const Command commands[] = {
        {"create", vldb::Create, {"--no-agents", "--read-only"}},
        {"note", vldb::NoteCommand, {}},
        {"dump", vldb::Dump, {}},
        {"search", vldb::Search, {"--private", "--all"}},
        {"server", vldb::Server, {}},
        {"person", vldb::Person, {}},
        {"group", vldb::Group, {}},
        {"agent",
         vldb::Agent,
         {"--private", "--script", "--disabled", "--skip-weekends", "--everyone"}},
        {"id", vldb::Id, {}},
        {"send", vldb::Send, {"--sign", "--encrypt"}},
    };
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // Skips the program name and the command word; the argc check above keeps the count from
        // going below 0.
        vldb::Args args(argc - 2, argv + 2, c.flags);
        if (!args.ok()) return vldb::Usage();
        // The core starts only once the options parse, so the usage exits need no CoreTerm.
        CoreStatus s = CoreInit(argc, argv);
        if (s != 0) return vldb::Fail("cannot start the core library", s);
        // Held in a variable so that CoreTerm runs after the command, whether it succeeded or
        // failed.
        int result = c.run(args);
        CoreTerm();
        return result;
    }
    return vldb::Usage();
}

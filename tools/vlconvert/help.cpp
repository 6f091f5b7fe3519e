/*
 * Builds the help text as one string and leaves the printing to the caller. The usage lines and a
 * fixed explanation come first. The list after them is made from the catalog: an entry for each
 * loaded filter, then the files that could not be used.
 */
#include "help.h"

#include "command_line.h"

namespace vlconvert {
namespace {

// Flags and exit codes are written out by hand here, so a change in ParseCommandLine or in
// Convert's results has to be repeated in this text.
constexpr char kAbout[] =
    "\n"
    "Converts SOURCE into TARGET through the intermediate document format: the \"from\" filter\n"
    "for SOURCE's extension writes a private intermediate file, the \"to\" filter for TARGET's\n"
    "extension writes TARGET from it. TARGET is replaced only by a complete conversion.\n"
    "\n"
    "  -f FORMAT      the variant of TARGET's format to write (listed below after -f)\n"
    "  -o OPTION      a filter option, given to both filters (repeatable)\n"
    "  --from FILTER  the filter that reads SOURCE, by name (PVX19F), whatever its extension\n"
    "  --to FILTER    the filter that writes TARGET, by name (PVX19T)\n"
    "  --quiet        no progress bar and no line on success\n"
    "  --verbose      print \"converted SOURCE -> TARGET\" on standard output on success\n"
    "\n"
    "Nothing is printed on standard output otherwise. Failures and warnings are one line each\n"
    "on standard error, with the filter's result code, which is also the exit status (0 done;\n"
    "5 or 12 done with a warning: something was damaged or left out; 13 stopped by a signal;\n"
    "64 a command line that cannot be used; others: the conversion failed).\n";

// A filter without extensions can never be picked by ForFile, so the reader is pointed to the
// flags that name it.
std::string Extensions(const Filter& f) {
    std::string text;
    for (const std::string& e : f.extensions())
        text += (text.empty() ? "." : " .") + e;
    return text.empty() ? "(no extension: use --from or --to)" : text;
}

}  // namespace

std::string HelpText(const FilterCatalog& catalog) {
    std::string text = UsageText();
    text += kAbout;
    text += "\nFormats this build reads and writes (filters in " + catalog.directory() + "):\n";
    // No early return here: unusable files are still listed below, and they may explain the empty
    // list.
    if (catalog.filters().empty()) text += "  none found\n";
    for (const auto& f : catalog.filters()) {
        const bool from = f->direction() == Direction::From;
        // Both words are padded to the same width, which keeps the titles in line for names of
        // equal length.
        text += "  " + f->name() + (from ? "  reads   " : "  writes  ") + f->Title() + "  " +
                Extensions(*f);
        if (!f->converts()) text += "  (not built yet)";
        text += "\n";
        // Only the "to" run takes a variant from the command line.
        if (from) continue;
        // The quotes let a name with spaces be copied to a shell as one argument.
        for (const Variant& v : f->variants())
            text += "            -f \"" + v.name + "\"\n";
    }
    for (const std::string& u : catalog.unusable())
        text += "  (unusable) " + u + "\n";
    return text;
}

}  // namespace vlconvert

// vlspell-mkdict: compiles a UTF-8 word list into a main dictionary file of the spelling
// library, and reads one back with the library's own reader.
//
//   vlspell-mkdict --engine CODE --code XX -o FILE [--variants 0xHH] [--suggest DIR]
//                  [--affixes FILE [--derive-affixes]] [--compounds FILE [--derive-compounds]] LIST
//   vlspell-mkdict --list FILE
//   vlspell-mkdict --check FILE LIST
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "charset/classes.h"
#include "charset/tables.h"
#include "dictionary/dictionary.h"
#include "dictionary/lookup.h"
#include "dictionary_writer.h"
#include "platform/files.h"
#include "word_input.h"

namespace {

// Exit status for a wrong command line. Failures to read, build or write return 1, so a calling
// script can tell the two apart.
constexpr int kUsage = 64;

// Returns the status as well as printing, so that main can leave with "return Usage()".
int Usage() {
    std::fprintf(stderr,
                 "usage: vlspell-mkdict --engine CODE --code XX -o FILE [--variants 0xHH] "
                 "[--suggest DIR] [--affixes FILE [--derive-affixes]]\n"
                 "                      [--compounds FILE [--derive-compounds]] LIST\n"
                 "       vlspell-mkdict --list FILE\n"
                 "       vlspell-mkdict --check FILE LIST\n");
    return kUsage;
}

// Takes decimal, 0x hexadecimal and 0-prefixed octal, so 224 and 0xE0 are the same. Values stop at
// 0xFFFF, the most a 16-bit header field holds.
bool ParseNumber(const char* text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 0);
    // end == text catches an argument without digits, and *end catches trailing characters as in
    // "16x". Negative values are refused, so the -1 that stands for default variants can only come
    // from leaving the option out.
    if (end == text || *end != 0 || v < 0 || v > 0xFFFF) return false;
    *out = static_cast<int>(v);
    return true;
}

// On true the dictionary is open and the caller has to close it with CloseDictionaryFile on each
// way out. On false the message has already been printed.
bool OpenDictionary(const std::string& path, spell::dict::DictionaryInfo* info) {
    uint8_t engine = 0;
    uint16_t flags = 0;
    if (spell::dict::OpenDictionaryFile(path.c_str(), &engine, info, &flags) != 0) {
        std::fprintf(stderr,
                     "vlspell-mkdict: %s is not a dictionary the library opens "
                     "(open flags 0x%04X)\n",
                     path.c_str(), flags);
        return false;
    }
    return true;
}

constexpr int kRussian = 2;
constexpr char kYo = '\xA1';  // ё in the engine code of Russian
constexpr char kYe = '\xE5';  // е

// The word of a record as written: its capital positions back in upper case, and for Russian
// the ё its option byte places.
std::string WrittenWord(const spell::dict::Record& r, const spell::dict::DictionaryInfo& info) {
    const uint32_t* classes = info.classes;
    std::string word(reinterpret_cast<const char*>(r.word), static_cast<size_t>(r.length));
    if (info.engine_code == kRussian) {
        const spell::dict::EntryFlags f =
            spell::dict::DecodeEntryFlags(r, info, 0xFFFF, true, r.caps);
        // The option counts from the end of the word: in a five-letter word, 2 means index 3. This
        // comes before the capitals are restored, so that a capital ё is raised from 0xA1 to 0x81
        // by the loop below; done afterwards, it would overwrite the capital with a small letter.
        if (f.option != 0 && f.option <= r.length) word[r.length - f.option] = kYo;
    }
    for (int i = 0; i < r.length; ++i) {
        auto b = static_cast<uint8_t>(word[static_cast<size_t>(i)]);
        // Testing b >= 32 first keeps the index b - 32 inside the class table. A character with no
        // capital 32 places below it stays as it is, even at a capital position.
        if (r.caps.mask.Has(i) && b >= 32 && (classes[b - 32] & spell::kClassUpper))
            word[static_cast<size_t>(i)] = static_cast<char>(b - 32);
    }
    return word;
}

// Prints the words in block order, one per line in UTF-8. If a block cannot be read, the run ends
// with status 1, and words still waiting in the buffer are not printed.
int List(const std::string& path) {
    spell::dict::DictionaryInfo info;
    if (!OpenDictionary(path, &info)) return 1;
    spell::dict::WalkState ws;
    std::string out;
    for (int b = 0; b < info.header.block_count; ++b) {
        bool read = spell::dict::ForEachRecord(info, b, &ws, [&](const spell::dict::Record& r) {
            out += mkdict::ToUtf8(WrittenWord(r, info), info.engine_code);
            out += '\n';
        });
        if (!read) {
            std::fprintf(stderr, "vlspell-mkdict: cannot read block %d of %s\n", b, path.c_str());
            spell::dict::CloseDictionaryFile(&info);
            return 1;
        }
        // Output is gathered and written once it passes 1 MiB, which keeps memory bounded for a
        // large dictionary. The test runs between blocks, so the buffer can exceed the limit by
        // the words of one block.
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    spell::dict::CloseDictionaryFile(&info);
    return 0;
}

// Looks up each line of the list and prints those not found, then a count. Missing words do not
// change the exit status: it is 0 whenever both files could be opened, so a script has to read the
// "found" line.
int Check(const std::string& path, const std::string& list) {
    spell::dict::DictionaryInfo info;
    if (!OpenDictionary(path, &info)) return 1;
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vlspell-mkdict: cannot read %s\n", list.c_str());
        spell::dict::CloseDictionaryFile(&info);
        return 1;
    }
    spell::dict::WalkState ws;
    // Searches with the variants the header declares, or with all eight bits set where the header
    // gives none.
    ws.dialect_flags = info.header.variant_mask != 0 ? info.header.variant_mask : 0xFF;
    size_t total = 0;
    size_t found = 0;
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        // The list is opened in binary mode, so the '\r' of a CRLF line end is still there and
        // would spoil the lookup. Leading blanks are not removed.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) continue;
        // Counted before conversion, so a word the engine code cannot express still counts and is
        // printed as missing.
        ++total;
        std::string engine;
        bool ok = false;
        if (mkdict::ToEngineWord(line, info.engine_code, &engine)) {
            // Russian entries hold е where the word has ё (the option byte keeps its place).
            if (info.engine_code == kRussian) {
                // After this folding, "found" says nothing about ё: a list word with ё also
                // matches an entry that has a plain е there.
                for (char& ch : engine) {
                    if (ch == kYo) ch = kYe;
                    if (ch == '\x81') ch = '\xC5';  // Ё, Е
                }
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(engine.data());
            const int n = static_cast<int>(engine.size());
            uint8_t lower[spell::kMaxWord + 1];
            spell::FoldLower(bytes, n, lower, info.classes);
            spell::Capitalisation written = spell::CapitalisationOf(bytes, n, info.classes);
            if (spell::dict::LookupMain(lower, n, written, info, &ws) == 10) {
                // The lookup uses the lower-case form, which several entries may share, so the
                // capitals decide here. If the dictionary holds only "Stau", the list word "stau"
                // is reported as missing.
                for (int m = 0; m < ws.match_count && !ok; ++m)
                    ok = ws.matches[m].caps == written;
            }
        }
        if (ok) {
            ++found;
        } else {
            out += line;
            out += '\n';
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::printf("found %zu of %zu\n", found, total);
    spell::dict::CloseDictionaryFile(&info);
    return 0;
}

// Reads the list, builds the whole file in memory and only then touches the disk, so an error in
// any source leaves no output behind.
int Compile(const mkdict::CompileOptions& options, const std::string& output,
            const std::string& list) {
    mkdict::WordInput input;
    std::string error;
    if (!mkdict::ReadWordList(list, options.engine_code, &input, &error)) {
        std::fprintf(stderr, "vlspell-mkdict: %s\n", error.c_str());
        return 1;
    }
    std::string file;
    mkdict::CompileResult result;
    if (!mkdict::BuildDictionary(input.words, options, &file, &result, &error)) {
        std::fprintf(stderr, "vlspell-mkdict: %s\n", error.c_str());
        return 1;
    }
    // Written aside and renamed into place, so a failed run leaves any old file whole.
    std::string partial = output + ".part";
    // Clears away a partial file left by an interrupted run.
    plat::DeleteFile(partial.c_str());
    int32_t handle = plat::lcreat(partial.c_str(), plat::CreateKind::Truncate);
    // A short write counts as a failure, just like a file that could not be created.
    bool ok = handle >= 0 && plat::lwrite(handle, file.data(), static_cast<int32_t>(file.size())) ==
                                 static_cast<int32_t>(file.size());
    // The file is closed even after a failed write, and before it is renamed or deleted. A failing
    // close also fails the run, since some write errors only show up there.
    if (handle >= 0 && plat::lclose(handle) != 0) ok = false;
    if (!ok || !plat::MoveFile(partial.c_str(), output.c_str())) {
        plat::DeleteFile(partial.c_str());
        std::fprintf(stderr, "vlspell-mkdict: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("words %zu skipped %zu blocks %zu bytes %zu\n", result.words, input.skipped,
                result.blocks, result.bytes);
    if (options.derive_affixes)
        std::printf("derived %zu elided and clitic forms into the classes of %zu stems\n",
                    result.derived_forms, result.derived_stems);
    if (options.derive_compounds)
        std::printf("derived %zu compounds of the list into beginnings and ends\n",
                    result.derived_compounds);
    if (result.dropped_keys > 0)
        std::printf(
            "generator table: %zu rarest four-letter beginnings left out (suggestions "
            "lose them, verification does not)\n",
            result.dropped_keys);
    return 0;
}

}  // namespace

// --list and --check are recognised only as the first argument and with the exact number of
// arguments. In any other form they reach the option loop, which does not know them and prints the
// usage.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list") return List(args[1]);
    if (args.size() == 3 && args[0] == "--check") return Check(args[1], args[2]);
    mkdict::CompileOptions options;
    std::string output;
    std::string code;
    std::string list;
    bool engine_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches none of its branches and ends in
        // Usage(). A value is taken as it stands, even if it begins with '-'.
        bool has_value = i + 1 < args.size();
        if (a == "--engine" && has_value) {
            if (!ParseNumber(args[++i].c_str(), &options.engine_code)) return Usage();
            engine_given = true;
        } else if (a == "--code" && has_value) {
            code = args[++i];
        } else if (a == "-o" && has_value) {
            output = args[++i];
        } else if (a == "--suggest" && has_value) {
            options.suggestion_dir = args[++i];
        } else if (a == "--affixes" && has_value) {
            options.affixes = args[++i];
        } else if (a == "--compounds" && has_value) {
            options.compounds = args[++i];
        } else if (a == "--derive-compounds") {
            options.derive_compounds = true;
        } else if (a == "--derive-affixes") {
            options.derive_affixes = true;
        } else if (a == "--variants" && has_value) {
            // The variant bits are stored in a single byte of each record, hence the tighter limit
            // of 0xFF.
            if (!ParseNumber(args[++i].c_str(), &options.variants) || options.variants > 0xFF)
                return Usage();
        } else if (!a.empty() && a[0] != '-' && list.empty()) {
            // Only one list is accepted: a second plain argument falls through to the usage
            // message.
            list = a;
        } else {
            return Usage();
        }
    }
    // The engine code must be given explicitly, although CompileOptions has a default, so a list
    // is not compiled for the wrong language by omission.
    if (!engine_given || output.empty() || list.empty()) return Usage();
    // BuildDictionary derives compounds only when it has a source, so without this test the flag
    // would be ignored silently. The same holds for --derive-affixes below.
    if (options.derive_compounds && options.compounds.empty()) {
        std::fprintf(stderr, "vlspell-mkdict: --derive-compounds needs --compounds FILE\n");
        return kUsage;
    }
    if (options.derive_affixes && options.affixes.empty()) {
        std::fprintf(stderr, "vlspell-mkdict: --derive-affixes needs --affixes FILE\n");
        return kUsage;
    }
    // Reading the list and building the tables both depend on the character tables of the engine
    // code, so an unknown code is refused before any file is opened.
    if (!spell::charset::CodeSetOf(options.engine_code, nullptr)) {
        std::fprintf(stderr, "vlspell-mkdict: engine code %d has no character tables\n",
                     options.engine_code);
        return kUsage;
    }
    if (!code.empty() && code.size() != 2) {
        std::fprintf(stderr, "vlspell-mkdict: the language code has two letters\n");
        return kUsage;
    }
    return Compile(options, output, list);
}

// vlspell-check: drives vlspell.so as the product does, loading it from beside this program
// (or --library PATH) and calling its exports. Text in and out is UTF-8, converted to the
// language's code page (Windows 1252; 1250 for Czech, 1251 for Russian).
//
//   vlspell-check --dir D --query
//   vlspell-check --dir D --lang N [--options N] [--second NAME] [--info]
//                 [--user-add-file FILE] [--read-user] [-l | --verify TOKEN... |
//                 --correct [TOKEN...]]
//
// -l reads standard input and prints every whitespace-separated token that OurVerify flags
// (results 2, 8 and 9), one a line, as hunspell -l does; each token goes to OurVerify whole,
// with its punctuation. --verify prints "TOKEN result R start S count C" for each token, and
// "pending TEXT [TEXT]" when OurVerify left a replacement for OurCorrect. --correct prints
// "TOKEN: S1, S2, ..." for each token (standard input, one a line, without tokens): the
// suggestions in the order the calls deliver them, OurVerify first and then OurCorrect with
// mode 55 on the word it kept until it answers 65; at most ten, and "TOKEN:" alone for none.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "charset/tables.h"
#include "platform/modules.h"
#include "vlspell.h"

namespace {

constexpr int kUsage = 64;
constexpr int kCannotLoad = 69;

struct Library {
    plat::ModuleHandle module = nullptr;
    decltype(&::GetICBuffSize) get_size = nullptr;
    decltype(&::OurInit) init = nullptr;
    decltype(&::OurTerm) term = nullptr;
    decltype(&::OurAddUser) add_user = nullptr;
    decltype(&::QueryLanguages) query = nullptr;
    decltype(&::OurReadUserDict) read_user = nullptr;
    decltype(&::OurVerify) verify = nullptr;
    decltype(&::OurCorrect) correct = nullptr;
};

template <class F>
bool Find(plat::ModuleHandle module, const char* name, F* out) {
    *out = reinterpret_cast<F>(plat::GetProcAddress(module, name));
    return *out != nullptr;
}

bool Load(const std::string& path, Library* lib) {
    lib->module = plat::LoadLibrary(path.c_str());
    if (lib->module == nullptr) return false;
    return Find(lib->module, "GetICBuffSize", &lib->get_size) &&
           Find(lib->module, "OurInit", &lib->init) && Find(lib->module, "OurTerm", &lib->term) &&
           Find(lib->module, "OurAddUser", &lib->add_user) &&
           Find(lib->module, "QueryLanguages", &lib->query) &&
           Find(lib->module, "OurReadUserDict", &lib->read_user) &&
           Find(lib->module, "OurVerify", &lib->verify) &&
           Find(lib->module, "OurCorrect", &lib->correct);
}

std::string BesideProgram(const char* name) {
    std::string self = plat::ModuleFileName(reinterpret_cast<const void*>(&BesideProgram));
    auto slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

// The code page of a language index: Czech (25) 1250, Russian (20, 26) 1251, else 1252.
spell::charset::CodeSet CodeSetOfLanguage(int language) {
    if (language == 25) return spell::charset::CodeSet::Czech;
    if (language == 20 || language == 26) return spell::charset::CodeSet::Russian;
    return spell::charset::CodeSet::General;
}

template <class T>
T Field(const std::vector<unsigned char>& context, int offset) {
    T v;
    __builtin_memcpy(&v, context.data() + offset, sizeof v);
    return v;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vlspell-check [--library PATH] --dir D --query\n"
                 "       vlspell-check [--library PATH] --dir D --lang N [--options N] "
                 "[--second NAME] [--info] [--user-add-file FILE] [--read-user]\n"
                 "                     [-l | --verify TOKEN... | --correct [TOKEN...]]\n");
    return kUsage;
}

bool Flagged(int result) {
    return result == 2 || result == 8 || result == 9;
}

// hunspell -l: the flagged tokens of standard input.
void ListFlagged(const Library& lib, unsigned char* context, spell::charset::CodeSet set) {
    std::string out;
    std::string bytes;
    std::vector<char> chunk(1 << 16);
    std::string token;
    auto finish = [&]() {
        if (token.empty()) return;
        // A token with a character outside the language's code page is no word of it.
        const bool known = spell::charset::Utf8ToPage(token, set, &bytes) &&
                           !Flagged(lib.verify(context, bytes.c_str(), 0, nullptr, nullptr, 0));
        if (!known) {
            out += token;
            out += '\n';
            if (out.size() > (1u << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        token.clear();
    };
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            const char ch = chunk[i];
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v')
                finish();
            else
                token += ch;
        }
    }
    finish();
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// --verify: each token's result, where its word lies, and a replacement left for OurCorrect.
int VerifyTokens(const Library& lib, unsigned char* context, spell::charset::CodeSet set,
                 const std::vector<std::string>& tokens) {
    for (const std::string& token : tokens) {
        std::string bytes;
        if (!spell::charset::Utf8ToPage(token, set, &bytes)) {
            std::printf("%s not in the language's code page\n", token.c_str());
            continue;
        }
        int16_t start = -1;
        int16_t count = -1;
        const int result = lib.verify(context, bytes.c_str(), 0, &start, &count, 0);
        std::printf("%s result %d start %d count %d\n", token.c_str(), result, start, count);
        char slots[12][VLSPELL_SLOT_SIZE] = {};
        int16_t written = 0;
        // A replacement that OurVerify left comes first whatever the mode; mode 0 asks for no
        // suggestions of the rounds.
        if (lib.correct(context, bytes.c_str(), 0, slots, &written, 0, 0) == 55 && written > 0) {
            std::string line = "pending";
            for (int i = 1; i <= written && i <= 2; ++i)
                line += " " + spell::charset::PageToUtf8(slots[i], set);
            std::printf("%s\n", line.c_str());
        }
    }
    return 0;
}

// --correct: the suggestions for each token.
void CorrectTokens(const Library& lib, unsigned char* context, spell::charset::CodeSet set,
                   const std::vector<std::string>& tokens) {
    constexpr int kShown = 10;
    constexpr int kMaxCalls = 16;  // a word's calls end long before: 100, 101, 104, then 65
    std::string out;
    for (const std::string& token : tokens) {
        std::string bytes;
        std::vector<std::string> shown;
        if (spell::charset::Utf8ToPage(token, set, &bytes) && !bytes.empty()) {
            int16_t start = -1;
            int16_t count = -1;
            lib.verify(context, bytes.c_str(), 0, &start, &count, 0);
            for (int call = 0; call < kMaxCalls; ++call) {
                char slots[12][VLSPELL_SLOT_SIZE] = {};
                int16_t written = 0;
                // The calls go on with the word OurVerify kept: an elided or clitic form keeps
                // the prefix and suffix verification took off it.
                const int r = lib.correct(context, bytes.c_str(), 0xFFFF, slots, &written, 0, 55);
                for (int i = 1; i <= written && i <= 10; ++i) {
                    std::string text = spell::charset::PageToUtf8(slots[i], set);
                    bool listed = false;
                    for (const std::string& t : shown)
                        listed = listed || t == text;
                    if (!listed && shown.size() < kShown) shown.push_back(text);
                }
                if (r == 65) break;
            }
        }
        out += token + ":";
        for (size_t i = 0; i < shown.size(); ++i)
            out += (i == 0 ? " " : ", ") + shown[i];
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string library = BesideProgram("vlspell.so");
    std::string dir;
    std::string second;
    std::string add_file;
    int language = -1;
    int options = 0;
    bool query = false;
    bool info = false;
    bool read_user = false;
    bool list_flagged = false;
    std::vector<std::string> verify_tokens;
    bool verify = false;
    bool correct = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has_value = i + 1 < args.size();
        if (a == "--library" && has_value) {
            library = args[++i];
        } else if (a == "--dir" && has_value) {
            dir = args[++i];
        } else if (a == "--lang" && has_value) {
            language = std::atoi(args[++i].c_str());
        } else if (a == "--options" && has_value) {
            options = static_cast<int>(std::strtol(args[++i].c_str(), nullptr, 0));
        } else if (a == "--second" && has_value) {
            second = args[++i];
        } else if (a == "--user-add-file" && has_value) {
            add_file = args[++i];
        } else if (a == "--query") {
            query = true;
        } else if (a == "--info") {
            info = true;
        } else if (a == "--read-user") {
            read_user = true;
        } else if (a == "-l") {
            list_flagged = true;
        } else if (a == "--verify") {
            verify = true;
            verify_tokens.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a == "--correct") {
            correct = true;
            verify_tokens.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else {
            return Usage();
        }
    }
    if (dir.empty() || (!query && language < 0) || ((verify || correct) && list_flagged))
        return Usage();

    Library lib;
    if (!Load(library, &lib)) {
        std::fprintf(stderr, "vlspell-check: cannot load %s\n", library.c_str());
        return kCannotLoad;
    }
    if (query) {
        unsigned char list[VLSPELL_LANGUAGES + 1] = {};
        lib.query(list, dir.c_str());
        std::string line;
        for (int i = 1; i <= list[0] && i <= VLSPELL_LANGUAGES; ++i) {
            if (!line.empty()) line += ' ';
            line += std::to_string(list[i]);
        }
        std::printf("%s\n", line.c_str());
        return 0;
    }

    std::vector<unsigned char> context(static_cast<size_t>(lib.get_size()), 0);
    int init =
        lib.init(context.data(), dir.c_str(), nullptr, second.c_str(), nullptr, language, options);
    if (info) {
        std::printf(
            "init %d openflags 0x%04X languageflags 0x%04X variants 0x%04X\n", init,
            Field<uint16_t>(context, VLSPELL_OFF_OPEN_FLAGS),
            Field<uint16_t>(context, VLSPELL_OFF_LANGUAGE_FLAGS),
            static_cast<unsigned>(Field<int32_t>(context, VLSPELL_OFF_DICTIONARY_VARIANTS)) &
                0xFFFF);
    }
    const spell::charset::CodeSet set = CodeSetOfLanguage(language);
    int status = init == 1 ? 0 : 1;
    if (init == 1 && !add_file.empty()) {
        std::ifstream in(add_file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "vlspell-check: cannot read %s\n", add_file.c_str());
            status = 1;
        } else {
            size_t lines = 0;
            size_t added = 0;
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty()) continue;
                ++lines;
                std::string bytes;
                if (!spell::charset::Utf8ToPage(line, set, &bytes)) continue;
                if (lib.add_user(context.data(), bytes.c_str(), 0, 0) == 1) ++added;
            }
            std::printf("added %zu of %zu\n", added, lines);
        }
    }
    if (init == 1 && read_user) {
        if (lib.read_user(nullptr, context.data(), 128) == 1) {
            char word[VLSPELL_SLOT_SIZE];
            std::string out;
            while (lib.read_user(word, context.data(), 0) == 1) {
                out += spell::charset::PageToUtf8(word, set);
                out += '\n';
            }
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
    }
    if (init == 1 && list_flagged) ListFlagged(lib, context.data(), set);
    if (init == 1 && verify) VerifyTokens(lib, context.data(), set, verify_tokens);
    if (init == 1 && correct) {
        if (verify_tokens.empty()) {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty()) verify_tokens.push_back(line);
            }
        }
        CorrectTokens(lib, context.data(), set, verify_tokens);
    }
    lib.term(context.data(), language);
    plat::FreeLibrary(lib.module);
    return status;
}

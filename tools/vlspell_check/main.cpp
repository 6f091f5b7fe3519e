// vlspell-check: drives vlspell.so as the product does, loading it from beside this program
// (or --library PATH) and calling its exports. Text in and out is UTF-8, converted to the
// language's code page (Windows 1252; 1250 for Czech, 1251 for Russian).
//
//   vlspell-check --dir D --query
//   vlspell-check --dir D --lang N [--options N] [--second NAME] [--info]
//                 [--user-add-file FILE] [--read-user]
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
           Find(lib->module, "OurReadUserDict", &lib->read_user);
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
                 "[--second NAME] [--info] [--user-add-file FILE] [--read-user]\n");
    return kUsage;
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
        } else {
            return Usage();
        }
    }
    if (dir.empty() || (!query && language < 0)) return Usage();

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
    lib.term(context.data(), language);
    plat::FreeLibrary(lib.module);
    return status;
}

// tnyfixtures DIR: writes the standard generated Tarnly Pro documents (and the files beside
// them) into DIR, for trying the reader by hand and for the fuzz seeds.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tny_builder.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tnyfixtures DIR\n");
        return 64;
    }
    const std::filesystem::path dir = argv[1];
    for (const tny::Fixture& f : tny::StandardFixtures()) {
        bool ok = Write(dir / f.name, f.bytes);
        for (const auto& [name, contents] : f.files)
            ok = ok && Write(dir / name, contents);
        if (!ok) {
            std::fprintf(stderr, "tnyfixtures: cannot write %s\n", f.name.c_str());
            return 1;
        }
    }
    return 0;
}

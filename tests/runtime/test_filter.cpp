#include "test_filter.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testfilter {
namespace {

Body g_body;
pvx::FilterDescriptor g_descriptor;
std::vector<plat::StringResource> g_strings = {
    {20, "Test format one"}, {21, "1"}, {22, "Test format two"}, {23, "2x"},
    {60, "TST"},             {98, "7"}, {99, "Test family"},
};

int Trampoline(int argc, char** argv) {
    return g_body ? g_body(argc, argv) : 0;
}

void RemoveTree(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir != nullptr) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st{};
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(child);
            else ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

}  // namespace

int RunFilter(const RunSpec& spec, Body body) {
    g_body = std::move(body);
    g_descriptor.direction = spec.direction;
    std::vector<const char*> options;
    for (const std::string& o : spec.options) options.push_back(o.c_str());
    options.push_back(nullptr);
    pvx::detail::RunRequest request{spec.first.c_str(),
                                    spec.second.c_str(),
                                    spec.format.c_str(),
                                    options.data(),
                                    reinterpret_cast<PvxCallback>(spec.progress),
                                    spec.callbacks,
                                    nullptr,
                                    spec.instance};
    int result = pvx::detail::RunInProcess(spec.direction, request);
    g_body = nullptr;
    return result;
}

int RunInside(Body body) {
    RunSpec spec;
    spec.first = "/nonexistent/vorlin-test/inside.int";
    spec.second = "/nonexistent/vorlin-test/inside.out";
    spec.options = {"/DT"};
    return RunFilter(spec, std::move(body));
}

void SetLaterRuntime(bool later) {
    g_descriptor.later_runtime = later;
}

void SetCleanupHook(pvx::CleanupHook hook) {
    g_descriptor.cleanup_hook = hook;
}

void SetStrings(std::vector<plat::StringResource> strings) {
    g_strings = std::move(strings);
    g_descriptor.strings = g_strings;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vorlin-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    char* made = ::mkdtemp(buffer.data());
    path_ = made != nullptr ? made : "";
}

TempDir::~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path_.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace testfilter

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static bool initialised = [] {
        testfilter::g_descriptor = pvx::FilterDescriptor{
            "PVXTEST", 97, pvx::Direction::To, false, testfilter::Trampoline, nullptr,
            testfilter::g_strings};
        return true;
    }();
    (void)initialised;
    return testfilter::g_descriptor;
}

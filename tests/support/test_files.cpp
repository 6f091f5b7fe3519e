/*
 * Gives tests scratch directories, whole-file reads and writes, and a look at processes through
 * /proc. TempDir keeps only the path of the directory it made, and its destructor has RemoveTree
 * empty and remove it. ProcessAlive builds on ProcFile for the process state.
 */
#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testfiles {
namespace {

void RemoveTree(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir != nullptr) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path;
            child += '/';
            child += name;
            struct stat st {};
            // lstat does not follow links, so a link to a directory is unlinked itself and its
            // target outside the tree keeps its files.
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(child);
            else
                ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vorlin-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own end
    // mark.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    char* made = ::mkdtemp(buffer.data());
    // An empty path records that no directory was made, and the destructor then removes nothing.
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
    // readdir promises no order, so sorting is what lets a test compare the list.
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

std::string ProcFile(int pid, const char* name) {
    std::string text;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY);
    if (fd < 0) return text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            // A read error also drops what came before it, so the caller gets the whole file or
            // nothing.
            if (n < 0) text.clear();
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool ProcessAlive(int pid) {
    // Signal 0 delivers nothing and only tests whether the process can be signalled. Zero and
    // negative numbers would address process groups.
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    const std::string text = ProcFile(pid, "stat");
    // The name in parentheses may hold blanks and ")" itself, so the last ")" counts. In "12 (a)
    // b) Z 1" the state stands two characters after it.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace testfiles

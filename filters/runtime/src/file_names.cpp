// Temporary names, names beside a document, time stamps and path pieces.
#include <cstdio>
#include <cstring>
#include <string>

#include "files_internal.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "pvx/files.h"
#include "pvx/memory.h"
#include "pvx/options.h"
#include "pvx/run.h"

namespace pvx {
namespace {

// Lives as long as the loaded filter: seeded from the clock at its first use.
uint32_t g_temp_counter = 0;

constexpr uint32_t kTempNameValues = 1000000;

bool IsSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

// The reference's directory part, up to and including its last separator.
std::string DirectoryOf(const char* path) {
    if (path == nullptr) return {};
    std::string s(path);
    size_t cut = s.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

void SeedCounter() {
    if (g_temp_counter != 0) return;
    uint8_t stamp[8];
    TimeStampBytes(stamp);
    g_temp_counter = uint32_t{stamp[4]} * 65536 + uint32_t{stamp[5]} * 256 + stamp[6];
}

// The next candidate "PX" + six digits + ".TMP" in directory; never the intermediate's name.
std::string NextCandidate(const std::string& directory) {
    for (;;) {
        uint32_t value = g_temp_counter++;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06u", value % 1000000);
        std::string name = directory + "PX" + digits + ".TMP";
        if (name != Options().intermediate_name) return name;
    }
}

}  // namespace

int TempName(const char* reference, std::string& out) {
    SeedCounter();
    std::string directory = DirectoryOf(reference);
    // Bounded: a host that reports every name as existing must not hang the run.
    for (uint32_t tries = 0; tries < kTempNameValues; ++tries) {
        std::string name = NextCandidate(directory);
        if (FileMissing(name.c_str()) != 0) {
            out = std::move(name);
            return 0;
        }
    }
    return -1;
}

FileHandle TempCreate(const char* reference, std::string& out) {
    // The exclusive create closes the gap between finding a free name and making the file:
    // a name taken in between is simply passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (TempName(reference, out) != 0) return kNoFile;
        FileHandle h = FileOpenTracked(out.c_str(), 2, kTagTemporary);
        if (h != kNoFile) return h;
        if (FileMissing(out.c_str()) != 0) return kNoFile;  // not a collision: give up
    }
    return kNoFile;
}

char* ResolveBesideFile(const char* name, const char* reference) {
    if (name == nullptr) name = "";
    if (reference == nullptr) reference = "";
    auto* result = static_cast<char*>(MemAlloc(std::strlen(name) + std::strlen(reference) + 4));
    if (result == nullptr) AbortConverter(kExitNoMemory);
    // The base name starts behind the last separator after the first character.
    const char* base = name;
    for (const char* p = name + (name[0] != '\0' ? 1 : 0); *p != '\0'; ++p) {
        if (IsSeparator(*p)) base = p + 1;
    }
    bool has_directory = base != name;
    if (has_directory && FileMissing(name) == 0) {
        std::strcpy(result, name);
        return result;
    }
    std::string beside = DirectoryOf(reference) + base;
    if (FileMissing(beside.c_str()) == 0)
        std::strcpy(result, beside.c_str());
    else
        std::strcpy(result, name);
    return result;
}

int TimeStampBytes(uint8_t* buffer) {
    plat::LocalTime t = plat::GetLocalTime();
    buffer[0] = static_cast<uint8_t>(t.day_of_week);
    buffer[1] = static_cast<uint8_t>(t.year - 1980);
    buffer[2] = static_cast<uint8_t>(t.month);
    buffer[3] = static_cast<uint8_t>(t.day);
    buffer[4] = static_cast<uint8_t>(t.hour);
    buffer[5] = static_cast<uint8_t>(t.minute);
    buffer[6] = static_cast<uint8_t>(t.second);
    buffer[7] = static_cast<uint8_t>(t.milliseconds);
    return 0;
}

int KeyboardCodePage() {
    // This platform has no keyboard code page of its own; the filters' default is 437.
    return 437;
}

void StrReverse(char* text) {
    if (text == nullptr) return;
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n / 2; ++i)
        std::swap(text[i], text[n - 1 - i]);
}

std::string PathPart(const char* path, int which) {
    std::string s = path == nullptr ? std::string() : std::string(path);
    size_t sep = s.find_last_of("\\/:");
    std::string name = sep == std::string::npos ? s : s.substr(sep + 1);
    switch (which) {
        case 0:
            return name.substr(0, name.find('.'));
        case 1:
            return sep == std::string::npos ? std::string() : s.substr(0, sep + 1);
        case 2: {
            size_t dot = name.rfind('.');
            return dot == std::string::npos ? std::string() : name.substr(dot + 1);
        }
        default:
            return {};
    }
}

void PathJoin(const char* directory, const char* name, const char* extension, std::string& out) {
    if (directory != nullptr) out += directory;
    if (name != nullptr) out += name;
    if (extension != nullptr && *extension != '\0') {
        out += '.';
        out += extension;
    }
}

}  // namespace pvx

// The run's options: parsed from ConverterArgs (from index 2 on) by the document routine.
//
// Every run starts from the values below; nothing carries over from an earlier run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pvx {

// Option word bits.
inline constexpr uint32_t kOptAlways = 0x1;           // "/B"; passed to ProgressInit
inline constexpr uint32_t kOptI = 0x2;
inline constexpr uint32_t kOptExceptionList = 0x8;    // "/PE"
inline constexpr uint32_t kOptExceptionInText = 0x20; // "/PC"
inline constexpr uint32_t kOptP = 0x40;
inline constexpr uint32_t kOptNoProgress = 0x80;      // "/N"
inline constexpr uint32_t kOptRange = 0x100;          // "/R"
inline constexpr uint32_t kOptNamedRange = 0x200;     // "/NR"
inline constexpr uint32_t kOptInOut = 0x400;          // "/IN..=" and "/OU..="
inline constexpr uint32_t kOptTw = 0x1000;
inline constexpr uint32_t kOptIf = 0x2000;
inline constexpr uint32_t kOptA = 0x4000;

struct RunOptions {
    uint32_t option_word = kOptAlways;
    uint32_t graphics_flags = 1;
    bool g1 = false;
    std::string document_name;
    std::string program_name;
    std::string intermediate_name = "pvx99int.tmp";
    std::string exception_list_name = "except.lst";
    std::string version_code = "0";  // at most 29 characters
    int code_page = 437;             // only 100-9999 are taken
    bool keep_intermediate = false;  // "/DT"
    std::optional<std::string> bti_name;
    std::optional<std::string> picture_text;
    std::optional<std::string> x_text;
    std::optional<std::string> s_text;
    std::optional<std::string> rul_text;
    std::optional<std::string> grap_text;
    std::optional<std::string> err_text;
    std::optional<std::string> dependent_list_name;
    std::optional<std::string> output_directory;
    std::string e_name;
    std::string r_name;
    std::string mz_text;
    std::string f_text;
    int32_t q = -1;
    int32_t gtf = -999;
    int32_t gs_first = 0;
    int32_t gs_second = 0;
    int32_t in = -1;
    int32_t ou = -1;
    int32_t bp = 0;
    int32_t pid = 0;
    uint8_t o_byte = 4;   // low 3 bits one of 1, 2, 4; bit 3 "/OD"
    uint32_t lw_word = 1; // non-zero until "/L" or "/W"
    bool output_directory_flag = false;
    int continuation_mode = 0;   // 1 after an X text, 2 after an S text
    uintptr_t parent_block = 0;  // "/GEX": a sibling run's parent block
    std::vector<std::string> temp_files;  // RecordTempFile
};

RunOptions& Options();
// Back to the initial values; the run wrapper calls it at the start of every run.
void ResetOptions();

int ParseOptions(int argc, char** argv);
uint32_t ParseOption(const char* option);
uint32_t ReadOptionFile(const char* name);
const char* NextLine(const char* text, char* line, int line_size);
int AddDependentFile(const char* name, int kind);
int OutputFilePath(const char* reference, const char* name, std::string& result);
int RecordTempFile(const char* name);
int OptionResetHook();

}  // namespace pvx

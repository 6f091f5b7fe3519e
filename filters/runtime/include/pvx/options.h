// The run's options: parsed from ConverterArgs (from index 2 on) by the document routine.
//
// Every run starts from the values below (the wrapper calls ResetOptions at its start), so
// nothing one run's options set can reach a later run. Texts are kept whole, however long,
// except the version code, whose length format sides rely on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pvx {

// Option word bits.
inline constexpr uint32_t kOptAlways = 0x1;            // "/B"; passed to ProgressInit
inline constexpr uint32_t kOptI = 0x2;                 // "/I" forms but "/IF", "/IN"
inline constexpr uint32_t kOptExceptionList = 0x8;     // "/PE"
inline constexpr uint32_t kOptExceptionInText = 0x20;  // "/PC"
inline constexpr uint32_t kOptP = 0x40;                // "/P" alone
inline constexpr uint32_t kOptNoProgress = 0x80;       // "/N"
inline constexpr uint32_t kOptRange = 0x100;           // "/R"
inline constexpr uint32_t kOptNamedRange = 0x200;      // "/NR"
inline constexpr uint32_t kOptInOut = 0x400;           // "/IN.=" and "/OU..="
inline constexpr uint32_t kOptTw = 0x1000;             // "/TW"
inline constexpr uint32_t kOptIf = 0x2000;             // "/IF"
inline constexpr uint32_t kOptA = 0x4000;              // "/A"

// Graphics flag bits, read by the picture routines.
inline constexpr uint32_t kGfxCdc = 0x1;
inline constexpr uint32_t kGfxGd = 0x2;
inline constexpr uint32_t kGfxGx = 0x4;
inline constexpr uint32_t kGfxGrr = 0x10;
inline constexpr uint32_t kGfxGre = 0x20;
inline constexpr uint32_t kGfxGrer = 0x40;
inline constexpr uint32_t kGfxGvr = 0x90;
inline constexpr uint32_t kGfxGvrh = 0x490;
inline constexpr uint32_t kGfxGvx = 0x110;
inline constexpr uint32_t kGfxGer = 0x600;

inline constexpr size_t kVersionCodeMax = 29;
// How deep option files may name further option files; deeper "/C=" lines are ignored.
inline constexpr int kOptionFileDepth = 8;
// Option-file lines are split at CR and LF; a line may be longer than this, and is kept whole.
inline constexpr size_t kOptionLineSize = 1024;

struct RunOptions {
    uint32_t option_word = kOptAlways;
    uint32_t graphics_flags = 1;
    bool g1 = false;
    std::string document_name;  // ConverterArgs index 1
    std::string program_name;   // ConverterArgs index 0
    std::string intermediate_name = "pvx99int.tmp";
    std::string exception_list_name = "except.lst";
    std::string version_code = "0";  // at most kVersionCodeMax characters
    int code_page = 437;             // only 100-9999 are taken
    bool keep_intermediate = false;  // "/DT": FileDelete keeps the intermediate file
    std::optional<std::string> bti_name;
    std::optional<std::string> picture_text;
    std::optional<std::string> x_text;
    std::optional<std::string> s_text;
    std::optional<std::string> rul_text;
    std::optional<std::string> grap_text;
    std::optional<std::string> err_text;
    std::optional<std::string> dependent_list_name;  // "/RL="
    std::optional<std::string> output_directory;     // "/RF="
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
    // The embedded-object mode: the low 3 bits one of 1 (keep), 2 (convert the native data),
    // 4 (convert the presentation); bit 3 "/OD". Readers compare the whole byte.
    uint8_t o_byte = 4;
    uint32_t lw_word = 1;  // cleared by "/L" and "/W"
    bool output_directory_flag = false;
    int continuation_mode = 0;  // 1 after an X text, 2 after an S text
    // The number "/GEX" carried, as a plain value. It names a block in another run's memory,
    // which this process has not registered, so it is never dereferenced.
    uint32_t parent_block = 0;
    std::vector<std::string> temp_files;  // RecordTempFile, oldest first
};

RunOptions& Options();
// Back to the initial values; the run wrapper calls it at the start of every run.
void ResetOptions();

// argv points at ConverterArgs index 2: the two entries before it are the program and the
// document names. Returns 0.
int ParseOptions(int argc, char** argv);
// The option word bits of one option (or continuation text).
uint32_t ParseOption(const char* option);
// Whether an option string matches one of the forms ParseOption knows (nothing is set).
bool OptionIsKnown(const char* option);
// The OR of the bits of every line of the file; 0 when it cannot be read.
uint32_t ReadOptionFile(const char* name);
// Copies the line at text (up to CR, LF or NUL) into line and returns the position behind the
// CR and LF bytes that end it (at the end of the text, its NUL).
const char* NextLine(const char* text, std::string& line);
// Appends an entry to the dependent-file list named by "/RL=", if any. Returns 0.
int AddDependentFile(const char* name, int kind);
// The path a side file is written under, by the "/RF" options. Returns 0.
int OutputFilePath(const char* reference, const char* name, std::string& result);
// Remembers a temporary for deletion when a streamed run is stopped early. Returns 0.
int RecordTempFile(const char* name);
int OptionResetHook();

}  // namespace pvx

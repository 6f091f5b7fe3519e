/*
 * Gathers the documents to be judged and brings the text printed by outside programs into a form
 * that can be compared with our own. Documents come from a corpus directory, which may be absent,
 * and from samples built in code and written to a working directory. RunTool supplies a program's
 * output, ReadWpd2Text separates that output into body lines and notes, and the squeezing
 * functions remove blanks so that differences of layout do not count. No state is kept between
 * calls.
 */
#include "conformance_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "host_process.h"
#include "sample_documents.h"
#include "test_files.h"
#include "wp6_oracle.h"

namespace wp6conf {

namespace fs = std::filesystem;

std::string CorpusDir() {
    // A variable that is set but empty counts as unset, so the path fixed at build time applies.
    const char* dir = std::getenv("VORLIN_CORPUS_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : VORLIN_CORPUS_DIR);
}

std::vector<std::string> CorpusWp6Files() {
    std::vector<std::string> files;
    std::error_code error;
    // With the error_code forms a missing corpus directory ends the loop and gives an empty list
    // where the plain forms would throw.
    for (fs::recursive_directory_iterator it(CorpusDir(), error), end; !error && it != end;
         it.increment(error)) {
        std::string ext = it->path().extension().string();
        // The unsigned char parameter matters: std::tolower is undefined for the negative values a
        // plain char can hold.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (it->is_regular_file() && (ext == ".wpd" || ext == ".wp"))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ShortName(const std::string& path) {
    const std::string corpus = CorpusDir() + "/";
    // rfind from position 0 can match only at the start, so this is a prefix test; a path outside
    // the corpus comes back whole.
    return path.rfind(corpus, 0) == 0 ? path.substr(corpus.size()) : path;
}

std::vector<std::pair<std::string, std::string>> WriteSampleDocuments(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, doc] : wp6test::SampleDocuments()) {
        const std::string path = dir + "/" + name + ".wpd";
        testfiles::WriteFile(path, doc.Build());
        out.emplace_back(name, path);
    }
    return out;
}

namespace {

// "[n]" with n a number from 1 to `count`, where the text stands at `at`; its length or 0.
size_t NoteMarkerLength(const std::u32string& s, size_t at, size_t count) {
    if (at >= s.size() || s[at] != U'[') return 0;
    size_t i = at + 1;
    size_t n = 0;
    // Reading stops once n exceeds `count`, so a long row of digits cannot overflow. With a count
    // of 12, "[12]" gives 4, while "[0]", "[13]" and "[]" give 0 and stay text.
    while (i < s.size() && s[i] >= U'0' && s[i] <= U'9' && n <= count)
        n = n * 10 + (s[i++] - U'0');
    return i > at + 1 && i < s.size() && s[i] == U']' && n >= 1 && n <= count ? i + 1 - at : 0;
}

}  // namespace

Wpd2TextReading ReadWpd2Text(const std::string& output, size_t note_count) {
    // A paragraph holding notes is followed by an empty line, a line "[n] text" for each
    // note (more for a note of several paragraphs) and another empty line.
    std::vector<std::u32string> lines;
    std::u32string line;
    for (char32_t c : wp6test::FromUtf8(output)) {
        if (c == U'\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != U'\r') {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    Wpd2TextReading reading;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t marker = NoteMarkerLength(lines[i], 0, note_count);
        // A marker at the start of a line is not enough, since a paragraph may begin with a note
        // reference. The empty line before it and the blank after it tell a block of notes from
        // body text.
        const bool opens_notes =
            marker != 0 && i > 0 && lines[i - 1].empty() && lines[i].compare(marker, 1, U" ") == 0;
        if (!opens_notes) {
            std::u32string text;
            std::u32string numbered;
            for (size_t k = 0; k < lines[i].size();) {
                const size_t n = NoteMarkerLength(lines[i], k, note_count);
                if (n != 0) {
                    // The length includes both brackets, so "[12]" with n = 4 leaves the two
                    // digits "12".
                    numbered += lines[i].substr(k + 1, n - 2);
                    k += n;
                    continue;
                }
                text.push_back(lines[i][k]);
                numbered.push_back(lines[i][k++]);
            }
            reading.lines.push_back(text);
            reading.numbered_lines.push_back(numbered);
            continue;
        }
        // The empty line ahead of the notes is part of their layout and was already stored as
        // text, so it is taken back from both lists to keep them equal in length.
        if (!reading.lines.empty() && reading.lines.back().empty()) {
            reading.lines.pop_back();
            reading.numbered_lines.pop_back();
        }
        // This loop advances the outer index and stops on the empty line that closes the block;
        // the outer increment then steps over that line, so it is never stored.
        for (; i < lines.size() && !lines[i].empty(); ++i) {
            const size_t n = NoteMarkerLength(lines[i], 0, note_count);
            if (n != 0 && lines[i].compare(n, 1, U" ") == 0) {
                reading.notes.push_back(lines[i].substr(n + 1));
            } else if (!reading.notes.empty()) {
                // A line without a marker of its own continues the note before it.
                reading.notes.back() += U" " + lines[i];
            }
        }
    }
    return reading;
}

std::u32string Squeezed(const std::u32string& text) {
    std::u32string out;
    for (char32_t c : text) {
        if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r' && c != 0x00AD && c != 0x00A0)
            out.push_back(c);
    }
    return out;
}

wp6test::AttributedText SqueezedText(const wp6test::AttributedText& text) {
    wp6test::AttributedText out;
    for (const wp6test::AttributedChar& c : text) {
        if (!Squeezed(std::u32string(1, c.c)).empty()) out.push_back(c);
    }
    return out;
}

std::string RunTool(const std::string& program, const std::vector<std::string>& args) {
    const std::string path = wp6test::FindProgram(program);
    if (path.empty()) return {};
    hosttest::Outcome o = hosttest::RunProgram(path, args);
    // A missing program, a failed run and a run that prints nothing all look the same to the
    // caller, so tests look for the program first when they want to skip.
    return o.status == 0 ? o.out : std::string();
}

}  // namespace wp6conf

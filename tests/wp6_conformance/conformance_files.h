// The documents the WordPerfect 6 conformance suite judges, and the readings of libwpd's
// programs that judge them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wp6_oracle.h"

namespace wp6conf {

// The sample corpus: where VORLIN_CORPUS_DIR says at run time, else where the build says.
std::string CorpusDir();

// Every WordPerfect document of both corpus sets (".wpd" and ".wp", any case), sorted.
std::vector<std::string> CorpusWp6Files();

// A short name for a corpus file: its path below the corpus directory.
std::string ShortName(const std::string& path);

// The hand-made documents of the tests' builder, written into dir: {name, path}.
std::vector<std::pair<std::string, std::string>> WriteSampleDocuments(const std::string& dir);

// What wpd2text prints, taken apart: the lines of the text with each note's marker ("[1]")
// left out, and the notes' texts (their paragraphs joined), in order. The document has
// `note_count` notes (as wpd2raw counts them): a "[n]" of a larger number is text.
struct Wpd2TextReading {
    std::vector<std::u32string> lines;
    // The same lines with each note's number where its marker stands, as text exports that
    // number notes show them.
    std::vector<std::u32string> numbered_lines;
    std::vector<std::u32string> notes;
};
Wpd2TextReading ReadWpd2Text(const std::string& output, size_t note_count);

// Only what is not blank (blanks, tabs, line ends, no-break and soft hyphens left out): the
// text of two readers that lay out lines and paragraphs each their own way.
std::u32string Squeezed(const std::u32string& text);

// The non-blank characters of a text with their attributes.
wp6test::AttributedText SqueezedText(const wp6test::AttributedText& text);

// A program's standard output, run on the file (empty when it is missing or fails).
std::string RunTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace wp6conf

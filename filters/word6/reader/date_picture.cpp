// A date-time picture of a DATE or TIME field ("dddd, MMMM d, yyyy") as DateTime records of
// picture characters.
#include <cctype>
#include <cstring>
#include <string>

#include "structure.h"
#include "writers.h"

namespace word6::reader {
namespace {

// Past 28 collected picture characters a record is written (30 parameters with its zero).
constexpr size_t kPerRecord = 28;

struct Token {
    const char* text;
    bool case_sensitive;
    char picture;
};

// Tried in this order at every place; the first that matches wins.
constexpr Token kTokens[] = {
    {"MMMM", true, '3'},  {"MMM", true, '3'},    {"MM", true, '2'},   {"M", true, '2'},
    {"DDDD", false, '6'}, {"DDD", false, '6'},   {"DD", false, '1'},  {"D", false, '1'},
    {"YYYY", false, '4'}, {"YY", false, '5'},    {"HH", true, '7'},   {"H", true, '7'},
    {"hh", true, '8'},    {"h", true, '8'},      {"mm", true, '9'},   {"m", true, '9'},
    {"SS", false, '1'},   {"AM/PM", false, '0'}, {"A/P", false, '0'},
};

bool Matches(const char* at, const Token& t) {
    for (size_t i = 0; t.text[i] != '\0'; ++i) {
        char c = at[i];
        if (c == '\0') return false;
        if (t.case_sensitive ? c != t.text[i]
                             : std::toupper(static_cast<unsigned char>(c)) != t.text[i])
            return false;
    }
    return true;
}

void Flush(std::string& collected) {
    if (collected.empty()) return;
    WriteFixedDateTime(collected.c_str());
    collected.clear();
}

}  // namespace

void ParseDatePicture(const char* picture) {
    std::string collected;
    for (const char* at = picture; at != nullptr && *at != '\0' && *at != '"';) {
        if (*at == '\'' || *at == '`') {
            // Literal text adds nothing: skipped with its closing mark.
            const char mark = *at++;
            while (*at != '\0' && *at != '"' && *at != mark)
                ++at;
            if (*at == mark) ++at;
            continue;
        }
        const Token* found = nullptr;
        for (const Token& t : kTokens) {
            if (Matches(at, t)) {
                found = &t;
                break;
            }
        }
        if (found) {
            collected.push_back(found->picture);
            at += std::strlen(found->text);
        } else {
            collected.push_back(*at++);
        }
        if (collected.size() > kPerRecord) Flush(collected);
    }
    Flush(collected);
}

}  // namespace word6::reader

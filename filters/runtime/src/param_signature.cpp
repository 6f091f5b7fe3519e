// Parameter signatures: parsing the catalogue's little grammar and laying parameters over it.
#include "pvx/param_signature.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace pvx {

namespace {

// The name is a view into the signature text, so that text must outlive the parsed form.
struct Item {
    ParamKind kind;
    std::string_view name;
};

// Single takes one parameter and Group a counted run of them. Star and Rest both take all that
// remain, but Star numbers its repetitions while Rest leaves them at 0.
enum class ElementType { Single, Star, Group, Rest };

// One step of a form. The two references are indexes into the same form and point to earlier
// elements, so their values are known by the time a layout reaches this one.
struct Element {
    ElementType type = ElementType::Single;
    std::vector<Item> items;  // one for every type but Group
    int64_t count = -1;       // a group's literal count, or
    int count_ref = -1;       // the element whose value gives it
    int length_ref = -1;      // the element whose value gives a repetition's length
    bool optional = false;
};

using Form = std::vector<Element>;

struct KindText {
    ParamKind kind;
    const char* name;  // as problems name it
};
// The kinds a signature may name, by their letters; Any stands only for "...".
constexpr KindText kKinds[] = {
    {ParamKind::Dec, "a decimal word"},
    {ParamKind::DecOrAuto, "a decimal word or A"},
    {ParamKind::Dec32, "a decimal long"},
    {ParamKind::Hex8, "a hex byte"},
    {ParamKind::Hex16, "a hex word"},
    {ParamKind::Number, "a number"},
    {ParamKind::Text, "text"},
    {ParamKind::HexPairs, "hex pairs"},
    {ParamKind::Raw, "raw text"},
    {ParamKind::Codes, "nested records"},
};

// A kind's enum value is its letter, so the table serves as the list of letters a signature may
// use. Any is not in it and cannot be written as a letter.
std::optional<ParamKind> KindOf(char c) {
    for (const KindText& k : kKinds) {
        if (static_cast<char>(k.kind) == c) return k.kind;
    }
    return std::nullopt;
}

// Kinds that may supply a count or length. DecOrAuto is left out because its value can be the
// letter A.
bool IsNumericKind(ParamKind kind) {
    return kind == ParamKind::Dec || kind == ParamKind::Dec32 || kind == ParamKind::Number;
}

// Empty parts are kept and the result has at least one part, even for empty text: "a;;b" gives
// "a", "" and "b".
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Dropping empty parts lets several spaces act as one, and guarantees the parser that a word has a
// first and a last character.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::string_view w : SplitOn(text, ' ')) {
        if (!w.empty()) words.push_back(w);
    }
    return words;
}

class FormParser {
  public:
    explicit FormParser(std::string* error) : error_(error) {}

    // Reads one alternative from left to right. Text without words gives an empty form, which is
    // valid and takes no parameters.
    std::optional<Form> Parse(std::string_view text) {
        Form form;
        bool optional = false;
        std::vector<std::string_view> words = Words(text);
        for (size_t w = 0; w < words.size(); ++w) {
            std::string_view word = words[w];
            // A Star or Rest element leaves nothing for later ones, so even a "|" behind it is
            // refused.
            if (!form.empty() && IsLast(form.back())) return Fail("nothing may follow", word);
            if (word == "|") {
                if (optional) return Fail("a second", word);
                // The mark makes no element of its own; it turns on the optional flag for all
                // elements behind it.
                optional = true;
                continue;
            }
            Element e;
            e.optional = optional;
            if (word == "...") {
                e.type = ElementType::Rest;
                e.items.push_back(Item{ParamKind::Any, "more"});
            } else if (word.front() == '(') {
                // The group's items run to the word that closes it.
                std::vector<std::string_view> inner;
                // With K for a kind letter, "(K:x K:y)#n" arrives as the words "(K:x" and
                // "K:y)#n". The bracket is cut from the first and the last is split at ")",
                // leaving items "K:x" and "K:y" and the repeat text "#n". A group of a single word
                // gets both cuts.
                std::string_view first = word.substr(1);
                size_t end = w;
                while (end < words.size() && words[end].find(')') == std::string_view::npos) {
                    ++end;
                }
                if (end == words.size()) return Fail("unclosed group", word);
                for (size_t i = w; i <= end; ++i) {
                    std::string_view part = i == w ? first : words[i];
                    if (i == end) part = part.substr(0, part.find(')'));
                    if (!part.empty()) inner.push_back(part);
                }
                std::string_view repeat = words[end].substr(words[end].find(')') + 1);
                // Moves the outer loop to the closing word, so the group's inner words are not
                // read again as elements.
                w = end;
                if (inner.empty()) return Fail("empty group", word);
                for (std::string_view part : inner) {
                    auto item = ParseItem(part);
                    if (!item || part.back() == '*') return Fail("bad group item", part);
                    e.items.push_back(*item);
                }
                e.type = ElementType::Group;
                // The group is not yet in the form at this point, so its count and length can only
                // name elements before it.
                if (!ParseRepeat(repeat, form, e)) return Fail("bad group count", repeat);
            } else {
                // The star is removed before the item is parsed, because a name may not contain
                // one.
                bool star = word.back() == '*';
                auto item = ParseItem(star ? word.substr(0, word.size() - 1) : word);
                if (!item) return Fail("bad item", word);
                e.items.push_back(*item);
                // Raw and Codes take the rest of the parameters with or without a star.
                bool rest = item->kind == ParamKind::Raw || item->kind == ParamKind::Codes;
                e.type = rest ? ElementType::Rest : star ? ElementType::Star : ElementType::Single;
            }
            form.push_back(std::move(e));
        }
        return form;
    }

  private:
    static bool IsLast(const Element& e) {
        return e.type == ElementType::Star || e.type == ElementType::Rest;
    }

    // Returning nullopt lets a caller record the message and leave in one statement. The message
    // is dropped when no error string was given.
    std::nullopt_t Fail(const char* what, std::string_view where) {
        if (error_ != nullptr) *error_ = std::string(what) + " at \"" + std::string(where) + "\"";
        return std::nullopt;
    }

    // An item is a kind letter, a colon and a name of at least one character from a-z, 0-9 and
    // "_". Names are thus never empty, and LayOutForm relies on that to recognise slots no element
    // has filled.
    static std::optional<Item> ParseItem(std::string_view word) {
        if (word.size() < 3 || word[1] != ':') return std::nullopt;
        auto kind = KindOf(word[0]);
        if (!kind) return std::nullopt;
        std::string_view name = word.substr(2);
        for (char c : name) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            if (!ok) return std::nullopt;
        }
        return Item{*kind, name};
    }

    // "#32", "#count" or "#count/values": the count names an earlier single numeric item.
    static bool ParseRepeat(std::string_view text, const Form& form, Element& e) {
        if (text.size() < 2 || text[0] != '#') return false;
        std::vector<std::string_view> parts = SplitOn(text.substr(1), '/');
        if (parts.size() > 2 || parts[0].empty()) return false;
        int64_t literal = 0;
        auto [end, ec] =
            std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), literal);
        // Only a part that is a number to its last character is a literal. Anything else,
        // including a number too large for 64 bits, is looked up as a name and fails if there is
        // none.
        if (ec == std::errc() && end == parts[0].data() + parts[0].size()) {
            e.count = literal;
        } else {
            e.count_ref = FindSingle(form, parts[0]);
            if (e.count_ref < 0) return false;
        }
        // Unlike the count, the length is only looked up by name and cannot be given as a literal.
        if (parts.size() == 2) {
            e.length_ref = FindSingle(form, parts[1]);
            if (e.length_ref < 0) return false;
        }
        return true;
    }

    // Gives the index of the first match, or -1. Items inside groups and starred items are passed
    // over, since they have no single value to count with.
    static int FindSingle(const Form& form, std::string_view name) {
        for (size_t i = 0; i < form.size(); ++i) {
            const Element& e = form[i];
            if (e.type == ElementType::Single && e.items[0].name == name &&
                IsNumericKind(e.items[0].kind)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::string* error_;
};

// The alternatives are separated by ";", and one bad form rejects the whole signature. On success
// there is at least one form, which LayOutParams depends on.
std::optional<std::vector<Form>> ParseSignature(std::string_view signature, std::string* error) {
    std::vector<Form> forms;
    FormParser parser(error);
    for (std::string_view text : SplitOn(signature, ';')) {
        auto form = parser.Parse(text);
        if (!form) return std::nullopt;
        forms.push_back(std::move(*form));
    }
    return forms;
}

// The value of a decimal word parameter for counting; anything else counts 0 (and its kind
// check reports it), so counts stay small enough to multiply.
int64_t CountValue(const ParamView& p) {
    // Five digits can still exceed a word, hence the second limit below: "65535" counts as 65535,
    // but "70000" gives 0.
    if (p.nested || p.bytes.empty() || p.bytes.size() > 5) return 0;
    int64_t value = 0;
    for (char c : p.bytes) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= 0xFFFF ? value : 0;
}

// A negative max means no upper limit. In a range the noun follows the larger number, as in "0 to
// 1 parameter".
std::string CountText(int64_t min, int64_t max) {
    auto unit = [](int64_t count) { return count == 1 ? " parameter" : " parameters"; };
    if (max < 0) return "at least " + std::to_string(min) + unit(min);
    if (min == max) return std::to_string(min) + unit(min);
    return std::to_string(min) + " to " + std::to_string(max) + unit(max);
}

// Kinds whose parameter may lack its terminator without that being reported.
bool AllowsTail(ParamKind kind) {
    return kind == ParamKind::Raw || kind == ParamKind::Codes || kind == ParamKind::Any ||
           kind == ParamKind::HexPairs;
}

// Lays one form over the parameters in two passes. The first walks the elements, giving each
// parameter a slot and adding up how many the form takes; the second checks each filled slot
// against its parameter. The walk goes on when parameters run out, so the counts still cover the
// whole form.
ParamLayout LayOutForm(const Form& form, std::span<const ParamView> params) {
    ParamLayout layout;
    const auto n = static_cast<int64_t>(params.size());
    layout.slots.resize(params.size());
    // Values by element index, for the groups that refer back. A missing parameter leaves 0, so a
    // group counted by it takes nothing.
    std::vector<int64_t> values(form.size(), 0);
    int64_t at = 0;
    bool bounded = true;
    // The position moves on even past the last parameter, where there is no slot to write.
    auto place = [&](const Item& item, int repeat, bool optional) {
        if (at < n) {
            layout.slots[static_cast<size_t>(at)] =
                ParamSlot{item.kind, item.name, repeat, optional};
        }
        ++at;
    };
    for (size_t i = 0; i < form.size(); ++i) {
        const Element& e = form[i];
        switch (e.type) {
            case ElementType::Single: {
                if (at < n) values[i] = CountValue(params[static_cast<size_t>(at)]);
                place(e.items[0], 0, e.optional);
                if (!e.optional) ++layout.min_count;
                ++layout.max_count;
                break;
            }
            case ElementType::Group: {
                int64_t reps =
                    e.count_ref >= 0 ? values[static_cast<size_t>(e.count_ref)] : e.count;
                int64_t length = e.length_ref >= 0 ? values[static_cast<size_t>(e.length_ref)]
                                                   : static_cast<int64_t>(e.items.size());
                // With a count of 2 and a length of 3 the group takes 6 parameters, however many
                // items it lists.
                int64_t total = reps * length;
                // Stopping at the last parameter keeps a large count from costing more than the
                // parameters present. A length of 0 makes the total 0, so the divisions by length
                // below are not reached.
                for (int64_t k = 0; k < total && at < n; ++k) {
                    // If the length exceeds the number of items, the last item fills the
                    // remainder. Items x and y with length 3 and count 2 give x y y x y y, with
                    // repeat numbers 1 1 1 2 2 2.
                    size_t item = static_cast<size_t>(
                        std::min<int64_t>(k % length, static_cast<int64_t>(e.items.size()) - 1));
                    place(e.items[item], static_cast<int>(k / length + 1), e.optional);
                }
                // Adds the full total, not just what was placed, so that a group cut short shows
                // up in the count check.
                if (!e.optional) layout.min_count += total;
                layout.max_count += total;
                break;
            }
            case ElementType::Star: {
                // Nothing is added to the minimum, so a starred item may match no parameters at
                // all. Those it does match count as optional and may be empty.
                int repeat = 0;
                while (at < n) {
                    place(e.items[0], ++repeat, true);
                }
                bounded = false;
                break;
            }
            case ElementType::Rest: {
                while (at < n) {
                    place(e.items[0], 0, true);
                }
                bounded = false;
                break;
            }
        }
    }
    // Any sum gathered so far is no real maximum once an element takes all the rest; -1 says so to
    // CountText and to the caller.
    if (!bounded) layout.max_count = -1;
    if (n < layout.min_count || (bounded && n > layout.max_count)) {
        // Index -1 marks a problem of the parameter list as a whole; CountFits looks for it.
        layout.problems.push_back({-1, "takes " + CountText(layout.min_count, layout.max_count) +
                                           ", found " + std::to_string(n)});
    }
    for (int64_t i = 0; i < n; ++i) {
        const ParamSlot& slot = layout.slots[static_cast<size_t>(i)];
        const ParamView& p = params[static_cast<size_t>(i)];
        if (slot.name.empty()) continue;  // past the form: the count says so already
        std::string label =
            "parameter " + std::to_string(i + 1) + " (" + std::string(slot.name) + ")";
        // A parameter gets at most one problem, and a missing terminator is reported ahead of a
        // bad value. The label numbers parameters from 1, the stored index from 0.
        if (!p.terminated && !AllowsTail(slot.kind)) {
            layout.problems.push_back({static_cast<int>(i), label + " is not ended by US"});
        } else if (!ParamFitsKind(slot.kind, p, slot.optional)) {
            layout.problems.push_back(
                {static_cast<int>(i), label + " is not " + ParamKindName(slot.kind)});
        }
    }
    return layout;
}

// True when the number of parameters suits the form, even if some values do not.
bool CountFits(const ParamLayout& layout) {
    return std::none_of(layout.problems.begin(), layout.problems.end(),
                        [](const ParamProblem& p) { return p.index < 0; });
}

// True for empty bytes as well, so callers deal with those first.
bool AllOf(std::string_view bytes, bool (*accept)(char)) {
    return std::all_of(bytes.begin(), bytes.end(), accept);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUpperHex(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F');
}

// The digit limit is checked before the sum is formed, which keeps it far from overflowing: ten
// digits reach at most 9999999999. The value limit then refuses cases such as "70000" for a word.
bool DecimalFits(std::string_view bytes, size_t max_digits, uint64_t max_value) {
    if (bytes.empty() || bytes.size() > max_digits || !AllOf(bytes, IsDigit)) return false;
    uint64_t value = 0;
    for (char c : bytes) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= max_value;
}

}  // namespace

// Decides in stages: free kinds accept whatever comes, nested content included; the others refuse
// nested content, then settle empty values, and only then look at the characters. Hex letters must
// be capitals.
bool ParamFitsKind(ParamKind kind, const ParamView& param, bool optional) {
    switch (kind) {
        case ParamKind::Text:
        case ParamKind::Raw:
        case ParamKind::Codes:
        case ParamKind::Any:
            return true;
        default:
            break;
    }
    if (param.nested) return false;
    // An empty value passes if the slot is optional. HexPairs accepts it regardless, as zero
    // pairs.
    if (param.bytes.empty()) return optional || kind == ParamKind::HexPairs;
    switch (kind) {
        case ParamKind::Dec:
            return DecimalFits(param.bytes, 5, 0xFFFF);
        case ParamKind::DecOrAuto:
            return param.bytes == "A" || DecimalFits(param.bytes, 5, 0xFFFF);
        case ParamKind::Dec32:
            return DecimalFits(param.bytes, 10, 0xFFFFFFFF);
        case ParamKind::Hex8:
            return param.bytes.size() == 2 && AllOf(param.bytes, IsUpperHex);
        case ParamKind::Hex16:
            return param.bytes.size() == 4 && AllOf(param.bytes, IsUpperHex);
        case ParamKind::Number:
            // Hex letters fit here, unlike in Dec, and one to five characters are allowed.
            return param.bytes.size() <= 5 && AllOf(param.bytes, IsUpperHex);
        case ParamKind::HexPairs:
            return param.bytes.size() % 2 == 0 && AllOf(param.bytes, IsUpperHex);
        default:
            return true;
    }
}

// Any has no table entry, so it gets the fallback text.
const char* ParamKindName(ParamKind kind) {
    for (const KindText& k : kKinds) {
        if (k.kind == kind) return k.name;
    }
    return "anything";
}

bool SignatureValid(std::string_view signature, std::string* message) {
    return ParseSignature(signature, message).has_value();
}

// Lists each name once, in order of first appearance over all the forms; a later use of the name
// does not change its kind, optional flag or repeat text. A signature that does not parse gives an
// empty list.
std::vector<SignatureParam> SignatureParams(std::string_view signature) {
    std::vector<SignatureParam> params;
    auto forms = ParseSignature(signature, nullptr);
    if (!forms) return params;
    for (const Form& form : *forms) {
        for (const Element& e : form) {
            std::string repeat;
            if (e.type == ElementType::Star) repeat = "*";
            if (e.type == ElementType::Group) {
                // A group counted by an item named "count" shows "count", and one written with
                // "#32" shows "32". Single and Rest elements leave the text empty.
                repeat = e.count_ref >= 0
                             ? std::string(form[static_cast<size_t>(e.count_ref)].items[0].name)
                             : std::to_string(e.count);
            }
            for (const Item& item : e.items) {
                bool known =
                    std::any_of(params.begin(), params.end(),
                                [&](const SignatureParam& p) { return p.name == item.name; });
                if (known) continue;
                params.push_back(SignatureParam{item.name, item.kind, e.optional, repeat});
            }
        }
    }
    return params;
}

// Tries the forms in order and returns the first that fits without problems. Failing that, the
// first form with a suitable parameter count is preferred, since its complaints about values are
// likely to be more useful than a count mismatch; otherwise the first form's layout is returned.
ParamLayout LayOutParams(std::string_view signature, std::span<const ParamView> params) {
    std::string error;
    auto forms = ParseSignature(signature, &error);
    // The caller still gets one slot per parameter, all unfilled, with the parse error as a
    // problem of the whole list.
    if (!forms) {
        ParamLayout broken;
        broken.slots.resize(params.size());
        broken.max_count = -1;
        broken.problems.push_back({-1, "signature: " + error});
        return broken;
    }
    std::optional<ParamLayout> count_fits;
    std::optional<ParamLayout> first;
    for (const Form& form : *forms) {
        ParamLayout layout = LayOutForm(form, params);
        if (layout.problems.empty()) return layout;
        // Copied here, not moved, because the next statement may still need the same layout.
        if (!count_fits && CountFits(layout)) count_fits = layout;
        if (!first) first = std::move(layout);
    }
    // Reached only after at least one form was tried, so the first layout is set whenever no count
    // fitted.
    return count_fits ? std::move(*count_fits) : std::move(*first);
}

}  // namespace pvx

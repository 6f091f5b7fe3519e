/*
 * Decides which code page the workbook's texts are written in and removes or reports what cannot
 * be carried. One of the two setters must run before any text is passed through, since CarriedText
 * relies on the stored page and the foreign_texts flag they leave in the run. Each kind of warning
 * is given once per run, by a flag kept there too.
 */
#include "reader/text_code_page.h"

#include <string>

#include "pvx/codepage.h"
#include "pvx/exit_code.h"
#include "pvx/warnings.h"

namespace pvx::excel {
namespace {

constexpr char kForeignText[] =
    "cell texts of a code page the intermediate format does not carry were written as "
    "Windows characters";
constexpr char kTextCut[] = "cell texts longer than 2079 characters were cut";

struct PageOfTexts {
    int stored;  // as CODEPAGE gives it
    int written;
};

constexpr PageOfTexts kCarriedPages[] = {
    {10000, kCodePageMac},    {32768, kCodePageMac},    {437, kCodePage437},
    {850, kCodePage850},      {1252, kCodePageWindows}, {32769, kCodePageWindows},
    {1200, kCodePageWindows},
};

}  // namespace

void SetCodePage(ExcelRun& r, int code_page) {
    r.stored_code_page = code_page;
    // Starts from the answer for an unlisted page, Windows with foreign_texts set, and a match in
    // the table replaces both. 437 is listed and clears the flag; 932 is not and leaves it set.
    r.text_code_page = kCodePageWindows;
    r.foreign_texts = true;
    for (const PageOfTexts& p : kCarriedPages) {
        if (p.stored == code_page) {
            r.text_code_page = p.written;
            r.foreign_texts = false;
        }
    }
    r.out.text_code_page = r.text_code_page;
}

void SetDefaultCodePage(ExcelRun& r) {
    const std::string& v = r.version_code;
    const bool mac = v.size() >= 2 && (v[1] == 'M' || v[1] == 'm');
    r.stored_code_page = 0;
    r.foreign_texts = false;
    r.text_code_page = mac ? kCodePageMac : kCodePageWindows;
    r.out.text_code_page = r.text_code_page;
}

void AppendLabelBytes(ExcelRun& r, std::string_view bytes, CellText& text) {
    for (char c : bytes) {
        // NULs are dropped before they can take up room in the cell's buffer.
        if (c != '\0') text.Append(c);
    }
    if (text.cut()) NoteTextCut(r);
}

std::string CarriedText(ExcelRun& r, std::string_view stored) {
    // Tested before foreign_texts counts, because a double-byte page is not in the table and has
    // that flag set as well.
    const bool double_byte = IsDoubleByteCodePage(r.stored_code_page);
    if (!double_byte && !r.foreign_texts) return std::string(stored);
    std::string kept;
    bool high = false;
    for (size_t i = 0; i < stored.size(); ++i) {
        const int c = static_cast<unsigned char>(stored[i]);
        if (c < 0x80) {
            kept.push_back(stored[i]);
            continue;
        }
        high = true;
        if (!double_byte) {
            kept.push_back(stored[i]);
        } else if (IsLeadByte(r.stored_code_page, c) && i + 1 < stored.size()) {
            ++i;
        }
    }
    if (high && !r.code_page_noted) {
        r.code_page_noted = true;
        Warn(kExitWarningPartial, double_byte ? why::kCharactersLeftOut : kForeignText);
    }
    return kept;
}

void CarryDisplayText(ExcelRun& r, CellText& text) {
    if (!IsDoubleByteCodePage(r.stored_code_page) && !r.foreign_texts) return;
    const std::string kept = CarriedText(r, text.view());
    // CarriedText only removes bytes and never changes one, so an equal length means an equal text
    // and no copy is needed.
    if (kept.size() != static_cast<size_t>(text.size())) text.Assign(kept);
}

void NoteTextCut(ExcelRun& r) {
    if (r.text_cut_noted) return;
    r.text_cut_noted = true;
    Warn(kExitWarningPartial, kTextCut);
}

}  // namespace pvx::excel

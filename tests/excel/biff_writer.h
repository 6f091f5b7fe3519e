// The test generator of BIFF records: BIFF2, BIFF3 and BIFF4 worksheets and BIFF5 workbook
// streams, record by record, with the fields as the filter's own readers do not see them
// (every field is put here from the file format, not from the filter's code). Damaged
// records are made with Add and the field writers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace biff {

// Little-endian fields.
std::string U8(int value);
std::string U16(int value);
std::string U32(uint32_t value);
std::string F64(double value);
// A record: number, length and body.
std::string Record(int type, const std::string& body);

// RK values: an integer (times 100 when hundredths), or a double's high 32 bits.
uint32_t RkInteger(int32_t value, bool hundredths = false);
uint32_t RkDouble(double value, bool hundredths = false);

// The 8 bytes of a formula's cached result.
std::string ResultNumber(double value);
std::string ResultText();  // a STRING record follows
std::string ResultBoolean(bool value);
std::string ResultError(int code);

// The three attribute bytes of a BIFF2 cell: number format 0-63, font 0-3, alignment 0-7.
struct Attributes {
    int format = 0;
    int font = 0;
    int alignment = 0;
};

// Line styles of the four sides (0 none, 1 thin, 2 medium, ... 7 hair) and their colours.
struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
    int top_colour = 8, left_colour = 8, bottom_colour = 8, right_colour = 8;
};

class Sheet {
  public:
    // level 2, 3, 4: a worksheet; 5: a workbook stream beginning with its globals.
    explicit Sheet(int level) : level_(level) {}
    int level() const { return level_; }

    // BIFF2-4: the worksheet's BOF. BIFF5: the globals' BOF; a worksheet's with SheetBof.
    Sheet& Bof();
    Sheet& SheetBof();
    Sheet& Eof();
    Sheet& Add(int type, const std::string& body);

    Sheet& Dimensions(int first_row, int rows_end, int first_column, int columns_end);
    // BIFF5 also has the escapement (1 superscript, 2 subscript) and the underline byte.
    Sheet& Font(int height, const std::string& name, int attributes = 0, int colour = 0x7FFF,
                int escapement = 0, int underline = 0);
    // Red, green, blue of each colour.
    Sheet& Palette(const std::vector<uint32_t>& colours);
    Sheet& ColWidth(int first, int last, int width);  // BIFF2, 256ths of a character
    Sheet& ColInfo(int first, int last, int width);
    Sheet& Header(const std::string& text);
    Sheet& Footer(const std::string& text);
    // A text box (OBJ of type 6) at the cell, its text with font runs (first character,
    // font index) and its alignment (1 left, 2 centre, 3 right).
    Sheet& TextBox(int row, int column, const std::string& text,
                   const std::vector<std::pair<int, int>>& runs, int alignment = 1);
    // NAME: at BIFF2-4 a name of a rectangle (an area token of 7 bytes); at BIFF5 a name
    // with its formula tokens.
    Sheet& RangeName(const std::string& name, int first_row, int last_row, int first_column,
                     int last_column);
    Sheet& Name(const std::string& name, const std::string& tokens);
    // BIFF2-4 put FORMAT records in order; BIFF5 gives each its number.
    Sheet& Format(const std::string& text, int index = -1);
    Sheet& Xf(int font, int format, int alignment = 0, const Borders& borders = {},
              int fill_pattern = 0, int foreground = 64, int background = 65);
    Sheet& CodePage(int code_page);
    Sheet& DateMode(int mode);
    Sheet& FilePass();
    Sheet& BoundSheet(const std::string& name);

    // Cells: BIFF2 records take attributes, the others an XF index.
    Sheet& Label2(int row, int column, const std::string& text, const Attributes& a = {});
    Sheet& Integer2(int row, int column, int value, const Attributes& a = {});
    Sheet& Number2(int row, int column, double value, const Attributes& a = {});
    Sheet& Formula2(int row, int column, const std::string& result, const Attributes& a = {},
                    const std::string& text = "");
    Sheet& Label(int row, int column, const std::string& text, int xf = 0);
    Sheet& Number(int row, int column, double value, int xf = 0);
    Sheet& Rk(int row, int column, uint32_t rk, int xf = 0);
    Sheet& MulRk(int row, int first_column, const std::vector<std::pair<int, uint32_t>>& cells);
    Sheet& Blank(int row, int column, int xf);
    Sheet& MulBlank(int row, int first_column, const std::vector<int>& xfs);
    // A formula record of the level (0x06 at BIFF2 and BIFF5, 0x206, 0x406) with the cached
    // result; its tokens give the same result again (a text result's formula is the constant
    // text). BIFF2 takes the XF index's low bits as the number format.
    Sheet& Formula(int row, int column, const std::string& result, int xf = 0,
                   const std::string& text = "");
    // A BIFF5 FORMULA with the tokens given (and the option flags: 8 for a shared formula).
    Sheet& FormulaTokens(int row, int column, const std::string& tokens,
                         const std::string& result = ResultNumber(0), int flags = 0);
    // SHRFMLA and ARRAY records (BIFF5) for the cells of the rectangle.
    Sheet& SharedFormula(int first_row, int last_row, int first_column, int last_column,
                         const std::string& tokens);
    Sheet& ArrayFormula(int first_row, int last_row, int first_column, int last_column,
                        const std::string& tokens);
    Sheet& String(const std::string& text);

    // The records so far; each BOUNDSHEET's position is that of the worksheet BOF it stands
    // for, in order, as readers that follow them need it.
    std::string Bytes() const;

  private:
    int level_;
    std::string bytes_;
    std::vector<size_t> sheet_positions_;  // where each BOUNDSHEET keeps its sheet's offset
    std::vector<size_t> sheet_starts_;     // where each worksheet BOF begins
};

}  // namespace biff

// The handlers of RtfRecordDispatch, each (parameter, code value) -> 0.
#pragma once

namespace pvx {

// Character level.
int ParagraphEnd(int parameter, int code);
int SoftLineEnd(int parameter, int code);
int AttributeOn(int parameter, int code);
int AttributeOff(int parameter, int code);
int ScriptOn(int parameter, int code);
int HiddenTextWrapper(int parameter, int code);
int DeletedTextWrapper(int parameter, int code);
int SkipRecordWithChar(int parameter, int code);
int HyphenAtLineEnd(int parameter, int code);
int ForcedLineBreak(int parameter, int code);
int WriteTabCharacter(int parameter, int code);
int FlushRightStart(int parameter, int code);
int FlushRightStop(int parameter, int code);
int DecimalTabCharacter(int parameter, int code);
int SkipRecord(int parameter, int code);
int WriteKeywordAndSkip(int parameter, int code);
int HalfLineShift(int parameter, int code);
int SetUnderlineMode(int parameter, int code);
int CopyUnconvertedGroup(int parameter, int code);
int SelectTextColor(int parameter, int code);
int ToggleOutline(int parameter, int code);
int SetLetterSpacing(int parameter, int code);

// Centre, justification and indents.
int CenterStart(int parameter, int code);
int CenterStop(int parameter, int code);
int JustifyFullOn(int parameter, int code);
int JustifyLeftOn(int parameter, int code);
int JustifyCenterOn(int parameter, int code);
int JustifyRightOn(int parameter, int code);
int RightIndentTaken(int parameter, int code);
int IndentTab(int parameter, int code);
int MarginReleaseTab(int parameter, int code);

// Page, sections, columns, tables and frames.
int WritePageBreak(int parameter, int code);
int SoftPageEnd(int parameter, int code);
int WritePageNumberField(int parameter, int code);
int TakeLineSpacing(int parameter, int code);
int TakeLineHeight(int parameter, int code);
int TakeLinesPerInch(int parameter, int code);
int TakePageLength(int parameter, int code);
int SetTopMargin(int parameter, int code);
int SetBottomMargin(int parameter, int code);
int SetLeftRightMargins(int parameter, int code);
int SetPageNumberStart(int parameter, int code);
int SetPageNumberStyle(int parameter, int code);
int SetHeaderDistance(int parameter, int code);
int SetFooterDistance(int parameter, int code);
int SetHeaderMargin(int parameter, int code);
int SetFooterMargin(int parameter, int code);
int DefineColumns(int parameter, int code);
int BeginColumns(int parameter, int code);
int EndColumns(int parameter, int code);
int ColumnOrCellBreak(int parameter, int code);
int BeginTableRow(int parameter, int code);
int BeginTableCell(int parameter, int code);
int SetLineNumbering(int parameter, int code);
int SkipSpacingRecord(int parameter, int code);
int WriteGutter(int parameter, int code);
int TakePageWidth(int parameter, int code);
// On return the frame has been started, held until ReplayFrameInput, or skipped because a note is
// open. In the last case only the record goes, and the text after it is read on as usual. Neither
// argument is used.
int BeginFrame(int parameter, int code);
// Pairs with the entry BeginFrame put on the open groups. When something else is on top it writes
// nothing, so a stray end cannot close another group's brace. It clears in_frame in either case.
int EndFrame(int parameter, int code);
int WritePageCountField(int parameter, int code);

// Information, styles, headers, footers and notes.
int HeaderFooterStart(int parameter, int code);
int HeaderFooterStop(int parameter, int code);
int NoteOpen(int parameter, int code);
int NoteOpenPlain(int parameter, int code);
int NoteClose(int parameter, int code);
int PageNumberHeaderFooter(int parameter, int code);
int WriteDocumentInfo(int parameter, int code);
int StyleRangeStart(int parameter, int code);
int WriteRtfStyleSheet(int parameter, int code);
int StyleRangeStop(int parameter, int code);

// Fields, dates and references.
int DateTimeField(int parameter, int code);
int IndexEntryField(int parameter, int code);
int MarkedTextStart(int parameter, int code);
int MarkedTextStop(int parameter, int code);
int DataRowStart(int parameter, int code);
int DataCellEnd(int parameter, int code);
int DataRowEnd(int parameter, int code);
int ReferenceFieldStart(int parameter, int code);
int IncludeField(int parameter, int code);
int CrossReferenceField(int parameter, int code);
int TableFormula(int parameter, int code);

// Characters, fonts, pictures and objects.
int ControlSymbol(int parameter, int code);
int ExtendedCharWriter(int parameter, int code);
int CodePageCharWriter(int parameter, int code);
// The font number is looked up in the map that is filled while the font table is written, so the
// header must come first. A number without a row gives font 0. The size word is written before the
// font word, and only when the record yields a size of at least one half-point.
int SelectFont(int parameter, int code);
// Both words are paragraph properties in RTF: the paragraph is not split over pages and stays with
// the next one. They last until the properties are reset, as \pard does.
int KeepBlockTogether(int parameter, int code);
// Here the code value matters: it picks the size from the list of five toggles. Turning on and
// turning off come through the same call, told apart by the saved size in the writer state.
int SizeToggle(int parameter, int code);
// Takes one number from the record: 1 means landscape, and anything else clears the flag and
// writes nothing.
int SetOrientation(int parameter, int code);
int MacPictureWriter(int parameter, int code);
int PictureWriter(int parameter, int code);
int SkipPictureParameters(int parameter, int code);
// The parameter is the number of the RTF keyword to write, not a value from the record. A negative
// language in the record leaves the one in force and writes nothing.
int SelectLanguage(int parameter, int code);
int PictureFileImport(int parameter, int code);
int PictureDataImport(int parameter, int code);
int EmbeddedObjectWriter(int parameter, int code);

}  // namespace pvx

// The intermediate code catalogue: every record code of the system, one row each.
//
// X(Name, "LET", "signature", "from", "to"):
//   Name       the role name (also the constant codes::Name);
//   "LET"      the three code characters; the code value is CodePack of them;
//   signature  the parameters in order (grammar below);
//   from       the readers that write the code: W Word 6, R RTF, P WordPerfect, T Tarnly Pro,
//              X Excel, S the runtime's shared writers; "-" none;
//   to         the writers that act on it, through their dispatch or inside other records:
//              r RTF, w Word 6, p WordPerfect, t Tarnly Pro; "-". A built writer's dispatch
//              has no handler for a code without its letter (the catalogue page's test).
//
// Signature grammar, items separated by blanks:
//   k:name          one parameter of kind k
//   k:name*         any number of parameters of kind k, to the end
//   (items)#n       the group repeated n times: n is a number or the name of an earlier
//                   parameter whose value gives the count
//   (items)#n/len   as above, each repetition len parameters long (len names an earlier
//                   parameter); positions past the listed items take the last item's kind
//   ...             any further parameters, unchecked
//   |               the parameters after this point may be left off (from the end)
//   ;               separates alternative forms; the first that fits is the record's form
// Kinds: d dec (16 bits), D dec32, h hex8, H hex16, n a number written either way, t text,
// x hex pairs, r the raw rest of the record (no US), c nested records up to the record's end
// (no US). An empty parameter fits the text kinds, and any kind where it may be left off.
#pragma once

// clang-format off
#define PVX_CATALOGUE(X)                                                                        \
    /* Stream and document records */                                                          \
    X(SourceFilterId, "DID", "d:filter", "WRPTX", "rpt")                                        \
    X(DocumentSummary, "SSI", "| t:subject t:author t:last_saved_by t:keywords t:comments "     \
      "t:title_group t:created t:revised t:title t:field10 t:field11 t:field12 t:field13 "      \
      "t:field14 d:pages D:characters D:words D:minutes d:revision d:version t:file_name",      \
      "WRT", "rwpt")                                                                            \
    X(FontTable, "FDT", "d:count d:values h:zero (d:font t:face n:value)#count/values",         \
      "WRTX", "rwpt")                                                                           \
    X(UnconvertedGroup, "RTF", "r:rtf", "R", "r")                                               \
    X(IncludeFile, "FIC", "t:file | d:kind", "WR", "rwp")                                       \
    X(SubdocumentInfo, "IFS", "d:count d:twips", "P", "p")                                      \
    X(PassedRecord, "WPI", "...", "-", "r")                                                     \
    /* Page and section layout */                                                               \
    X(PageOrientation, "POR", "d:orientation", "WRPTX", "rwpt")                                 \
    X(PageWidth, "PGW", "d:columns d:twips", "WRPTX", "rwpt")                                   \
    X(PageLength, "SFL", "d:prev_lines d:prev_text_lines d:lines d:text_lines | d:twips "       \
      "d:text_twips", "WRPT", "rwpt")                                                           \
    X(TopMargin, "STP", "d:prev_lines d:lines | d:twips", "WRPT", "rwpt")                       \
    X(BottomMargin, "SBP", "d:lines | d:twips", "WRPT", "rwpt")                                 \
    X(LeftRightMargins, "RSM", "d:prev_left d:prev_right d:left d:right d:left_twips "          \
      "d:right_twips", "WRPTX", "rwpt")                                                         \
    X(HeaderMargin, "HTM", "d:lines d:twips", "WRP", "rwp")                                     \
    X(FooterMargin, "FBM", "d:lines d:twips", "WRP", "rwp")                                     \
    X(HeaderDistance, "HM ", "d:lines | d:twips", "RP", "rp")                                   \
    X(FooterDistance, "FM ", "d:lines | d:twips", "RP", "rp")                                   \
    X(Gutter, "SPO", "d:columns", "R", "r")                                                     \
    X(VerticalCentering, "CPG", "| d:mode", "RP", "p")                                          \
    X(PageSuppress, "SPC", "h:mask", "P", "p")                                                  \
    X(PageNumberStart, "SPN", "d:prev_high d:prev_low d:high d:low | d:style", "WRP", "rwp")    \
    X(PageNumberStyle, "PNT", "d:prev_style d:style", "RP", "rwp")                               \
    X(PageNumberPosition, "SPP", "d:prev_position d:position h:zero d:value", "P", "rp")        \
    X(LineNumbering, "SLN", "h:value1 h:value2 h:flags h:distance | d:extra", "RPT", "rpt")     \
    /* Line, paragraph, column and page ends */                                                 \
    X(HardReturn, "HNL", "| d:spacing", "WRPTX", "rwpt")                                        \
    X(SoftReturn, "SNL", "| d:no_blank", "PS", "rwpt")                                          \
    X(SoftReturnAlt, "ELP", "| d:no_blank", "-", "rp")                                          \
    X(LineBreak, "NLN", "", "WRT", "rwt")                                                       \
    X(HardPageBreak, "HNP", "", "WRPTX", "rwpt")                                                \
    X(SoftPageBreak, "SNP", "| d:no_blank", "RPTS", "rp")                                       \
    X(ColumnBreak, "HCB", "", "WRPTX", "rwpt")                                                  \
    X(SoftColumnBreak, "SCB", "", "RPS", "rp")                                                  \
    X(LineBreakFormatBegin, "BSI", "", "W", "w")                                                \
    X(LineBreakFormatEnd, "ESI", "", "W", "w")                                                  \
    /* Paragraph format */                                                                      \
    X(JustifyFull, "BRJ", "| d:last_line", "WRP", "rwpt")                                        \
    X(JustifyLeft, "ERJ", "", "WRPX", "rwpt")                                                   \
    X(JustifyCenter, "BCA", "", "WPX", "rwpt")                                                   \
    X(JustifyRight, "BRA", "", "WPX", "rwpt")                                                    \
    X(CenterBegin, "CTX", "d:kind d:centre d:start | d:twips", "WRPTXS", "rwpt")                \
    X(CenterEnd, "ECT", "", "WRPTXS", "rwpt")                                                   \
    X(FlushRightBegin, "AFR", "d:kind d:right d:start | d:right_twips d:start_twips",           \
      "WRPTXS", "rwpt")                                                                         \
    X(FlushRightEnd, "EAT", "", "WRPTXS", "rwp")                                                \
    X(Indent, "STM", "d:old d:new d:old_twips d:new_twips", "WRPT", "rwpt")                     \
    X(IndentReset, "ETM", "", "WR", "r")                                                        \
    X(FirstLineIndent, "IPS", "d:start d:end d:start_twips d:end_twips | d:right_twips",        \
      "WRPT", "rwt")                                                                            \
    X(MarginRelease, "LMR", "d:columns d:twips | d:stop_twips", "WRPT", "rwpt")                 \
    X(DoubleIndent, "LRT", "d:zero d:columns d:twips", "P", "rpt")                              \
    X(RightIndent, "RMI", "d:columns d:twips", "WRT", "rwpt")                                   \
    X(ParagraphMarginAdjust, "RHZ", "d:value1 d:value2 d:left d:right", "P", "p")               \
    X(SpaceBefore, "SBF", "d:twips d:lines", "WRT", "rwp")                                      \
    X(SpaceAfter, "SAF", "d:twips d:lines", "WRPT", "rwp")                                      \
    X(LineSpacing, "RSP", "d:old d:new d:twips", "WRPT", "rwpt")                                \
    X(LineHeight, "LNH", "d:twips", "WP", "rwpt")                                               \
    X(LinesPerInch, "LPI", "d:value d:lines_per_inch", "-", "r")                                \
    X(KeepWithNext, "KWN", "", "WR", "w")                                                       \
    X(KeepTogether, "KEP", "", "WR", "w")                                                       \
    X(BlockProtect, "CEP", "d:flags", "P", "rp")                                                \
    X(WidowOrphanOn, "WON", "d:lines", "WP", "wp")                                              \
    X(WidowOrphanOff, "WOY", "", "WP", "rwp")                                                   \
    X(HyphenationOn, "BHP", "", "WP", "wp")                                                     \
    X(HyphenationOff, "EHP", "", "WP", "wp")                                                    \
    X(ParagraphBorder, "PBC", "H:borders | n:value1 n:value2 n:value3 n:value4 n:value5",       \
      "WRPT", "wp")                                                                             \
    X(Shading, "SHD", "d:kind d:percent h:colour", "WRPT", "wp")                                \
    X(FlushRightBeginAlt, "BCR", "d:kind ...", "-", "r")                                        \
    /* Tabs */                                                                                  \
    X(AdvanceToNextStop, "TAB", "| d:covered", "WRPTX", "rwpt")                                 \
    X(CenterTabPrefix, "CTB", "", "WPX", "wp")                                                  \
    X(DecimalTab, "DTB", "", "WRPT", "rwpt")                                                    \
    X(TabStopTable, "NTB", "(h:bitmap)#32 (h:kinds)#20 | (h:leader)#40 d:count "                \
      "(d:position)#count", "S", "rwpt")                                                        \
    X(TabStopTableAlt, "STB", "...", "-", "r")                                                  \
    X(TabStopScale, "RUL", "h:kind d:count (d:position)#count | (t:align)#count "               \
      "(t:leader)#count", "PS", "rwpt")                                                         \
    /* Character attributes */                                                                  \
    X(BoldOn, "BBT", "| d:weight", "WRPX", "rwpt")                                               \
    X(ItalicOn, "ITO", "| d:value", "WRPX", "rwpt")                                              \
    X(UnderlineOn, "BUL", "| d:words_only d:line", "WRPT", "rwpt")                               \
    X(UnderlineMode, "SUM", "n:prev_mode n:mode", "WRPT", "rwpt")                               \
    X(StrikeoutOn, "BSO", "| t:character", "WRPT", "rwpt")                                      \
    X(SuperscriptOn, "SPS", "| d:raise", "WRP", "rwpt")                                          \
    X(SubscriptOn, "SBS", "| d:lower", "WRP", "rwpt")                                            \
    X(ColorOn, "BCL", "d:index d:red d:green d:blue | d:extra1 d:extra2 d:extra3", "WRPTX",     \
      "rwpt")                                                                                   \
    X(LetterSpacingOn, "KER", "d:direction d:twips", "WP", "rwp")                               \
    X(HalfLineUp, "HLU", "", "-", "r")                                                          \
    X(HalfLineDown, "HLD", "", "-", "r")                                                        \
    X(SizeFineToggle, "CPP", "", "-", "rp")                                                     \
    X(SizeVeryLargeToggle, "EPP", "", "-", "rp")                                                \
    X(SizeLargeToggle, "LPP", "", "-", "rp")                                                    \
    X(SizeSmallToggle, "MPP", "", "-", "rp")                                                    \
    X(SizeExtraLargeToggle, "XPP", "", "-", "rp")                                               \
    X(OutlineToggle, "OPP", "", "-", "r")                                                       \
    X(HiddenAttrOn, "BHT", "", "P", "wp")                                                       \
    X(HiddenAttrOff, "EHT", "", "P", "wp")                                                      \
    X(ItalicOff, "ITF", "", "WRPX", "rwpt")                                                      \
    X(ColorOff, "ECL", "", "WRT", "rwpt")                                                       \
    X(OutlineOn, "BOL", "", "WRP", "rwp")                                                       \
    X(OutlineOff, "EOL", "", "WRP", "rwp")                                                      \
    X(RedlineOn, "BRL", "", "WRPT", "rwpt")                                                     \
    X(RedlineOff, "ERL", "", "WRPT", "rwpt")                                                    \
    X(UnderlineOff, "EUL", "", "WRPT", "rwpt")                                                   \
    X(StrikeoutOff, "ESO", "", "WRPT", "rwpt")                                                  \
    X(ShadowOn, "BSP", "", "WRP", "rwp")                                                        \
    X(ShadowOff, "ESP", "", "WRP", "rwp")                                                       \
    X(LetterSpacingOff, "EKR", "", "WP", "rwp")                                                 \
    X(SubscriptOff, "EBS", "", "WRP", "rwpt")                                                    \
    X(SmallCapsOn, "BCS", "", "WRP", "rwpt")                                                     \
    X(SmallCapsOff, "ECS", "", "WRP", "rwpt")                                                    \
    X(SuperscriptOff, "EPS", "", "WRP", "rwpt")                                                  \
    X(BoldOff, "EBT", "", "WRPX", "rwpt")                                                        \
    X(AllCapsOn, "BCU", "", "WR", "rwpt")                                                        \
    X(AllCapsOff, "ECU", "", "WR", "rwpt")                                                       \
    X(DoubleUnderlineOn, "BDU", "", "RPX", "rwpt")                                               \
    X(DoubleUnderlineOff, "EDU", "", "RPX", "rwpt")                                              \
    /* Fonts and languages */                                                                   \
    X(FontChange, "SPF", "d:old_pitch d:old_font d:pitch d:font d:size_twips t:face | "         \
      "d:roman_swiss d:roman_modern", "WRPTX", "rwpt")                                          \
    X(Language, "SLG", "d:language", "WRP", "rwp")                                              \
    /* Characters */                                                                            \
    X(ExtendedCharacter, "UCS", "h:char", "RPS", "rwpt")                                        \
    X(CodePageCharacter, "XCS", "d:code_page h:char", "RTS", "rwpt")                            \
    X(ControlCharacter, "HEX", "h:char", "RPXS", "rwpt")                                        \
    X(WpCharacter, "NOP", "d:set d:char", "P", "p")                                             \
    X(HardSpace, "NBR", "", "WRPT", "rwpt")                                                     \
    X(HardHyphen, "HHC", "", "WRP", "rwpt")                                                     \
    X(SoftHyphen, "SHC", "", "WRP", "rwpt")                                                     \
    X(HardHyphenLineEnd, "HHL", "", "-", "rp")                                                  \
    X(SoftHyphenLineEnd, "SHL", "", "-", "rp")                                                  \
    X(HardHyphenPageEnd, "HHP", "", "-", "p")                                                   \
    X(SoftHyphenPageEnd, "SHP", "", "-", "rp")                                                  \
    X(SpaceMark, "HSP", "", "-", "r")                                                           \
    X(InvisibleMark, "SOD", "", "-", "r")                                                       \
    /* Columns and tables */                                                                    \
    X(ColumnDefinition, "CDS", "h:flags d:count (d:left d:right d:zero)#count "                 \
      "(d:left_twips d:right_twips d:zero_twips)#count", "WRPTX", "rwpt")                       \
    X(ColumnsBegin, "BCM", "", "WRPTX", "rwpt")                                                 \
    X(ColumnsEnd, "ECM", "", "WRPTX", "rwpt")                                                   \
    X(ColumnsEndAlt, "ETP", "", "-", "r")                                                       \
    X(TableRow, "BRO", "d:cells d:height_lines d:height_twips (H:borders)#cells d:alignment",   \
      "WRPTX", "rwpt")                                                                          \
    X(TableCell, "BCO", "d:cell d:value2 d:value3 d:value4 d:alignment d:further*", "WRPTX",    \
      "rwpt")                                                                                   \
    X(TableRowEnd, "ECG", "", "X", "rwp")                                                       \
    X(TableCalculation, "FOR", "d:phase | d:value d:kind d:direction", "P", "rw")               \
    X(DataTableRow, "FNM", "t:field*", "-", "r")                                                \
    X(DataTableCell, "FLD", "", "-", "r")                                                       \
    X(DataTableRowEnd, "REC", "", "-", "r")                                                     \
    /* Frames */                                                                                \
    X(FrameBegin, "APO", "h:kind d:anchor d:vertical_align d:horizontal_align "                 \
      "d:horizontal_reference d:wrap d:width d:height d:horizontal d:vertical d:border_top "    \
      "d:border_left d:border_bottom d:border_right H:border_kinds d:shading d:vertical2 | "    \
      "t:caption d:zero a:add_top a:add_left a:add_bottom a:add_right", "WRPTX", "rwpt")        \
    X(FrameEnd, "APF", "", "WRTX", "rwpt")                                                      \
    /* Headers, footers and notes */                                                            \
    X(HeaderBegin, "HF2", "h:selection d:half_lines d:left d:right d:alignment d:distance | "   \
      "d:left_twips d:right_twips", "WRX", "rwpt")                                              \
    X(FooterBegin, "HF1", "h:selection d:half_lines d:left d:right d:alignment d:distance | "   \
      "d:left_twips d:right_twips", "WRX", "rwpt")                                              \
    X(HeaderFooterEnd, "HFX", "d:half_lines h:selection d:height_twips | d:first_page",         \
      "WRPTX", "rwpt")                                                                          \
    X(HeaderFooterDiscontinue, "HFD", "h:which", "P", "p")                                      \
    X(FootnoteBegin, "FNT", "h:kind h:number_high h:number_low h:fixed1 h:fixed2 h:fixed3 "     \
      "h:fixed4 h:one h:ff d:left d:right h:end", "WRPT", "rwpt")                               \
    X(FootnoteEnd, "EFN", "", "WRPT", "rwpt")                                                   \
    X(FootnoteBeginAlt, "FTN", "d:number", "-", "rwp")                                          \
    X(FootnoteEndAlt, "EFT", "", "-", "rwp")                                                    \
    X(FootnoteReferenceMark, "FNA", "", "R", "-")                                               \
    X(NoteNumberSet, "FN ", "d:number d:kind", "P", "p")                                        \
    X(FootnoteNumberSet, "SFN", "d:value d:number", "-", "p")                                   \
    X(NoteNumberingStyle, "FNI", "h:kind d:value | d:method t:spare1 t:spare2", "P", "p")       \
    X(NoteNumberText, "SFT", "h:value1 h:value2 h:number_high h:number_low h:kind", "-", "p")   \
    /* Fields, references, marked and generated text, hidden and deleted text */                \
    X(PageNumber, "PPN", "", "WRPTX", "rwpt")                                                   \
    X(PageCount, "PLN", "", "WRX", "rw")                                                        \
    X(DateTime, "DTF", "h:picture | (h:picture)#30", "WRPTX", "rwpt")                           \
    X(CrossReference, "XRF", "h:kind d:what t:bookmark | t:result", "WRPT", "rwpt")             \
    X(ReferenceField, "MG0", "t:bookmark", "R", "rp")                                           \
    X(MarkedTextBegin, "BMT", "h:kind t:entry*", "WRPT", "rwpt")                                \
    X(MarkedTextEnd, "EMT", "h:kind", "WRPT", "rwpt")                                           \
    X(GeneratedTextBegin, "BGT", "| d:kind d:one t:text d:zero t:name", "WRPT", "wpt")          \
    X(GeneratedTextEnd, "EGT", "", "WPT", "wpt")                                                \
    X(IndexEntry, "DIM", "h:char*", "-", "r")                                                   \
    X(HiddenText, "CMT", "t:text", "WRPT", "rwpt")                                              \
    X(DeletedText, "DTX", "t:text", "WRT", "rwpt")                                              \
    /* Styles */                                                                                \
    X(NamedFormatDefinition, "SYT", "t:name d:number | c:codes", "WT", "rwpt")                  \
    X(NamedFormatType, "SYP", "d:kind", "W", "r")                                               \
    X(NamedFormatOffCodes, "SEP", "", "WT", "rwp")                                              \
    X(NamedFormatBasedOn, "SBO", "t:name d:number", "-", "-")                                   \
    X(NamedFormatBegin, "STY", "t:name d:number | d:kind", "WRPT", "rwpt")                      \
    X(NamedFormatEnd, "STF", "t:name d:number | d:kind", "WRPT", "rwpt")                        \
    X(NamedFormatCodesEnd, "STE", "", "WRPT", "rwpt")                                           \
    /* Numbering */                                                                             \
    X(NumberingDefinition, "PND", "d:levels (d:start t:before d:style d:zero t:after)#levels ; " \
      "d:levels (d:start t:before d:style d:zero t:after d:zero2)#levels", "WPT", "wp")         \
    X(ParagraphNumberBegin, "PGN", "d:level", "WPT", "wp")                                      \
    X(ParagraphNumberEnd, "EPN", "", "WPT", "wp")                                               \
    /* Pictures and objects */                                                                  \
    X(MacintoshImage, "PIC", "d:zero d:top d:left d:bottom d:right d:count (d:value)#count "    \
      "h:byte*", "S", "rwp")                                                                    \
    X(PictureHeader, "PDS", "d:kind d:value1 d:value2 d:value3 d:width d:height d:goal_width "  \
      "d:goal_height", "TS", "rwpt")                                                            \
    X(PictureData, "PCT", "x:data ; d:zero x:data", "TS", "rwpt")                               \
    X(PictureFile, "IGR", "t:file | d:kind d:width d:height", "WPTS", "rwpt")                   \
    X(PictureFileData, "EGR", "t:file d:width d:height x:data", "S", "r")                       \
    X(PictureParameters, "WGI", "D:value1 D:value2 d:value3 d:value4 d:value5 d:value6 "        \
      "d:value7 d:value8", "-", "r")                                                            \
    X(EmbeddedObject, "OLE", "d:count (d:placement)#count x:object", "S", "rpt")                \
    /* WordPerfect groups and attributes */                                                     \
    X(BlinkOn, "BFL", "", "P", "p")                                                             \
    X(BlinkOff, "EFL", "", "P", "p")                                                            \
    X(ReverseVideoOn, "BRV", "", "P", "-")                                                      \
    X(ReverseVideoOff, "ERV", "", "P", "-")                                                     \
    X(WpCharacterGroup0, "SAC", "h:zero h:low", "P", "p")                                       \
    X(WpCharacterGroup40, "PPA", "", "P", "p")                                                  \
    X(WpParagraphGroup19, "FPG", "d:state d:value", "P", "p")                                   \
    X(WpParagraphGroup20, "NPM", "", "P", "p")                                                  \
    X(WpParagraphGroup23, "DRP", "d:one | d:spacing1 d:spacing2 d:spacing3 d:value H:word "     \
      "d:zero", "P", "p")                                                                       \
    X(WpSingleByte144, "CHW", "", "P", "p")                                                     \
    /* Merge commands */                                                                        \
    X(MergeCommand28, "MGA", "", "P", "wp")                                                     \
    X(MergeCommand10, "MGB", "", "P", "p")                                                      \
    X(MergeCommandText62, "MGC", "t:argument", "P", "p")                                        \
    X(MergeCommandUnusedA, "MGD", "", "-", "p")                                                 \
    X(MergeCommandText60, "DFL", "t:argument", "P", "p")                                        \
    X(MergeCommandText142, "RVR", "t:argument", "P", "p")                                       \
    X(MergeCommandText48, "SVR", "t:argument", "P", "p")                                        \
    X(MergeCommandText122, "DMS", "t:argument", "P", "p")                                       \
    X(MergeCommand16, "MG1", "", "P", "p")                                                      \
    X(MergeCommand19, "MG2", "", "P", "p")                                                      \
    X(MergeCommandUnusedB, "MG3", "", "-", "p")                                                 \
    X(MergeCommand25, "MG4", "", "P", "p")                                                      \
    X(MergeCommandText100, "MG5", "t:argument", "P", "p")                                       \
    X(MergeCommandText124, "MG6", "t:argument", "P", "p")                                       \
    X(MergeCommand5, "MG7", "", "P", "p")                                                       \
    X(MergeCommand13, "MG8", "", "P", "p")                                                      \
    X(MergeCommandUnusedC, "MG9", "", "-", "p")

// Codes that no filter of the system writes or handles. They stand only in the exception
// list's ignore set, so that a "to" filter skips them without a report.
#define PVX_QUIET_CODES(X)                                                                      \
    X(QuietCode11E5, "EOD") X(QuietCode21AD, "MMH") X(QuietCode5AF0, "PWV")                     \
    X(QuietCode5890, "PDV") X(QuietCode5AE9, "IWV") X(QuietCode5889, "IDV")                     \
    X(QuietCode22F6, "VWH") X(QuietCode26F6, "VWI") X(QuietCode20CF, "OFH")                     \
    X(QuietCode0464, "DCA") X(QuietCode50D2, "RFT") X(QuietCode3E82, "BTO")                     \
    X(QuietCode4C2D, "MAS") X(QuietCode126D, "MSD") X(QuietCode2217, "WPH")                     \
    X(QuietCode5F38, "XYW") X(QuietCode7E77, "WS4") X(QuietCode8277, "WS5")                     \
    X(QuietCode1924, "DIF") X(QuietCode2031, "QAH") X(QuietCode8217, "WP5")                     \
    X(QuietCode5DAD, "MMW") X(QuietCode42F4, "TWP") X(QuietCode4C6D, "MCS")                     \
    X(QuietCode12ED, "MWD") X(QuietCode1E17, "WPG") X(QuietCode760D, "MP2")                     \
    X(QuietCode7677, "WS2") X(QuietCode41E5, "EOP")
// clang-format on

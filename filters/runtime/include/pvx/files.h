// The file layer: every file a run touches goes through here.
//
// A handle is one of three kinds, told apart by its value: 0-24 a file the host serves through
// its callbacks, 999 the streamed intermediate of a block run, or a platform handle (4096 and
// up). -1 means no file. Open modes: 1 read an existing file, 2 create or truncate, 3 read and
// write (created when missing), 4 as 3 positioned at the end.
#pragma once

#include <cstdint>
#include <string>

namespace pvx {

using FileHandle = int32_t;

inline constexpr FileHandle kNoFile = -1;
inline constexpr FileHandle kTempBlockHandle = 999;
inline constexpr int kCallerHandleCount = 25;
// The tag that marks a temporary: created with mode 2 or 3, it is deleted at the end of the
// run whatever happens.
inline constexpr int kTagTemporary = 3;

FileHandle FileOpenMode(const char* name, int mode);
// As FileOpenMode, and the run remembers the file: a temporary (tag 3, mode 2 or 3) is
// deleted at the end of the run, any other file is closed then.
FileHandle FileOpenTracked(const char* name, int mode, int tag);
int32_t FileRead(FileHandle handle, void* buffer, int32_t count);
int32_t FileWrite(FileHandle handle, const void* buffer, int32_t count);
int32_t FileClose(FileHandle handle);
// origin 0 start, 1 current, 2 end; the new position or -1. Offsets are 64-bit; a file the
// host serves is positioned through its 32-bit callback and stays below 2 GiB.
int64_t FileSeek(FileHandle handle, int64_t offset, int32_t origin);
// Never deletes the run's intermediate file while it is kept ("/DT", block runs); returns 0.
int FileDelete(const char* name);
int FileRename(const char* old_name, const char* new_name);
// 0 when the file exists, nonzero when it does not.
int FileMissing(const char* name);
// The size in bytes, 0 when the file is not found.
int64_t FileSizeByName(const char* name);

// A free temporary name "PX" + six digits + ".TMP" in the directory of reference (the
// current directory when it has none). 0, or -1 when no name is free.
int TempName(const char* reference, std::string& out);
// A fresh temporary beside reference, created exclusively (mode 0600, never through a link)
// and recorded for deletion at the end of the run; its name goes to out. The handle, or -1.
FileHandle TempCreate(const char* reference, std::string& out);

// A file named in a document: the name itself when it has a directory and exists, else the
// name beside reference when that exists, else the name as given. Run memory; ends the run
// with 8 when none can be had.
char* ResolveBesideFile(const char* name, const char* reference);

// A file a document names, looked for under its last component alone inside one folder the
// format side spells relative to the document's directory ("" for that directory itself,
// "../STYLES" for a folder beside it). A name that is empty, "." or ".." is refused; a file
// that is missing, or whose real path lies outside that folder (a link out), counts as
// missing. The path to open, or "" when there is none.
std::string FindFileBesideDocument(const std::string& folder, const std::string& name);

// Whether a file a document names exists where the document may name one: inside the
// document's own directory, or under its last component there. An absolute name, one on a
// drive, one that climbs out with "..", and a link out of the directory count as missing.
bool DocumentNamedFileExists(const char* name);

// A file a document names (a picture, an included document), by the rule the picture
// routines follow: the name taken inside the document's directory when it stays there (no
// absolute name, no drive, no ".."), else its base name there; a file whose real path lies
// outside that directory (a link out) counts as missing. The path to open, or "" when there
// is none. Nothing outside the document's directory is opened or probed.
std::string FindDocumentFile(const char* name);

// Eight bytes of local time: day of week, year - 1980, month, day, hour, minute, second, ms.
int TimeStampBytes(uint8_t* buffer);
int KeyboardCodePage();

// Path helpers on separators '\\', '/' and ':'.
void StrReverse(char* text);
// which 0: the name without its extension, 1: the directory with its separator (or the ':' of
// a bare drive), 2: the extension behind the name's last '.'.
std::string PathPart(const char* path, int which);
// Appends the directory, the name and "." + extension, each when given and not empty.
void PathJoin(const char* directory, const char* name, const char* extension, std::string& out);

}  // namespace pvx

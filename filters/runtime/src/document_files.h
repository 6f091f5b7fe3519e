// Files a document names, and files a run writes for others to keep.
//
// A document may name pictures to include and files it links to. Such a name is untrusted:
// a file it names is read only inside the run's document directory, so an absolute name or
// one that climbs out with ".." counts as missing, and a path a document chooses is never
// written.
#pragma once

#include <optional>
#include <string>

#include "pvx/files.h"

namespace pvx::detail {

// The directory of the run's document (source or target), with its trailing separator;
// empty when the path has none.
std::string DocumentDirectory();
// The part of a name behind its last "\", "/" or ":".
std::string BaseName(const std::string& name);
// The path under which a file the document names may be read: the name taken inside the
// document's directory when that is allowed and the file exists, else its base name there
// when that exists; nothing otherwise.
std::optional<std::string> FindDocumentNamedFile(const char* name);

// A new file for output that outlives the run (a picture an exported document points at):
// created exclusively, never through a link, and left in place when the run ends well (a
// failed run removes it with its other output).
FileHandle CreateKeptFile(const char* name);
// A temporary of this run that stays when the run ends well.
void KeepPastRun(const std::string& name);

}  // namespace pvx::detail

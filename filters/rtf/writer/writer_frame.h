// The stack of saved writer states around sub-documents: headers, footers, notes and
// frames.
#pragma once

namespace pvx {

int PushWriterFrame();
int PopWriterFrame();
// Clears the paragraph indents the look-ahead set.
int ResetTemporaryIndents();

}  // namespace pvx

// The \info destination: one DocumentSummary record with the document's title, subject,
// author, keywords, comments and counts, directly behind the stream's first record when the
// output is still held there, else where the group stands.
#pragma once

#include "reader/reader_state.h"

namespace pvx::rtf {

int ReadInformationGroup(RtfReader& r, int id, int code);

}  // namespace pvx::rtf

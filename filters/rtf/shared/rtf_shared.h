// The routines both RTF filters are built from: the keyword table, the document defaults,
// character mapping between RTF's code pages and 437, and the redirection of the byte streams
// into and out of byte queues.
#pragma once

#include "shared/rtf_charset.h"
#include "shared/rtf_document_state.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"

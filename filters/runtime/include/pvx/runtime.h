// The filter runtime's interface for format sides.
//
// A format side is one document routine per direction. The runtime calls it with
// ConverterArgs; the routine reads and writes through the file layer and the byte streams,
// holds data back in byte queues, reports progress, and ends by returning its ExitCode or
// through ExitConverter / AbortConverter from any depth.
#pragma once

#include "pvx/align.h"
#include "pvx/byte_callbacks.h"
#include "pvx/byte_order.h"
#include "pvx/cache.h"
#include "pvx/catalogue.h"
#include "pvx/char_widths.h"
#include "pvx/codepage.h"
#include "pvx/exception_list.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/filter.h"
#include "pvx/format_table.h"
#include "pvx/lookahead.h"
#include "pvx/memory.h"
#include "pvx/ole.h"
#include "pvx/options.h"
#include "pvx/pictures.h"
#include "pvx/progress.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/siblings.h"
#include "pvx/stream.h"
#include "pvx/tabs.h"
#include "pvx/warnings.h"

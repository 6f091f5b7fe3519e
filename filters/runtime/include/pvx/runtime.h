// The filter runtime's interface for format sides.
//
// A format side is one document routine per direction. The runtime calls it with
// ConverterArgs; the routine reads and writes through the file layer and the byte streams,
// holds data back in byte queues, reports progress, and ends by returning its ExitCode or
// through ExitConverter / AbortConverter from any depth.
#pragma once

#include "pvx/byte_order.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "pvx/filter.h"
#include "pvx/format_table.h"
#include "pvx/memory.h"
#include "pvx/options.h"
#include "pvx/progress.h"
#include "pvx/queue.h"
#include "pvx/run.h"
#include "pvx/stream.h"

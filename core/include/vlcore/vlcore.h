/* The core library: everything in one include. */
#ifndef VLCORE_VLCORE_H
#define VLCORE_VLCORE_H

#include "vlcore/charset.h"
#include "vlcore/database.h"
#include "vlcore/directory.h"
#include "vlcore/formula.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/network.h"
#include "vlcore/richtext.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "vlcore/timedate.h"
#include "vlcore/types.h"
#include "vlcore/web.h"
#ifdef __cplusplus
#include "vlcore/agents.h"
#endif

#endif

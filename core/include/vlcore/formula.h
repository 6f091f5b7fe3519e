/* Formula evaluation during agent runs, and run contexts.
 *
 * An agent's formula call (from its action, vlcore/agents.h) reaches the program through its
 * action context's PassToRunContext, which hands the call to CoreRunContextCall with the
 * program's formula callback and run data. The program may have the core evaluate some
 * functions with CoreFormulaDefault, in a formula context of its own. */
#ifndef VLCORE_FORMULA_H
#define VLCORE_FORMULA_H

#include "vlcore/types.h"

#define CORE_RUN_CONTEXT_TYPE 0x7312
/* A run context handle: u16 1 at 0, zero bytes 2 to 9, u32 1 at 10, then at 14 the
 * NUL-terminated owner name or database text. */
#define CORE_RUN_CONTEXT_NAME 14
#define CORE_RESULT_TYPE 0x3314 /* the type word of blocks of formula results */
/* CoreFormulaContextCreate writes the handle of a list of the data directory's databases
 * (CoreDbListEnum) as a u32 at this byte of the run data, and CoreRunCtxFree clears it. */
#define CORE_RUN_DATA_DB_LIST 532

/* The program's formula callback: the function code, the current note (or 0), the arguments
 * (types, values after their type words); a result is a new block (type word first) that the
 * core takes over, with its length. */
typedef CoreStatus (*CoreFormulaCallback)(void* reserved, void* run_data, uint16_t function,
                                          CoreNote current, uint16_t argc, const uint16_t* types,
                                          const CoreValueRef* values, CoreHandle* result,
                                          uint32_t* result_length);
/* The database-open callback of a formula context: opens the database of the 8-byte id. */
typedef CoreStatus (*CoreDbOpenCallback)(uint32_t id_first, uint32_t id_second, void* reserved,
                                         CoreDb* db);

/* Validates and prepares a run context for its owner. */
VLCORE_API CoreStatus CoreRunCtxPrepare(CoreHandle run_context);
/* Frees a formula context (0 is allowed). */
VLCORE_API CoreStatus CoreRunCtxFree(CoreHandle formula_context);
/* Runs the call (the argument PassToRunContext received) through the callback. */
VLCORE_API CoreStatus CoreRunContextCall(void* argument, CoreFormulaCallback callback,
                                         void* run_data);
VLCORE_API CoreStatus CoreFormulaContextCreate(void* run_data, CoreDbOpenCallback open_database,
                                               uint16_t reserved1, CoreHandle run_context,
                                               uint16_t reserved2, uint16_t flags,
                                               CoreHandle* formula_context);
/* The core's own functions. Selector 0: the arguments joined as text; 1: the path of the
 * database whose replica id (16 hex digits, ":" allowed) the first argument gives, opened
 * through the context's database-open callback; 2: the sum of the number arguments (texts
 * count their entries). The result block is the caller's. */
VLCORE_API CoreStatus CoreFormulaDefault(CoreHandle formula_context, uint16_t selector,
                                         uint16_t argc, const uint16_t* types,
                                         const CoreValueRef* values, int32_t no_external_apps,
                                         CoreHandle* result, uint32_t* result_length);

#endif

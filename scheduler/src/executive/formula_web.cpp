// Web retrieval from an agent's formula: a page stored in the web database "web.vdx"
// (function 224), or a line of a page as a text list (function 242).
#include <cstring>

#include "executive/formula_functions.h"
#include "vlcore/database.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"
#include "vlcore/web.h"

namespace skdr {
namespace {

constexpr char kWebDb[] = "web.vdx";
constexpr size_t kFormSize = 32;    // 31 characters
constexpr size_t kMatchSize = 128;  // 127 characters
// Without the NUL, for which the line buffer has one byte more.
constexpr uint16_t kLineMaximum = 511;

// What a retrieval holds; freed or closed in every case.
struct Retrieval {
    CoreHandle address = 0;
    char* resolved = nullptr;
    // 0 means not open; the destructor closes any other value.
    CoreDb web = 0;
    ~Retrieval() {
        if (address != 0) CoreHandleFree(address);
        CoreFree(resolved);
        if (web != 0) CoreDbClose(web);
    }

    // The address argument as a text value (an empty one is refused).
    CoreStatus TakeAddress(const FormulaArg& arg) {
        uint32_t length = 0;
        CoreStatus status = ArgAsTextValue(arg, &address, &length);
        if (status != CORE_NOERROR) return status;
        // The value is a type word, the characters and a NUL, so byte 2 exists even for an empty
        // address and is then the NUL.
        const bool empty = static_cast<const char*>(CoreHandleLock(address))[2] == '\0';
        CoreHandleUnlock(address);
        return empty ? kFormulaBadArgument : CORE_NOERROR;
    }

    // The address parsed and resolved, and the web database open.
    CoreStatus Open() {
        CoreUrl url{};
        CoreStatus status =
            CoreUrlParse(static_cast<const char*>(CoreHandleLock(address)) + 2, &url);
        CoreHandleUnlock(address);
        // Each step runs only if the one before it worked, so an address that cannot be parsed or
        // resolved never opens the database.
        if (status == CORE_NOERROR) status = CoreUrlResolve(&url, nullptr, &resolved);
        if (status == CORE_NOERROR && CoreDbOpen(kWebDb, &web) != CORE_NOERROR) {
            // Reset so that the destructor does not close a database that failed to open. Whatever
            // the open reported, the caller sees kWebDbCannotOpen.
            web = 0;
            status = kWebDbCannotOpen;
        }
        return status;
    }
};

}  // namespace

// Address, option and form are all taken before the database is opened, so a bad argument costs no
// retrieval. The result is only a status; the page's note is closed here.
CoreStatus WebRetrieve(uint16_t argc, const FormulaArg* args) {
    if (argc < 1) return kFormulaBadArgument;
    Retrieval r;
    CoreStatus status = r.TakeAddress(args[0]);
    if (status != CORE_NOERROR) return status;
    uint32_t option = 0;
    if (argc >= 2) {
        const FormulaArg& o = args[1];
        if (o.type == CORE_TYPE_NUMBER || o.type == CORE_TYPE_NUMBER_RANGE) {
            int32_t value = 0;
            // The converted value only decides whether there is an option; the option itself is
            // made from the argument's raw data. A 0, or a number that cannot be converted, leaves
            // it at 0.
            if (ArgAsNumber(o, &value) == CORE_NOERROR && value != 0)
                option = CoreWebOption(o.data, o.type, 1);
        } else if (o.type == CORE_TYPE_TIME || o.type == CORE_TYPE_TIME_RANGE) {
            option = CoreWebOption(o.data, o.type, 0);
        } else {
            return kFormulaBadOption;
        }
    }
    char form[kFormSize] = "";
    if (argc >= 3) {
        // An empty third argument arrives as the form "?", because ArgAsText fills it in; only a
        // missing one passes no form at all.
        status = ArgAsText(args[2], form, sizeof form);
        if (status != CORE_NOERROR) return status;
    }
    status = r.Open();
    if (status != CORE_NOERROR) return status;
    CoreNote note = 0;
    status = CoreWebRetrieve(r.web, r.resolved, nullptr, nullptr, option, nullptr,
                             argc >= 3 ? form : nullptr, nullptr, nullptr, nullptr, &note);
    // Tested by its handle and not by the status, so a note handed back along with an error is
    // closed too.
    if (note != 0) CoreNoteClose(note);
    return status;
}

CoreStatus WebRetrieveList(uint16_t argc, const FormulaArg* args, CoreHandle* result,
                           uint32_t* length) {
    if (argc != 2) return kFormulaArgumentCount;
    Retrieval r;
    CoreStatus status = r.TakeAddress(args[0]);
    if (status != CORE_NOERROR) return status;
    char wanted[kMatchSize];
    bool empty = false;
    status = ArgAsText(args[1], wanted, sizeof wanted, &empty);
    if (status != CORE_NOERROR) return status;
    // The flag is needed because wanted already holds "?" at this point and would otherwise be
    // searched for.
    if (empty) return kFormulaBadArgument;
    status = r.Open();
    if (status != CORE_NOERROR) return status;
    char line[kLineMaximum + 1] = "";
    status = CoreWebRetrieveList(r.web, r.resolved, wanted, nullptr, nullptr, nullptr, nullptr,
                                 kLineMaximum, line);
    if (status != CORE_NOERROR) return status;
    CoreHandle list = 0;
    void* locked = nullptr;
    uint16_t size = 0;
    status = CoreListCreate(0, 0, 1, &list, &locked, &size);
    if (status != CORE_NOERROR) return status;
    CoreHandleUnlock(list);
    // The size set at creation is updated by the append and becomes the length of the result.
    status = CoreListAppend(list, 1, &size, 0, line, CoreStrLength(line));
    if (status != CORE_NOERROR) {
        // Nobody else knows the list yet; after a successful append it goes to the caller, who has
        // to free it.
        CoreHandleFree(list);
        return status;
    }
    *result = list;
    *length = size;
    return CORE_NOERROR;
}

}  // namespace skdr

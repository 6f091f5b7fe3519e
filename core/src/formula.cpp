// Formula calls and contexts of agent runs, and the core's own small evaluator.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bytes.h"
#include "formula_call.h"
#include "item_values.h"
#include "memory_blocks.h"
#include "object_table.h"
#include "text_util.h"
#include "vlcore/database.h"
#include "vlcore/formula.h"
#include "vlcore/items.h"
#include "vlcore/memory.h"
#include "vlcore/status.h"

namespace vlcore {
namespace {

// What a formula context handle stands for. The context owns db_list and frees it in
// CoreRunCtxFree; run_data stays the caller's and must live until then, because that call writes
// to it.
struct FormulaContext {
    void* run_data = nullptr;
    CoreDbOpenCallback open_database = nullptr;
    CoreHandle run_context = 0;
    uint16_t flags = 0;
    CoreHandle db_list = 0;
};

// The table is made on first use, so it does not depend on the order in which static objects are
// initialised.
ObjectTable<FormulaContext>& Contexts() {
    static ObjectTable<FormulaContext> table(HandleKind::FormulaContext);
    return table;
}

// A result block holds a 16-bit type word and then the value, and the reported length counts both:
// "ab" gives length 4.
CoreStatus TextResult(const std::string& text, CoreHandle* result, uint32_t* length) {
    std::string v;
    Append16(v, CORE_TYPE_TEXT);
    v += text;
    // Tested with the type word included, before a block is made, so an oversized text allocates
    // nothing.
    if (v.size() > CORE_HANDLE_MAX_SIZE) return CORE_ERR_TOO_LARGE;
    *result = NewBlock(CORE_RESULT_TYPE, v);
    if (*result == 0) return CORE_ERR_NO_MEMORY;
    if (length != nullptr) *length = static_cast<uint32_t>(v.size());
    return CORE_NOERROR;
}

// Builds the same layout as TextResult with an 8-byte double, so the length is 10.
CoreStatus NumberResult(double d, CoreHandle* result, uint32_t* length) {
    std::string v;
    Append16(v, CORE_TYPE_NUMBER);
    char bytes[8];
    PutDouble(bytes, d);
    v.append(bytes, 8);
    *result = NewBlock(CORE_RESULT_TYPE, v);
    if (*result == 0) return CORE_ERR_NO_MEMORY;
    if (length != nullptr) *length = static_cast<uint32_t>(v.size());
    return CORE_NOERROR;
}

// The view borrows the caller's bytes. Null data gives an empty view whatever the length says.
std::string_view Arg(const CoreValueRef& v) {
    return std::string_view(static_cast<const char*>(v.data), v.data == nullptr ? 0 : v.length);
}

// Accepts 16 hex digits with colons and spaces anywhere among them, and fills the 8 bytes in the
// order written. The id is left untouched when it returns false.
bool ParseReplicaArg(const std::string& text, CoreDbId* id) {
    std::string hex;
    for (char c : text)
        if (c != ':' && c != ' ') hex.push_back(c);
    if (hex.size() != 16) return false;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    for (size_t i = 0; i < 8; ++i) {
        unsigned v = 0;
        // "%2x" stops after two digits, so each round reads one byte: "0A1B..." gives 0x0A at
        // index 0 and 0x1B at index 1.
        std::sscanf(hex.c_str() + 2 * i, "%2x", &v);
        id->bytes[i] = static_cast<uint8_t>(v);
    }
    return true;
}

}  // namespace
}  // namespace vlcore

using namespace vlcore;

// Checks the type, size and fixed words of a run context block and changes nothing in it.
VLCORE_API CoreStatus CoreRunCtxPrepare(CoreHandle run_context) {
    std::string bytes;
    if (!BlockBytes(run_context, &bytes)) return CORE_ERR_BAD_HANDLE;
    // The size test has to come before the reads, since || then stops at a short block before
    // Get16 and Get32 touch its bytes.
    if (CoreHandleType(run_context) != CORE_RUN_CONTEXT_TYPE ||
        bytes.size() <= CORE_RUN_CONTEXT_NAME || Get16(bytes.data()) != 1 ||
        Get32(bytes.data() + 10) != 1)
        return CORE_ERR_BAD_ARGUMENT;
    // The owner name must end inside the block.
    if (bytes.find('\0', CORE_RUN_CONTEXT_NAME) == std::string::npos) return CORE_ERR_BAD_ARGUMENT;
    return CORE_NOERROR;
}

// Freeing handle 0 succeeds and does nothing, while a handle that is not in the table is an error.
VLCORE_API CoreStatus CoreRunCtxFree(CoreHandle formula_context) {
    if (formula_context == 0) return CORE_NOERROR;
    auto c = Contexts().Remove(formula_context);
    if (c == nullptr) return CORE_ERR_BAD_HANDLE;
    if (c->db_list != 0) CoreDbListFree(c->db_list);
    // The run data holds a copy of the list handle, written at creation. It is cleared so that no
    // handle to the freed list stays behind.
    if (c->run_data != nullptr)
        Put32(static_cast<uint8_t*>(c->run_data) + CORE_RUN_DATA_DB_LIST, 0);
    return CORE_NOERROR;
}

// Runs the callback on a FormulaCall and leaves status, result and length in that object. The
// status is also returned.
VLCORE_API CoreStatus CoreRunContextCall(void* argument, CoreFormulaCallback callback,
                                         void* run_data) {
    auto* call = static_cast<FormulaCall*>(argument);
    if (call == nullptr) return CORE_ERR_BAD_ARGUMENT;
    // Set before the callback is tested, so the owner of the call can tell that it got here even
    // when there was no callback.
    call->called = true;
    if (callback == nullptr) {
        // The same status that CoreFormulaDefault gives for a selector it does not handle.
        call->status = 1349;
        return call->status;
    }
    // The refs point into the strings of values, and a later Add may move those, so they are
    // rebuilt right before use.
    call->Seal();
    call->status = callback(nullptr, run_data, call->function, call->current,
                            static_cast<uint16_t>(call->types.size()), call->types.data(),
                            call->refs.data(), &call->result, &call->result_length);
    return call->status;
}

VLCORE_API CoreStatus CoreFormulaContextCreate(void* run_data, CoreDbOpenCallback open_database,
                                               uint16_t reserved1, CoreHandle run_context,
                                               uint16_t reserved2, uint16_t flags,
                                               CoreHandle* formula_context) {
    (void)reserved1;
    (void)reserved2;
    if (formula_context == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *formula_context = 0;
    auto c = std::make_shared<FormulaContext>();
    c->run_data = run_data;
    c->open_database = open_database;
    c->run_context = run_context;
    c->flags = flags;
    // The list is built before the context enters the table, so a failure here returns with the
    // handle still 0 and nothing registered.
    CoreStatus status = CoreDbListBuild(0, 0, 1, 0, &c->db_list);
    if (status != CORE_NOERROR) return status;
    if (run_data != nullptr)
        Put32(static_cast<uint8_t*>(run_data) + CORE_RUN_DATA_DB_LIST, c->db_list);
    *formula_context = Contexts().Add(c);
    return CORE_NOERROR;
}

// Evaluates three selectors: 0 joins texts, 1 finds a database path by replica id, 2 adds up
// numbers. The outputs are zeroed before the other checks, so a failed call leaves no stale
// handle. On success the result is a new block that this code keeps no record of.
VLCORE_API CoreStatus CoreFormulaDefault(CoreHandle formula_context, uint16_t selector,
                                         uint16_t argc, const uint16_t* types,
                                         const CoreValueRef* values, int32_t no_external_apps,
                                         CoreHandle* result, uint32_t* result_length) {
    (void)no_external_apps;
    if (result == nullptr) return CORE_ERR_BAD_ARGUMENT;
    *result = 0;
    if (result_length != nullptr) *result_length = 0;
    auto c = Contexts().Get(formula_context);
    if (c == nullptr) return CORE_ERR_BAD_HANDLE;
    if (argc != 0 && (types == nullptr || values == nullptr)) return CORE_ERR_BAD_ARGUMENT;
    switch (selector) {
        // Joins all arguments without a separator, and lists give every entry: text "a", list "b",
        // "c" and number 2.5 make "abc2.5".
        case 0: {
            std::string text;
            for (uint16_t i = 0; i < argc; ++i) {
                if (types[i] == CORE_TYPE_TEXT || types[i] == CORE_TYPE_TEXT_LIST) {
                    for (const std::string& t : ItemTexts(types[i], Arg(values[i])))
                        text += t;
                } else {
                    // A type with no text form, or a malformed value, adds nothing and does not
                    // fail the call.
                    text += ItemText(types[i], Arg(values[i])).value_or("");
                }
            }
            return TextResult(text, result, result_length);
        }
        case 1: {
            if (argc < 1) return 1286;
            CoreDbId id{};
            if (!ParseReplicaArg(ItemText(types[0], Arg(values[0])).value_or(""), &id)) return 1340;
            if (c->open_database == nullptr) return CORE_ERR_NO_SUCH_DB;
            CoreDb db = 0;
            CoreStatus status =
                c->open_database(Get32(id.bytes), Get32(id.bytes + 4), nullptr, &db);
            if (status != CORE_NOERROR) return status;
            char path[257];
            status = CoreDbPathInfo(db, nullptr, path);
            // Closed before the status is tested, so the database is released on the failure path
            // too.
            CoreDbClose(db);
            if (status != CORE_NOERROR) return status;
            return TextResult(path, result, result_length);
        }
        // Numbers add their value, ranges add their single values, and other types add how many
        // texts they hold. Number 2.5, a range with singles 3 and 4, and a list of two entries
        // give 11.5.
        case 2: {
            double sum = 0;
            for (uint16_t i = 0; i < argc; ++i) {
                std::string_view v = Arg(values[i]);
                if (types[i] == CORE_TYPE_NUMBER && v.size() == 8) {
                    sum += GetDouble(v.data());
                } else if (types[i] == CORE_TYPE_NUMBER_RANGE && ValidValue(types[i], v)) {
                    for (size_t k = 0; k < Get16(v.data()); ++k)
                        sum += GetDouble(v.data() + 4 + 8 * k);
                } else {
                    sum += static_cast<double>(ItemTexts(types[i], v).size());
                }
            }
            return NumberResult(sum, result, result_length);
        }
        default:
            return 1349;
    }
}

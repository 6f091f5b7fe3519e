/*
 * Carries an Executive from attaching to its blocks and queues, through its request loop, to
 * detaching. In each pass ScanExecInputQueue lets ExecutiveScanRoutine choose a message and claim
 * its database, DispatchRequest acts on it, and PutRunResult queues the outcome of a run. When
 * nothing is left to take, ExecutiveMain waits for its event and scans again. The functions share
 * the ExecutiveState that AttachExecutive fills, so attaching must come first.
 * RunInProcessExecutive does one such pass without the wait.
 */
#include "executive/executive.h"

#include <cstring>
#include <new>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "executive/agent_classes.h"
#include "executive/agent_run.h"
#include "executive/executive_block.h"
#include "executive/run_data.h"
#include "vlcore/memory.h"
#include "vlcore/shared.h"
#include "vlcore/status.h"
#include "vlcore/task.h"
#include "vlcore/timedate.h"

namespace skdr {
namespace {

// The limit makes the queue get scanned again even if no event comes, for instance for a request
// left behind because another Executive held its database.
constexpr uint32_t kEventWaitMs = 5000;

// Carries the decoded request out of the scan callback. The holding flag must agree with the
// Executive's slot in the access table, since it decides between comparing and claiming.
struct ScanContext {
    bool holding;
    RunRequest request;
};

class ScriptDocument : public CCSIDocument {
  public:
    static void* operator new(size_t size) noexcept {
        return CoreAlloc(static_cast<uint32_t>(size));
    }
    static void operator delete(void* block) noexcept { CoreFree(block); }
};

// ExecutiveMain also calls this after a failed attach, when the information block may not have
// been found.
void SetOwnState(int32_t state) {
    ExecutiveState& e = Executive();
    if (e.info == nullptr) return;
    SharedLock lock(InfoLock(e.info), true);
    SetSlotState(e.info, e.number, state);
}

}  // namespace

ExecutiveState& Executive() {
    static ExecutiveState state;
    return state;
}

ExecutiveBlock* FindExecutiveBlock() {
    return static_cast<ExecutiveBlock*>(CoreSharedFind(nullptr, kExecutiveBlock));
}

// Builds the process's own block first, then finds the shared ones. A failure after that leaves
// the block and any opened queue in place for DetachExecutive, which ExecutiveMain calls on either
// outcome.
CoreStatus AttachExecutive(int number) {
    ExecutiveState& e = Executive();
    e = ExecutiveState{};
    void* p = nullptr;
    CoreStatus status = CoreSharedCreate(nullptr, kExecutiveBlock, sizeof(ExecutiveBlock), &p);
    // Plain success means the block was already there; a new one is reported as
    // CORE_SHARED_CREATED.
    if (status == CORE_NOERROR) {
        CoreLogMessage(msg::kExecutiveBlockExists, 0, number);
        return CORE_ERR_NO_MEMORY;
    }
    if (status != CORE_SHARED_CREATED) return status;
    CoreSharedCreateDone();
    auto* block = static_cast<ExecutiveBlock*>(p);
    // The zeros let DetachExecutive tell queues that were opened from those that were not, and
    // leave the document null until it is ready.
    std::memset(block, 0, sizeof *block);
    block->number = number;
    block->formula = FormulaCallback;
    e.number = number;
    e.info = static_cast<uint8_t*>(CoreSharedFind(nullptr, kSharedInfoBlock));
    if (e.info == nullptr) {
        CoreLogMessage(msg::kNoSharedInfoBlock, 0);
        return CORE_ERR_NO_MEMORY;
    }
    e.events = static_cast<uint8_t*>(CoreSharedFind(nullptr, kEventTableBlock));
    if (e.events == nullptr) {
        CoreLogMessage(msg::kNoExecutiveEvent, 0);
        return CORE_ERR_NO_MEMORY;
    }
    e.claims = static_cast<uint8_t*>(CoreSharedFind(nullptr, kAccessTableBlock));
    e.lists = static_cast<uint8_t*>(CoreSharedFind(nullptr, kAccessListBlock));
    if (e.claims == nullptr || e.lists == nullptr) {
        CoreLogMessage(msg::kNoAccessTable, 0);
        return CORE_ERR_NO_MEMORY;
    }
    block->claims = e.claims;
    status = CoreQueueOpen(kExecInputQueue, 0, &block->input_queue);
    if (status == CORE_NOERROR) status = CoreQueueOpen(kExecOutputQueue, 0, &block->output_queue);
    if (status != CORE_NOERROR) return status;
    auto* document = new ScriptDocument;
    if (document == nullptr) return CORE_ERR_NO_MEMORY;
    block->output = ScriptOutput;
    status = document->Init(block, ScriptOutput);
    if (status != CORE_NOERROR) {
        // The document enters the block only after Init succeeds, so a failed one has to be
        // deleted here.
        delete document;
        return status;
    }
    block->document = document;
    return CORE_NOERROR;
}

void DetachExecutive() {
    ExecutiveBlock* block = FindExecutiveBlock();
    if (block != nullptr) {
        // The document goes before the block, because Init was given the block's address. The cast
        // selects the class whose operator delete matches the CoreAlloc that made it.
        delete static_cast<ScriptDocument*>(block->document);
        if (block->input_queue != 0) CoreQueueClose(block->input_queue, 0);
        if (block->output_queue != 0) CoreQueueClose(block->output_queue, 0);
        CoreSharedFree(nullptr, kExecutiveBlock);
    }
}

// Judges one message at a time. Returning 0 leaves it in the queue for another Executive or a
// later scan, CORE_SCAN_REMOVE discards it, and CORE_SCAN_TAKE hands it to the scanning caller
// with the decoded form in the context.
CoreStatus ExecutiveScanRoutine(const void* message, uint16_t length, uint16_t put_class,
                                void* context) {
    auto* c = static_cast<ScanContext*>(context);
    RunRequest r;
    if (!DecodeRunRequest(message, length, &r)) return CORE_SCAN_REMOVE;
    const int own = Executive().number;
    if (put_class == kClassControl) {
        if (r.executive != static_cast<uint32_t>(own)) return 0;
        // A control request gives up the held database before it is acted on, and the flag is
        // cleared along with the slot.
        if (c->holding) {
            ReleaseDatabase();
            c->holding = false;
        }
        c->request = r;
        return CORE_SCAN_TAKE;
    }
    // Discarded rather than left, since no Executive would ever take such a message and it would
    // stay in the queue.
    if (put_class != kClassRun || r.type != kRequestRun || r.path[0] == '\0')
        return CORE_SCAN_REMOVE;
    // An Executive that holds a database takes only requests for that one; without a claim, the
    // first request whose database can be claimed wins.
    const bool take = c->holding ? HeldDatabaseIs(r.path) : ClaimDatabase(r.path) != 0;
    if (!take) return 0;
    c->request = r;
    return CORE_SCAN_TAKE;
}

// Scans up to twice. With a claim, it first looks for more work on the held database; only when
// there is none does it release the claim and scan again for another database. After a run request
// is taken the claim stays, so the next call continues with the same database.
int ScanExecInputQueue(RunRequest* request) {
    ExecutiveBlock* block = FindExecutiveBlock();
    if (block == nullptr) return 0;
    uint8_t buffer[kRunRequestSize];
    uint16_t length = 0;
    ScanContext context{false, {}};
    if (HoldsDatabase()) {
        context.holding = true;
        CoreStatus status = CoreQueueScan(block->input_queue, buffer, sizeof buffer, 0,
                                          ExecutiveScanRoutine, &context, &length);
        if (status == CORE_NOERROR) {
            *request = context.request;
            return 1;
        }
        ReleaseDatabase();
        // An empty queue result leads on to the second scan; any other error ends the call, with
        // the claim already released.
        if (status != CORE_ERR_QUEUE_EMPTY) {
            CoreLogMessage(msg::kExecutiveMQScanError, status);
            return 0;
        }
    }
    context = ScanContext{false, {}};
    CoreStatus status = CoreQueueScan(block->input_queue, buffer, sizeof buffer, 0,
                                      ExecutiveScanRoutine, &context, &length);
    if (status == CORE_NOERROR) {
        *request = context.request;
        return 1;
    }
    if (status != CORE_ERR_QUEUE_EMPTY) CoreLogMessage(msg::kExecutiveMQScanError, status);
    return 0;
}

// Every outcome is reported, including denied and not loaded, because the record carries the
// outcome itself. If the put fails, the result is only logged as lost to the queue and not
// retried.
void PutRunResult(const RunRequest& request) {
    RunResult result;
    CopyField(result.path, request.path, kPathField);
    result.note_id = request.note_id;
    result.outcome =
        RunAgent(request.path, request.note_id, (request.flags & kRequestFlagNewMail) != 0 ? 1 : 0,
                 &result.start, &result.last_run, &result.elapsed, &result.status);
    uint8_t record[kRunResultSize];
    EncodeRunResult(result, record);
    ExecutiveBlock* block = FindExecutiveBlock();
    CoreStatus status = block == nullptr
                            ? CORE_ERR_BAD_HANDLE
                            : CoreQueuePut(block->output_queue, 0, record, kRunResultSize, 0);
    if (status != CORE_NOERROR) CoreLogMessage(msg::kExecutiveMQPutError, status);
}

int DispatchRequest(const RunRequest& request) {
    switch (request.type) {
        case kRequestRun:
            PutRunResult(request);
            CoreSleep(1000);
            CoreYield();
            return 0;
        case kRequestStop:
            return 1;
        case kRequestDebug:
            Debug().bits = request.debug_bits;
            Debug().log_level = request.log_level;
            CoreYield();
            return 0;
        default:
            // An unknown type has already been taken from the queue, so it is dropped and the loop
            // goes on.
            CoreYield();
            return 0;
    }
}

void ExecutiveMain(int number) {
    CoreStatus status = AttachExecutive(number);
    ExecutiveState& e = Executive();
    if (status == CORE_NOERROR) {
        SetOwnState(kSlotRunning);
        CoreLogMessage(msg::kExecutiveStarted, 0, number);
        bool stop = false;
        while (!stop) {
            CoreTaskIdle();
            RunRequest request;
            while (ScanExecInputQueue(&request) != 0) {
                CoreSetStatusText(msg::kStatusExecutiveProcessing, number);
                if (DispatchRequest(request) != 0) {
                    stop = true;
                    break;
                }
            }
            if (stop) break;
            CoreSetStatusText(msg::kStatusExecutiveIdle, number);
            CoreEventWait(EventOf(e.events, number), kEventWaitMs);
        }
    }
    // Runs after failed attaches as well as normal stops, and before detaching.
    SetOwnState(kSlotFree);
    if (status == CORE_NOERROR)
        CoreLogMessage(msg::kExecutiveShuttingDown, 0, number);
    else
        CoreLogMessage(msg::kExecutiveInitProblem, status, number);
    DetachExecutive();
}

// Returns as soon as nothing can be taken or a stop request arrives. The status text changes only
// if at least one request was taken, so calls that find no work leave it alone.
int RunInProcessExecutive() {
    RunRequest request;
    bool first = true;
    int stopped = 0;
    while (ScanExecInputQueue(&request) != 0) {
        if (first) CoreSetStatusText(msg::kStatusExecutiveProcessing, 1);
        first = false;
        if (DispatchRequest(request) != 0) {
            stopped = 1;
            break;
        }
    }
    if (!first) CoreSetStatusText(msg::kStatusExecutiveIdle, 1);
    return stopped;
}

}  // namespace skdr

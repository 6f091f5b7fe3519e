/*
 * Decides whether an agent's owner may run it, and carries out the run. RunAgent opens the
 * database, loads the note and accepts only background agents, then asks CheckAgentAccess for the
 * owner's rights. That answer sets the script rights of the session and the flags of the action
 * context, after which the run data is prepared and the agent runs. Leaving before the run keeps
 * both times at the earliest value and the elapsed time at 0. The Executive's state must already
 * be attached, since the access lists and the information block are reached through it.
 */
#include "executive/agent_run.h"

#include <cstring>
#include <initializer_list>
#include <memory>

#include "common/bytes.h"
#include "common/debug.h"
#include "common/ids.h"
#include "common/shared_layout.h"
#include "common/time_util.h"
#include "executive/agent_classes.h"
#include "executive/executive.h"
#include "executive/executive_block.h"
#include "executive/run_data.h"
#include "manager/manager_state.h"
#include "vlcore/database.h"
#include "vlcore/directory.h"
#include "vlcore/items.h"
#include "vlcore/status.h"
#include "vlcore/task.h"

namespace skdr {
namespace {

// These values add up: 8 is the normal start, 10 replaces it for restricted scripts and still
// contains the 8, and 4 is added when the owner may not create, giving 12 or 14.
constexpr uint32_t kContextBackground = 8;
constexpr uint32_t kContextRestricted = 10;
constexpr uint32_t kContextNoCreate = 4;
constexpr uint16_t kAgentPrivate = 0x10;
constexpr uint16_t kScriptAgent = 0xFF85;
constexpr uint32_t kInfoEveryone = 0x20;

// The callers read restricts in two ways. For the permission lists, restricts 0 lets the owner
// through whatever found says; for the two script lists, it grants nothing.
struct Lookup {
    CoreStatus status = 0;
    int restricts = 0;
    int found = 0;
};

// The owner against one whole access list of the block.
Lookup InList(const char* owner, AccessList list) {
    Lookup l;
    const std::string_view bytes = AccessListBytes(Executive().lists, list);
    l.status = CoreNameInTextList(owner, bytes.data(), static_cast<uint16_t>(bytes.size()),
                                  &l.restricts, &l.found);
    if (l.status != CORE_NOERROR) CoreLogMessage(msg::kNoAccessCheck, l.status);
    return l;
}

// On a workstation the access lists are not consulted. The agent runs when its flags hold
// kInfoEveryone or its owner's name equals the server name, and creating is then allowed too.
int WorkstationAccess(CAssistant* agent, const char* path, const char* owner, int* create_allowed) {
    ASSISTINFOSTRUCT info{};
    CoreStatus status = agent->GetInfo(&info);
    if (status != CORE_NOERROR) {
        CoreLogMessage(msg::kNoAccessCheck, status);
        return kAccessDenied;
    }
    // Only the flags are needed, so the handle is released here, ahead of both later returns.
    if (info.info != 0) CoreHandleFree(info.info);
    char server[257];
    InfoServerName(Executive().info, server);
    if ((info.flags & kInfoEveryone) != 0 || CoreNamesEqual(owner, server) != 0) {
        *create_allowed = 1;
        return kAccessAllowed;
    }
    if (DebugOn(kDebugRuns | kDebugQueues)) {
        char name[130] = "";
        agent->GetName(name);
        CoreDebugPrint(
            "SkdrDbg: Agent '%s' in database '%s' is intended to run on '%s', not '%s'\n", name,
            path, owner, server);
    }
    return kAccessDenied;
}

struct AgentDeleter {
    void operator()(SkdrAgent* a) const { delete a; }
};
struct ContextDeleter {
    void operator()(SkdrActionCtx* c) const { delete c; }
};

}  // namespace

// Works from the strongest refusal to the finest right: the deny list, then the lists for private
// agents, then the script rights. A failed lookup of the owner's name, the deny list or a
// private-agent list counts as a refusal.
int CheckAgentAccess(CAssistant* agent, const char* path, int* create_allowed) {
    *create_allowed = 0;
    char owner[257] = "";
    if (agent->GetOwnerUserName(owner) != CORE_NOERROR) return kAccessDenied;
    if (CorePlatformValue(0, 0x901) == 0)
        return WorkstationAccess(agent, path, owner, create_allowed);
    // An owner in "DenyAccess" runs no agent at all.
    Lookup deny = InList(owner, kDenyAccess);
    if (deny.status != CORE_NOERROR || deny.found != 0) return kAccessDenied;
    if ((agent->FlagWord() & kAgentPrivate) != 0) {
        // Both lists must let the owner through: one that restricts without naming the owner is
        // enough to deny.
        for (AccessList list : {kPrivateList, kAllowAccess}) {
            Lookup l = InList(owner, list);
            if (l.status != CORE_NOERROR || (l.restricts != 0 && l.found == 0))
                return kAccessDenied;
        }
    }
    // Other kinds of agent need no script rights and end here with create_allowed still 0, so
    // RunAgent gives them the flags 8 + 4 = 12.
    if (agent->KindWord() != kScriptAgent) return kAccessAllowed;
    // A failed lookup here does not deny the run; it only leaves create_allowed at 0.
    Lookup create = InList(owner, kCreateAccess);
    if (create.status == CORE_NOERROR && (create.restricts == 0 || create.found != 0))
        *create_allowed = 1;
    int result = kAccessDenied;
    Lookup restricted = InList(owner, kRestrictedList);
    if (restricted.status != CORE_NOERROR) return kAccessDenied;
    if (restricted.restricts != 0 && restricted.found != 0) result = kAccessRestricted;
    // Looked up last so that it wins for an owner on both script lists. If this lookup fails, the
    // answer from the restricted list stands; an owner on neither list is denied.
    Lookup unrestricted = InList(owner, kUnrestrictedList);
    if (unrestricted.status != CORE_NOERROR) return result;
    if (unrestricted.restricts != 0 && unrestricted.found != 0) result = kAccessUnrestricted;
    return result;
}

uint16_t RunAgent(const char* path, CoreNoteId note_id, int triggered, TIMEDATE* start,
                  TIMEDATE* last_run, uint32_t* elapsed, uint16_t* status) {
    ExecutiveState& e = Executive();
    *last_run = Earliest();
    *start = Earliest();
    *elapsed = 0;
    *status = 0;
    uint32_t flags = kContextBackground;
    CoreDb db = 0;
    CoreStatus s = CoreDbOpen(path, &db);
    if (s != CORE_NOERROR) {
        *status = s;
        return kOutcomeNotLoaded;
    }
    // Declared before the agent and the context, so it is destroyed after them and the database is
    // still open while they are deleted.
    struct Closer {
        CoreDb db;
        ~Closer() { CoreDbClose(db); }
    } closer{db};
    const ManagerBlock* manager = Manager().block;
    std::unique_ptr<SkdrAgent, AgentDeleter> agent(
        new SkdrAgent(manager != nullptr ? manager->in_process : 0));
    if (agent == nullptr) {
        *status = CORE_ERR_NO_MEMORY;
        return kOutcomeNotLoaded;
    }
    s = agent->Load(db, note_id);
    if (s != CORE_NOERROR) {
        *status = s;
        return kOutcomeNotLoaded;
    }
    uint16_t note_class = 0;
    if (CoreNoteInfo(agent->Note(), CORE_NOTE_INFO_CLASS, &note_class) != CORE_NOERROR ||
        (note_class & CORE_NOTE_AGENT) == 0) {
        *status = kStatusNotAgentNote;
        return kOutcomeNotLoaded;
    }
    char agent_flags[81] = "";
    // A note without "$Flags" is turned away just like one whose flags do not match.
    if (CoreNoteGetText(agent->Note(), "$Flags", agent_flags, 80) == 0 ||
        CoreFlagsMatch(agent_flags, CoreStrLength(agent_flags), "+BS") == 0) {
        *status = kStatusNotBackground;
        return kOutcomeNotLoaded;
    }
    char name[130] = "";
    agent->GetName(name);
    if (DebugOn(kDebugRuns) || Debug().log_level >= 1)
        CoreLogMessage(msg::kStartExecuting, 0, name, path, e.number);
    CoreSetStatusText(msg::kStatusExecutiveRunning, e.number, name, path);
    ExecutiveBlock* block = FindExecutiveBlock();
    int create_allowed = 0;
    int access;
    {
        // The inner scope gives the lock back once the decision is made, so it is not held during
        // the run.
        SharedLock lock(InfoLock(e.info), false);
        access = CheckAgentAccess(agent.get(), path, &create_allowed);
    }
    // A denial leaves the status at 0; only the outcome reports it.
    if (access == kAccessDenied) return kOutcomeDenied;
    CCSIDocument* document = block != nullptr ? block->document : nullptr;
    if (access == kAccessRestricted || access == kAccessUnrestricted) {
        CSISession* session = document != nullptr ? document->GetSession() : nullptr;
        // A missing session becomes an error, so the agent does not run when its script rights
        // could not be set.
        s = session == nullptr            ? CORE_ERR_BAD_HANDLE
            : access == kAccessRestricted ? session->SetRestrictedAccess()
                                          : session->SetUnrestrictedAccess();
        if (s != CORE_NOERROR) {
            CoreLogMessage(msg::kScriptLimitFailure, s);
            *status = s;
            return kOutcomeError;
        }
        if (access == kAccessRestricted) flags = kContextRestricted;
    }
    if (create_allowed == 0) flags += kContextNoCreate;
    RunData* data = ProcessRunData();
    std::unique_ptr<SkdrActionCtx, ContextDeleter> context(
        new SkdrActionCtx(data, block != nullptr ? block->formula : FormulaCallback));
    if (context == nullptr) {
        *status = CORE_ERR_NO_MEMORY;
        return kOutcomeError;
    }
    s = context->Init(0, agent.get(), document, flags);
    if (s != CORE_NOERROR) {
        *status = s;
        return kOutcomeError;
    }
    {
        SharedLock lock(InfoLock(e.info), false);
        const uint32_t minutes = InfoMaxMinutes(e.info);
        // Clamped before the cast: 70000 minutes becomes 65535, where the cast alone would leave
        // 4464.
        context->SetMaxExecutionMinutes(static_cast<uint16_t>(minutes > 0xFFFF ? 0xFFFF : minutes));
    }
    char owner[257] = "";
    s = agent->GetOwnerUserName(owner);
    if (s != CORE_NOERROR) {
        *status = s;
        return kOutcomeError;
    }
    const bool private_agent = (agent->FlagWord() & kAgentPrivate) != 0;
    s = PrepareRunData(data, path, context->Database(), private_agent ? owner : nullptr);
    if (s != CORE_NOERROR) {
        *status = s;
        return kOutcomeError;
    }
    context->SetRunData(data);
    ASSISTRUNCTXSTRUCT request{};
    request.kind = triggered != 0 ? CORE_RUN_NEW_MAIL : CORE_RUN_SCHEDULED;
    request.context = context.get();
    if (block != nullptr) {
        CoreStrCopyMax(block->agent_name, name, sizeof block->agent_name);
        CoreStrCopyMax(block->path, path, sizeof block->path);
    }
    *start = Now();
    s = agent->Run(&request);
    if (s != CORE_NOERROR) {
        FreeRunData(data);
        *status = s;
        return kOutcomeError;
    }
    *status = context->RunStatus();
    // After a successful run last_run always gets a value: the agent's own, or the current time
    // when that cannot be read.
    if (agent->GetLastRunTime(last_run) != CORE_NOERROR) *last_run = Now();
    *elapsed = request.elapsed;
    FreeRunData(data);
    {
        // Reached only after a successful run, so failed runs add nothing to the slot. The lock is
        // taken for writing here, unlike the two reads above.
        SharedLock lock(InfoLock(e.info), true);
        AddSlotRun(e.info, e.number, *elapsed);
    }
    return kOutcomeRan;
}

}  // namespace skdr

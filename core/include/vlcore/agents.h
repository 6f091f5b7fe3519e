// The agent classes of the core (C++): an agent (CAssistant), the context of a run
// (CDefActionCtx), the scripting document that receives a run's output (CCSIDocument) and its
// session (CSISession). Programs derive their own classes from CAssistant and CDefActionCtx.
//
// An agent is a note of class CORE_NOTE_AGENT with these items (vldb agent writes them):
//   "$TITLE" name, "$Flags" flags ("BS"...), "$AssistOwner" owner, "$AssistTrigger",
//   "$AssistKind", "$AssistInterval" (minutes), "$AssistStart" and "$AssistEnd" (times of
//   day, hundredths), "$AssistFirstDate", "$AssistLastDate" (times), "$AssistWeekday",
//   "$AssistMonthDay", "$AssistScheduleFlags", "$AssistServer", "$AssistEnabled" (1/0),
//   "$AssistFlagWord" (0x10 private), "$AssistKindWord" (0xFF85 a script agent),
//   "$AssistInfoFlags" (0x20 runs for everyone on a workstation), "$AssistAction";
//   a run writes back "$LastRun" (time) and "$LastElapsed" (hundredths).
//
// The action is lines of a language of the core's:
//   print T       output code 50 with T          msgbox T   output code 35
//   error T       output code 53                 sleep MS   sleeps (core clock)
//   status N      the run's status word          fail N     the run fails with status N
//   formula CODE ARG...   a formula call of function CODE (args: numbers, or texts; "..."
//                 for a text with blanks; a result is printed with output code 51)
//   mail TO SUBJECT   formula function 178 with TO (a "," list) and SUBJECT
//   opendb ID     formula function 170 with the replica id
//   touch         updates the run database's "AgentTouch" document (a document update)
// Blank lines and lines beginning "#" are skipped. A call that fails sets the run's status
// word and the run goes on.
#ifndef VLCORE_AGENTS_H
#define VLCORE_AGENTS_H

#include "vlcore/timedate.h"
#include "vlcore/types.h"

#define VLCORE_CLASS __attribute__((visibility("default")))

#define CORE_AGENT_PRIVATE 0x10        // flag word
#define CORE_AGENT_SCRIPT 0xFF85       // kind word of a script agent
#define CORE_AGENT_FORMULA 0xFF80      // kind word of other agents
#define CORE_AGENT_INFO_EVERYONE 0x20  // information flags
#define CORE_RUN_SCHEDULED 1
#define CORE_RUN_NEW_MAIL 5
// Output codes of the scripting document's callback.
#define CORE_OUTPUT_MESSAGE_BOX 35
#define CORE_OUTPUT_PRINT 50
#define CORE_OUTPUT_RESULT 51
#define CORE_OUTPUT_ERROR 53
// Action context flags of CDefActionCtx::Init.
#define CORE_CTX_RESTRICTED 0x2
#define CORE_CTX_NO_CREATE 0x4
#define CORE_CTX_BACKGROUND 0x8

class CDefActionCtx;

#pragma pack(push, 4)
// The run request of CAssistant::Run (28 bytes, zero it first).
typedef struct ASSISTRUNCTXSTRUCT {
    uint32_t kind;  // 0: CORE_RUN_SCHEDULED or CORE_RUN_NEW_MAIL
    uint32_t reserved4;
    uint32_t elapsed;  // 8: hundredths of a second, filled by the run
    uint32_t reserved12;
    CDefActionCtx* context;  // 16
    uint32_t reserved24;
} ASSISTRUNCTXSTRUCT;
#pragma pack(pop)

// CAssistant::GetInfo: info is a block of the agent's name (the caller frees it).
typedef struct ASSISTINFOSTRUCT {
    CoreHandle info;
    uint32_t flags;  // CORE_AGENT_INFO_EVERYONE
    uint32_t reserved[6];
} ASSISTINFOSTRUCT;

// The output callback: code, the text, and the address of the text.
typedef CoreStatus (*CoreScriptOutput)(uint16_t code, const char* text,
                                       const char* const* text_address);

class VLCORE_CLASS CSISession {
  public:
    CSISession();
    CoreStatus SetRestrictedAccess();
    CoreStatus SetUnrestrictedAccess();
    // 0 neither, 2 restricted, 3 unrestricted.
    int AccessLevel() const { return level_; }

  private:
    int level_;
};

class VLCORE_CLASS CCSIDocument {
  public:
    CCSIDocument();
    virtual ~CCSIDocument();
    CCSIDocument(const CCSIDocument&) = delete;
    CCSIDocument& operator=(const CCSIDocument&) = delete;
    // The block is the program's own (kept, not used by the core).
    CoreStatus Init(void* block, CoreScriptOutput output);
    CSISession* GetSession() { return &session_; }
    void* Block() const { return block_; }
    // Hands a line to the output callback (nothing without one).
    CoreStatus Output(uint16_t code, const char* text);

  private:
    void* block_;
    CoreScriptOutput output_;
    CSISession session_;
};

class VLCORE_CLASS CAssistant {
  public:
    CAssistant();
    virtual ~CAssistant();
    CAssistant(const CAssistant&) = delete;
    CAssistant& operator=(const CAssistant&) = delete;

    virtual CAssistant* NewAssistant();
    // Opens the database a run works on (by default the agent's own, by its path); must_close
    // is set when the caller is to close it.
    virtual CoreStatus OpenRunDatabase(CoreDb* db, int* must_close);
    virtual CoreStatus GetSearchList(CoreHandle* list);
    virtual CoreStatus RunProgressBar(uint32_t done, uint32_t total);
    virtual CoreStatus NewAction(void** action);
    virtual CoreStatus NewQuery(void** query);
    virtual CoreStatus StoreAgentNote();

    // Reads the agent note of the (open) database.
    CoreStatus Load(CoreDb db, CoreNoteId note_id);
    CoreStatus GetSchedule(ASSISTSCHEDULESTRUCT* schedule);
    CoreStatus GetEnabledFlag(int* enabled);
    CoreStatus GetName(char* buffer);           // 130 bytes
    CoreStatus GetOwnerUserName(char* buffer);  // 257 bytes
    CoreStatus GetLastRunTime(TIMEDATE* last_run);
    CoreStatus GetInfo(ASSISTINFOSTRUCT* info);
    // Runs the action with the request's context; writes the elapsed time into the request
    // and the last run back into the agent note.
    CoreStatus Run(ASSISTRUNCTXSTRUCT* request);
    // Opens the database for the agent's owner.
    CoreStatus DbOpenWithAccessControl(const char* path, CoreDb* db);

    uint16_t KindWord() const { return kind_word_; }
    uint16_t FlagWord() const { return flag_word_; }
    CoreDb Database() const { return db_; }
    CoreNote Note() const { return note_; }
    CoreNoteId NoteId() const { return note_id_; }

  private:
    CoreDb db_;
    CoreNote note_;
    CoreNoteId note_id_;
    uint16_t kind_word_;
    uint16_t flag_word_;
};

class VLCORE_CLASS CDefActionCtx {
  public:
    CDefActionCtx();
    virtual ~CDefActionCtx();
    CDefActionCtx(const CDefActionCtx&) = delete;
    CDefActionCtx& operator=(const CDefActionCtx&) = delete;

    virtual CoreStatus AbortCommands();  // ends the running action
    virtual CoreStatus AgentLoad(CAssistant* agent);
    virtual CoreStatus DBOpen(const char* path, CoreDb* db);
    virtual CoreStatus ExecuteCommands(const char* action);  // runs action lines now
    virtual CoreStatus GetLog(char* buffer, uint16_t size);  // the last output line
    virtual CoreNote GetHNote();                             // the current note
    virtual CCSIDocument* GetCSIDocument();
    virtual void* GetRunData();
    virtual CoreStatus InitCommands();
    virtual CoreStatus LogOutput(uint16_t code, const char* text);
    virtual CoreStatus SetAgentRunning(int running);
    virtual CoreStatus SetRunData(void* run_data);
    // A formula call of the action (pass it on to CoreRunContextCall); by default the call
    // is answered with 1349.
    virtual CoreStatus PassToRunContext(void* argument);
    virtual CoreStatus UpdateHNote(CoreNote note);
    virtual CoreStatus StatusMessage(const char* text);
    virtual CoreStatus DeleteHNote();
    virtual CoreStatus SetHNote(CoreNote note);

    // Binds the context to the agent and the scripting document; opens the run database
    // through the agent's OpenRunDatabase.
    CoreStatus Init(uint16_t reserved, CAssistant* agent, CCSIDocument* document, uint32_t flags);

    void SetMaxExecutionMinutes(uint16_t minutes) { max_minutes_ = minutes; }
    uint16_t MaxExecutionMinutes() const { return max_minutes_; }
    CoreDb Database() const { return db_; }
    uint16_t RunStatus() const { return run_status_; }
    void SetRunStatus(uint16_t status) { run_status_ = status; }
    uint32_t Flags() const { return flags_; }
    CAssistant* Agent() const { return agent_; }
    int AbortRequested() const { return abort_; }

  private:
    CAssistant* agent_;
    CCSIDocument* document_;
    void* run_data_;
    CoreDb db_;
    int must_close_;
    uint32_t flags_;
    CoreNote current_note_;
    uint16_t max_minutes_;
    uint16_t run_status_;
    int abort_;
    char last_output_[256];
};

#endif

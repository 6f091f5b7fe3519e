// The numbers the scheduler shares with its other processes and with the core: shared blocks
// and their locks, queue names, string ids of its texts and the sizes of its records.
#pragma once

#include <cstdint>

namespace skdr {

// Shared blocks (numbers below 0x8000 are machine-wide, above it of one process).
constexpr uint16_t kEventTableBlock = 13068;
constexpr uint16_t kManagerBlock = 13069;
// The block keeps its lock in its first bytes (info::kLock is 0 and the next field starts at 82).
// The Manager also holds that lock while it writes kAccessListBlock.
constexpr uint16_t kSharedInfoBlock = 13070;
constexpr uint16_t kSharedInfoLock = 13071;
// The lock sits at offset 0 here too, followed from byte 82 by one 257-byte slot per Executive: 82
// + 10 * 257 = 2652, the size of the block.
constexpr uint16_t kAccessTableBlock = 13072;
constexpr uint16_t kAccessTableLock = 13073;
// Holds the six access lists whole, up to 65536 bytes each, where kSharedInfoBlock has 257 bytes
// per list for reports.
constexpr uint16_t kAccessListBlock = 13074;
// Above 0x8000 and so private to one process: 45835 is 0x8000 + 13067, while the other block
// numbers here are machine-wide.
constexpr uint16_t kExecutiveBlock = 45835;

// The shared layouts are built for this number: 1885 + 10 * 12 = 2005 bytes of shared information,
// 10 * 66 = 660 of events, 82 + 10 * 257 = 2652 of claims. Changing it means changing those sizes
// and ValidExecutive as well, in each process that shares the blocks.
constexpr int kMaxExecutives = 10;

// Message queues.
inline constexpr const char kConsoleQueue[] = "MQ$SKDR";
// Carries AgentDocMessage records. They are 271 bytes long, just like run requests, so the length
// check cannot tell the two apart; the queue decides which decoder applies.
inline constexpr const char kAgentDocQueue[] = "SKAgentDocQueue";
inline constexpr const char kDocUpdateQueue[] = "SKDocUpdateQueue";
// Carries RunRequest records from the Manager to its Executives.
inline constexpr const char kExecInputQueue[] = "SKExecInputQ";
// Carries the 289-byte RunResult records back; DecodeRunResult refuses a message of another
// length.
inline constexpr const char kExecOutputQueue[] = "SKExecOutputQ";
inline constexpr const char kNewMailEventQueue[] = "SKNewMailEventQueue";

// Put classes of the Executives' input queue.
constexpr uint16_t kClassRun = 0;
// The class goes with the message and is no field of the 271-byte record, which tells run, stop
// and debug requests apart by RunRequest::type.
constexpr uint16_t kClassControl = 1;

// Texts of the string table.
namespace msg {
// The text ids run from 13056 to 13300 and leave out 13068 to 13074, the numbers of the shared
// blocks and locks above. They are grouped by use rather than in one numeric order, so a new id
// has to be compared with all the groups, not just with its neighbours.
constexpr uint32_t kTaskTitle = 13056;
constexpr uint32_t kSkedrinStarted = 13076;
constexpr uint32_t kShutdownComplete = 13077;
constexpr uint32_t kUnableToOpenDb = 13078;
constexpr uint32_t kDbReadOnly = 13079;
constexpr uint32_t kErrorSearchingDb = 13080;
constexpr uint32_t kAgentsDisabledInDb = 13081;
constexpr uint32_t kUnableToInitialize = 13087;
constexpr uint32_t kMQGetError = 13088;
constexpr uint32_t kErrorExecutingAgent = 13089;
// The same number is the status code kStatusNoServerRecord; the two must change together for the
// status to keep matching its text.
constexpr uint32_t kNoServerRecordAtStart = 13095;
constexpr uint32_t kNoConsoleQueue = 13096;
constexpr uint32_t kExecutiveStillStarting = 13099;
constexpr uint32_t kExecutiveStillStopping = 13100;
constexpr uint32_t kAgentPrinting = 13101;
constexpr uint32_t kAgentErrorMessage = 13102;
constexpr uint32_t kAgentMessageBox = 13103;
constexpr uint32_t kNoAccessCheck = 13107;
constexpr uint32_t kNoExecutionAccess = 13108;
constexpr uint32_t kServerRecordError = 13109;
constexpr uint32_t kNoTaskMemory = 13110;
constexpr uint32_t kTaskInitFailure = 13111;
constexpr uint32_t kScriptLimitFailure = 13112;
constexpr uint32_t kExecutiveStarted = 13125;
constexpr uint32_t kExecutiveShuttingDown = 13126;
constexpr uint32_t kExecutiveInitProblem = 13127;
constexpr uint32_t kNoSharedInfoBlock = 13128;
// Shares 13130 with the status code kStatusAnotherSkedrin, so these two also change together.
constexpr uint32_t kAnotherSkedrin = 13130;
constexpr uint32_t kCannotLoadExecutive = 13131;
constexpr uint32_t kExecutiveMQPutError = 13132;
constexpr uint32_t kMQPutError = 13133;
constexpr uint32_t kCannotLoadAgentDoc = 13134;
constexpr uint32_t kOnlySomeExecutives = 13135;
constexpr uint32_t kNoExecutiveQueues = 13137;
constexpr uint32_t kNoExecutiveEvent = 13138;
constexpr uint32_t kDbListProblem = 13140;
constexpr uint32_t kDbCheckProblem = 13141;
constexpr uint32_t kSchedulingPaused = 13142;
constexpr uint32_t kNoAccessTable = 13144;
constexpr uint32_t kExecutiveBlockExists = 13152;
constexpr uint32_t kSleepMode = 13153;
constexpr uint32_t kNoAgentDocQueue = 13156;
constexpr uint32_t kExecutiveMQScanError = 13157;
constexpr uint32_t kNoExecutiveStarted = 13158;
constexpr uint32_t kBadInterval = 13159;
constexpr uint32_t kNoDocUpdateQueue = 13160;
// A different text from kNoServerRecordAtStart (13095), whose number is the one
// kStatusNoServerRecord has.
constexpr uint32_t kNoServerRecord = 13163;
constexpr uint32_t kBadWeekendDays = 13164;
constexpr uint32_t kExecutivesStillActive = 13178;
constexpr uint32_t kInvalidArguments = 13179;
constexpr uint32_t kAgentExpired = 13180;
constexpr uint32_t kAgentRanSuccessfully = 13206;
constexpr uint32_t kAddedScheduled = 13207;
constexpr uint32_t kAddedNewMail = 13208;
constexpr uint32_t kSearchingDb = 13209;
constexpr uint32_t kNotBeforeReload = 13210;
constexpr uint32_t kAgentDisabled = 13211;
constexpr uint32_t kNextRunAt = 13213;
constexpr uint32_t kNextRunNoText = 13215;
constexpr uint32_t kStartExecuting = 13216;
constexpr uint32_t kAddedDocUpdate = 13218;
constexpr uint32_t kNotOnThisServer = 13226;
constexpr uint32_t kPercentExceeded = 13230;
constexpr uint32_t kSharedMemoryReused = 13232;
constexpr uint32_t kEnteredDaytime = 13233;
constexpr uint32_t kEnteredNighttime = 13234;
constexpr uint32_t kScheduleComplete = 13236;
constexpr uint32_t kScheduleInvalid = 13237;
constexpr uint32_t kLoadElapsed = 13238;
constexpr uint32_t kNotAllDocuments = 13239;
// Inside msg the kStatus names are ids of texts, unlike the status codes with the same prefix at
// the end of the file. kStatusPaused (13267) stands apart from these, with the console texts.
constexpr uint32_t kStatusInitializing = 13256;
constexpr uint32_t kStatusTerminating = 13257;
constexpr uint32_t kStatusSearching = 13258;
constexpr uint32_t kStatusIdle = 13259;
constexpr uint32_t kStatusScanning = 13260;
constexpr uint32_t kStatusSleep = 13261;
constexpr uint32_t kStatusExecutiveIdle = 13262;
constexpr uint32_t kStatusExecutiveProcessing = 13263;
constexpr uint32_t kStatusExecutiveRunning = 13264;
constexpr uint32_t kUnspecifiedOwner = 13300;
// Console commands, reports, statistics and billing.
constexpr uint32_t kDailyTotals = 13082;
constexpr uint32_t kDailyScheduledRuns = 13083;
constexpr uint32_t kDailyTriggeredRuns = 13085;
constexpr uint32_t kDailyElapsed = 13086;
constexpr uint32_t kOwnerScheduledRuns = 13090;
constexpr uint32_t kOwnerTriggeredRuns = 13092;
constexpr uint32_t kOwnerElapsed = 13093;
constexpr uint32_t kOwnerDailyStatistics = 13094;
constexpr uint32_t kStatusReportAt = 13114;
constexpr uint32_t kRunningSince = 13115;
constexpr uint32_t kExecutivesRunning = 13116;
constexpr uint32_t kScheduledCount = 13117;
constexpr uint32_t kNewMailDatabases = 13118;
constexpr uint32_t kNewMailTasks = 13119;
constexpr uint32_t kDocUpdateDatabases = 13120;
constexpr uint32_t kDocUpdateTasks = 13121;
constexpr uint32_t kEligibleCount = 13124;
// Follows kSchedulingPaused (13142) of the first group in number; kSchedulingIsPaused (13151) is a
// third, separate text.
constexpr uint32_t kSchedulingResumed = 13143;
constexpr uint32_t kDailyUnsuccessfulRuns = 13146;
constexpr uint32_t kDailyAccessDenials = 13147;
constexpr uint32_t kExecutiveRuns = 13148;
constexpr uint32_t kExecutiveElapsed = 13149;
constexpr uint32_t kUnknownCommand = 13150;
constexpr uint32_t kSchedulingIsPaused = 13151;
constexpr uint32_t kOwnerErrors = 13174;
constexpr uint32_t kDebugSetting = 13176;
constexpr uint32_t kOwnerAccessDenials = 13177;
constexpr uint32_t kNoBillingMessage = 13181;
constexpr uint32_t kStatusPaused = 13267;
// The five kCommand ids are not one run: 13286 and 13287, then 13297 to 13299. A range test from
// first to last would take in numbers that are no command.
constexpr uint32_t kCommandStatus = 13286;
constexpr uint32_t kCommandSchedule = 13287;
constexpr uint32_t kCommandPause = 13297;
constexpr uint32_t kCommandDebug = 13298;
constexpr uint32_t kCommandResume = 13299;
// Agent documents and event queues.
constexpr uint32_t kDbOpenAfterUpdate = 13104;
constexpr uint32_t kDbReadOnlyAfterUpdate = 13105;
constexpr uint32_t kNoteOpenAfterUpdate = 13106;
constexpr uint32_t kAgentDocUpdateError = 13136;
constexpr uint32_t kDocUpdateScanError = 13162;
constexpr uint32_t kAgentDocScanError = 13175;
constexpr uint32_t kNewMailEvent = 13212;
constexpr uint32_t kNoNewMailQueue = 13214;
constexpr uint32_t kOnlySingleDb = 13219;
constexpr uint32_t kAgentLoadedAfterUpdate = 13220;
constexpr uint32_t kFoundInNewMail = 13221;
constexpr uint32_t kFoundInScheduled = 13222;
constexpr uint32_t kFoundInEligible = 13223;
constexpr uint32_t kNotFoundInQueues = 13224;
constexpr uint32_t kAgentsDisabledAfterUpdate = 13225;
// Lies outside the run 13221 to 13224 of the other queue texts, so it cannot be reached by an
// offset from kFoundInNewMail.
constexpr uint32_t kFoundInDocUpdate = 13229;
// Formula functions.
constexpr uint32_t kMailNoMatch = 13265;
constexpr uint32_t kMailAmbiguous = 13266;
}  // namespace msg

// Status codes of the scheduler's own.
constexpr uint16_t kStatusAnotherSkedrin = 13130;
// Status codes are 16 bits wide, as RunResult::status is, while text ids are 32; 13095 fits both.
constexpr uint16_t kStatusNoServerRecord = 13095;
// This code and the two after it lie below 13056, so none of them is also the id of a text above.
constexpr uint16_t kStatusNotAgentNote = 965;
constexpr uint16_t kStatusNotBackground = 582;
constexpr uint16_t kStatusNotHandled = 1349;

}  // namespace skdr

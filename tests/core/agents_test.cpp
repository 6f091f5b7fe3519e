// The agent classes as a program derives from them: loading an agent, its schedule, a run of
// its action with output, formula calls through the program's callback, and what the run
// writes back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core_env.h"
#include "host_process.h"
#include "vlcore/vlcore.h"

namespace {

using coretest::Bin;
using coretest::CoreEnv;

// The callbacks are plain functions without a pointer to the test, so they record here. A test
// clears the lists before the run whose lines it compares.
std::vector<std::pair<uint16_t, std::string>> g_output;
// Function number and arguments of each call. Arguments are kept by length, since a text list
// contains zero bytes.
std::vector<std::pair<uint16_t, std::vector<std::string>>> g_calls;

// The third argument must be the address of a pointer to the same text, which is checked on every
// line.
CoreStatus Output(uint16_t code, const char* text, const char* const* text_address) {
    EXPECT_EQ(*text_address, text);
    g_output.emplace_back(code, text);
    return 0;
}

// Passed to Formula as run_data on each call, so the formula context made by the first call serves
// the later ones. The test has to free it.
struct RunData {
    uint8_t bytes[548] = {};
    CoreHandle formula = 0;
};

// Joins the two halves into an 8-byte id and asks an open database for the path that belongs to
// it. That database serves only for the search and is closed before the result is tested, so no
// path leaves it open.
CoreStatus OpenById(uint32_t first, uint32_t second, void*, CoreDb* db) {
    CoreDbId id;
    std::memcpy(id.bytes, &first, 4);
    std::memcpy(id.bytes + 4, &second, 4);
    CoreDb local = 0;
    CoreStatus s = CoreDbOpen("", &local);
    if (s != 0) s = CoreDbOpen("db1.vdb", &local);  // no directory in this test
    if (s != 0) return CORE_ERR_NO_SUCH_DB;
    char path[257];
    s = CoreDbPathOf(local, &id, path, sizeof path);
    CoreDbClose(local);
    if (s != 0) return CORE_ERR_NO_SUCH_DB;
    return CoreDbOpen(path, db);
}

CoreStatus Formula(void*, void* run_data, uint16_t function, CoreNote, uint16_t argc,
                   const uint16_t* types, const CoreValueRef* values, CoreHandle* result,
                   uint32_t* length) {
    std::vector<std::string> args;
    for (uint16_t i = 0; i < argc; ++i)
        args.emplace_back(static_cast<const char*>(values[i].data), values[i].length);
    g_calls.emplace_back(function, args);
    auto* data = static_cast<RunData*>(run_data);
    // Functions 131 and 170 go to the core's own operations 0 and 1. 178 succeeds without a
    // result, and any other number returns 1349, the status that operation 9 gives in the last
    // test.
    if (function == 131 || function == 170) {
        if (data->formula == 0) {
            CoreStatus s =
                CoreFormulaContextCreate(data->bytes, OpenById, 0, 0, 0, 0, &data->formula);
            if (s != 0) return s;
        }
        return CoreFormulaDefault(data->formula, function == 131 ? 0 : 1, argc, types, values, 0,
                                  result, length);
    }
    return function == 178 ? 0 : 1349;
}

// Counts the calls and leaves the work to the base class, which shows that the core reaches the
// override.
class ProgramAgent : public CAssistant {
  public:
    CoreStatus OpenRunDatabase(CoreDb* db, int* must_close) override {
        ++opened;
        return CAssistant::OpenRunDatabase(db, must_close);
    }
    int opened = 0;
};

class ProgramContext : public CDefActionCtx {
  public:
    // Hands the core both the callback and the data that it will get back as its second argument.
    CoreStatus PassToRunContext(void* argument) override {
        CoreRunContextCall(argument, Formula, &run_data);
        return 0;
    }
    RunData run_data;
};

std::string ReplicaOf(const char* path) {
    CoreDb db = 0;
    EXPECT_EQ(CoreDbOpen(path, &db), 0);
    CoreDbId id{};
    CoreDbReplicaId(db, &id);
    CoreDbClose(db);
    // Each step writes two digits and a zero over the previous zero, 17 bytes in the end. The
    // result has the form of 8 digits, a colon and 8 digits.
    char hex[20];
    for (int i = 0; i < 8; ++i)
        std::snprintf(hex + 2 * i, 3, "%02X", id.bytes[i]);
    return std::string(hex, 8) + ":" + std::string(hex + 8, 8);
}

// Runs the tool to create the agent and reads the note id from its output, after a prefix of five
// characters. The options in more come last on the command line.
CoreNoteId MakeAgent(const std::string& action, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{
        "agent",   "db1.vdb",           "--name",   "Nightly",  "--trigger",   "1",        "--kind",
        "1",       "--interval",        "5",        "--window", "08:00-18:00", "--server", "Srv1",
        "--owner", "CN=Ann Lee/O=Acme", "--script", "--action", action};
    args.insert(args.end(), more.begin(), more.end());
    auto out = hosttest::RunProgram(Bin("vldb"), args);
    EXPECT_EQ(out.status, 0) << out.err;
    return static_cast<CoreNoteId>(std::strtoul(out.out.c_str() + 5, nullptr, 10));
}

TEST(CoreAgents, LoadingGivesTheScheduleAndTheAgentsWords) {
    CoreEnv env;
    ASSERT_EQ(hosttest::RunProgram(Bin("vldb"), {"create", "db1.vdb"}).status, 0);
    CoreNoteId id = MakeAgent("print x", {"--private", "--first", "2026-03-02", "--weekday", "3"});
    CoreDb db = 0;
    ASSERT_EQ(CoreDbOpen("db1.vdb", &db), 0);
    ProgramAgent agent;
    ASSERT_EQ(agent.Load(db, id), 0);
    ASSERT_EQ(agent.Load(db, id), 0);  // again: the note is read anew
    // A failed load must not spoil the object: the next load of the real note succeeds again.
    ASSERT_EQ(agent.Load(db, 999), CORE_ERR_NO_SUCH_NOTE);
    ASSERT_EQ(agent.Load(db, id), 0);
    EXPECT_EQ(agent.KindWord(), CORE_AGENT_SCRIPT);
    EXPECT_EQ(agent.FlagWord() & CORE_AGENT_PRIVATE, CORE_AGENT_PRIVATE);
    ASSISTSCHEDULESTRUCT s{};
    ASSERT_EQ(agent.GetSchedule(&s), 0);
    EXPECT_EQ(s.trigger, 1u);
    EXPECT_EQ(s.kind, 1u);
    EXPECT_EQ(s.interval, 5u);
    // Times of day are in hundredths of a second, 360000 to the hour, so 08:00 is 2880000.
    EXPECT_EQ(s.window_start, 8u * 360000u);
    EXPECT_EQ(s.window_end, 18u * 360000u);
    EXPECT_STREQ(s.server, "Srv1");
    EXPECT_EQ(s.weekday, 3u);
    EXPECT_NE(s.first_date.bytes[0] | s.first_date.bytes[1] | s.first_date.bytes[2], 0);
    int enabled = 0;
    agent.GetEnabledFlag(&enabled);
    EXPECT_EQ(enabled, 1);
    char name[130], owner[257];
    agent.GetName(name);
    agent.GetOwnerUserName(owner);
    EXPECT_STREQ(name, "Nightly");
    EXPECT_STREQ(owner, "CN=Ann Lee/O=Acme");
    TIMEDATE last;
    agent.GetLastRunTime(&last);
    EXPECT_EQ(CoreMemCompareFill(last.bytes, 8, 0), 0);  // never ran
    ASSISTINFOSTRUCT info{};
    ASSERT_EQ(agent.GetInfo(&info), 0);
    // The handle from GetInfo belongs to the caller, who frees it below.
    EXPECT_STREQ(static_cast<const char*>(CoreHandleLock(info.info)), "Nightly");
    CoreHandleFree(info.info);
    CoreDbClose(db);
}

TEST(CoreAgents, ARunPrintsCallsFormulasAndWritesItsLastRunBack) {
    CoreEnv env;
    ASSERT_EQ(hosttest::RunProgram(Bin("vldb"), {"create", "db1.vdb"}).status, 0);
    const std::string replica = ReplicaOf("db1.vdb");
    // One command to a line. The replica id makes opendb go through Formula and OpenById to find
    // the path again.
    CoreNoteId id = MakeAgent(
        "print hello world\n# a comment\n\nmsgbox boxed\nerror bad\n"
        "formula 131 ab \"c d\" 3\nopendb " +
        replica + "\nmail alice,bob hi there\nformula 999\nsleep 50\ntouch\nstatus 7\n");
    CoreDb db = 0;
    ASSERT_EQ(CoreDbOpen("db1.vdb", &db), 0);
    ProgramAgent agent;
    ASSERT_EQ(agent.Load(db, id), 0);
    CCSIDocument document;
    document.Init(nullptr, Output);
    ProgramContext context;
    ASSERT_EQ(context.Init(0, &agent, &document, CORE_CTX_BACKGROUND | CORE_CTX_RESTRICTED), 0);
    // Init alone has opened the database at this point, before any Run.
    EXPECT_EQ(agent.opened, 1);  // the run database comes from the program's agent class
    EXPECT_NE(context.Database(), 0u);
    ASSISTRUNCTXSTRUCT request{};
    static_assert(sizeof request == 28);
    request.kind = CORE_RUN_SCHEDULED;
    request.context = &context;
    g_output.clear();
    g_calls.clear();
    ASSERT_EQ(agent.Run(&request), 0);
    using Lines = std::vector<std::pair<uint16_t, std::string>>;
    // The comment and the blank line print nothing. The quotes keep "c d" as one argument, so
    // joining ab, "c d" and 3 gives "abc d3".
    EXPECT_EQ(g_output, (Lines{{50, "hello world"},
                               {35, "boxed"},
                               {53, "bad"},
                               {51, "131: abc d3"},
                               {51, "170: db1.vdb"}}));
    // In script order: 131, 170 for opendb, 178 for mail and 999.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[2].first, 178);
    EXPECT_EQ(g_calls[2].second[1], "hi there");
    // A text list: the count 2, the lengths 5 and 3 as two-byte numbers with the low byte first,
    // then the 8 letters, 14 bytes in all. The length is given because the string contains zeros.
    EXPECT_EQ(g_calls[2].second[0], std::string("\x02\x00\x05\x00\x03\x00"
                                                "alicebob",
                                                14));
    // Formula answers 999 with an error, yet the run goes on: touch and status 7 still take
    // effect.
    EXPECT_EQ(g_calls[3].first, 999);
    EXPECT_EQ(context.RunStatus(), 7);  // the last word on it
    // The script sleeps 50 milliseconds, which is 5 hundredths.
    EXPECT_GE(request.elapsed, 5u);     // hundredths of a second
    // Must come before the next check, which expects the list of databases in the run data to be
    // empty once the context is freed.
    CoreRunCtxFree(context.run_data.formula);
    EXPECT_EQ(CoreMemCompareFill(context.run_data.bytes + CORE_RUN_DATA_DB_LIST, 4, 0), 0);
    // The last run went back into the agent note, without a change message or new time.
    ProgramAgent again;
    ASSERT_EQ(again.Load(db, id), 0);
    TIMEDATE last, now;
    again.GetLastRunTime(&last);
    CoreTimeNow(&now);
    // A last run time that was never written would be all zero, far outside these five seconds.
    EXPECT_LE(CoreTimeDiffSeconds(&now, &last), 5);
    auto dump = hosttest::RunProgram(Bin("vldb"), {"dump", "db1.vdb"});
    EXPECT_NE(dump.out.find("Form: AgentTouch\nAgent: Nightly\n"), std::string::npos) << dump.out;
    CoreDbClose(db);
}

TEST(CoreAgents, FailuresTimeLimitsAndRefusedCreation) {
    CoreEnv env("fake:2026-03-02T08:00:00x600");
    ASSERT_EQ(hosttest::RunProgram(Bin("vldb"), {"create", "db1.vdb"}).status, 0);
    CoreDb db = 0;
    ASSERT_EQ(CoreDbOpen("db1.vdb", &db), 0);
    // The field result is what Run returns, and status is what the context holds afterwards. Only
    // the fail command makes Run itself return an error; the other failures return 0 and show up
    // in the status.
    struct Case {
        std::string action;
        uint16_t minutes;
        uint32_t flags;
        CoreStatus result;
        uint16_t status;
    } cases[] = {
        {"print a\nfail 582\nprint never", 0, 8, 582, 0},
        {"sleep 120000\nprint late", 1, 8, 0, CORE_ERR_AGENT_TIME_LIMIT},
        {"touch", 0, 8 | CORE_CTX_NO_CREATE, 0, CORE_ERR_CANNOT_CREATE},
        {"frobnicate", 0, 8, 0, CORE_ERR_AGENT_LINE},
        {"opendb 0000000000000000", 0, 8, 0, CORE_ERR_NO_SUCH_DB},
    };
    for (const Case& c : cases) {
        CoreNoteId id = MakeAgent(c.action);
        ProgramAgent agent;
        ASSERT_EQ(agent.Load(db, id), 0);
        CCSIDocument document;
        document.Init(nullptr, Output);
        ProgramContext context;
        ASSERT_EQ(context.Init(0, &agent, &document, c.flags), 0);
        context.SetMaxExecutionMinutes(c.minutes);
        ASSISTRUNCTXSTRUCT request{};
        request.kind = CORE_RUN_NEW_MAIL;
        request.context = &context;
        g_output.clear();
        EXPECT_EQ(agent.Run(&request), c.result) << c.action;
        EXPECT_EQ(context.RunStatus(), c.status) << c.action;
        // The line after "fail 582" must not run.
        for (const auto& line : g_output)
            EXPECT_NE(line.second, "never");
        if (c.minutes != 0) {
            // The script asks for 120 seconds under a limit of one minute; 7000 hundredths are 70
            // seconds, which leaves ten for the stop to take effect.
            EXPECT_LT(request.elapsed, 7000u) << "stopped near one minute";
        }
        // The handle is still 0 if the script made no formula call that needed a context.
        CoreRunCtxFree(context.run_data.formula);
    }
    CoreDbClose(db);
}

TEST(CoreAgents, RunContextsAndTheCoresOwnFunctions) {
    CoreEnv env;
    CoreHandle good = 0, bad = 0;
    // A head of 14 bytes, then the name of 17 characters and its zero, 32 bytes in all. The second
    // block has 15 bytes without a zero and must be refused.
    std::string context(14, '\0');
    context[0] = 1;
    context[10] = 1;
    context += "CN=Ann Lee/O=Acme";
    context.push_back('\0');
    ASSERT_EQ(CoreHandleAlloc(0x7312, static_cast<uint32_t>(context.size()), &good), 0);
    std::memcpy(CoreHandleLock(good), context.data(), context.size());
    EXPECT_EQ(CoreRunCtxPrepare(good), 0);
    ASSERT_EQ(CoreHandleAlloc(0x7312, 15, &bad), 0);  // no terminated name
    std::memset(CoreHandleLock(bad), 'x', 15);
    EXPECT_NE(CoreRunCtxPrepare(bad), 0);
    CoreHandleFree(good);
    CoreHandleFree(bad);
    CoreHandle formula = 0;
    ASSERT_EQ(CoreFormulaContextCreate(nullptr, nullptr, 0, 0, 0, 0, &formula), 0);
    NUMBER two = 2, half = 0.5;
    const char list[] =
        "\x02\x00\x01\x00\x01\x00"
        "ab";
    uint16_t types[] = {CORE_TYPE_NUMBER, CORE_TYPE_NUMBER, CORE_TYPE_TEXT_LIST};
    // The list takes 8 bytes: 2 for the count, 4 for two lengths and 2 for the letters. It adds
    // its number of entries to the sum, not their text.
    CoreValueRef values[] = {{&two, 8}, {&half, 8}, {list, 8}};
    CoreHandle result = 0;
    uint32_t length = 0;
    ASSERT_EQ(CoreFormulaDefault(formula, 2, 3, types, values, 0, &result, &length), 0);
    // Two bytes for the type and eight for the number. The number starts at offset 2, so it is
    // copied out rather than read through a pointer that may be misaligned.
    ASSERT_EQ(length, 10u);
    const auto* r = static_cast<const uint8_t*>(CoreHandleLock(result));
    EXPECT_EQ(r[0] | (r[1] << 8), CORE_TYPE_NUMBER);
    NUMBER sum;
    std::memcpy(&sum, r + 2, 8);
    EXPECT_EQ(sum, 4.5);  // 2 + 0.5 + two entries
    EXPECT_EQ(CoreHandleType(result), CORE_RESULT_TYPE);
    CoreHandleFree(result);
    EXPECT_EQ(CoreFormulaDefault(formula, 9, 0, nullptr, nullptr, 0, &result, &length), 1349);
    CoreRunCtxFree(formula);
}

}  // namespace

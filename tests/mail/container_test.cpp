// Message containers: local boxes made from the template, and one caller row per thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../../mapi/mail/src/records.h"
#include "mail_env.h"

using namespace mailtest;

namespace {

int RowsTaken(MailHandle session) {
    auto* s = static_cast<vlmail::MailSession*>(CoreHandleLock(session));
    int n = 0;
    for (const vlmail::MailCallerRow& row : s->rows)
        n += row.thread != 0 ? 1 : 0;
    CoreHandleUnlock(session);
    return n;
}

// Locks the container from a new thread: its result, database and collection.
struct LockResult {
    MailResult result = 0;
    CoreDb db = 0;
    CoreCollection collection = 0;
};
LockResult LockFromThread(MailHandle container) {
    LockResult out;
    std::thread t([&] {
        MailContainer* c = nullptr;
        out.result = MailContainerLock(container, &c);
        if (out.result == MAIL_OK) {
            out.db = MailContainerDatabase(c);
            out.collection = MailContainerCollection(c);
            MailContainerUnlock(c);
        }
    });
    t.join();
    return out;
}

}  // namespace

TEST(MailContainer, LocalBoxesAreMadeFromTheTemplate) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    MailHandle box = 0, exchange = 0, other = 0;
    ASSERT_EQ(MailContainerOpen(s.handle(), "mail.box", 0, &box), MAIL_OK);
    ASSERT_EQ(MailContainerOpen(s.handle(), "exchange.box", 0, &exchange), MAIL_OK);
    EXPECT_EQ(MailContainerOpen(s.handle(), "nothere.vdb", 0, &other),
              MAIL_CORE(CORE_ERR_NO_SUCH_DB, MAIL_CANNOT_OPEN_CONTAINER));
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(RowsTaken(s.handle()), 2);
    CoreDb db = 0;
    ASSERT_EQ(CoreDbOpen("exchange.box", &db), CORE_NOERROR);
    CoreDbInfoRecord info{};
    CoreDbInfo(db, &info);
    CoreDbClose(db);
    EXPECT_STREQ(info.title, "MAPI Outgoing Queue");
    EXPECT_EQ(MailContainerClose(exchange, 0), MAIL_OK);
    EXPECT_EQ(MailContainerClose(exchange, 0), MAIL_BAD_HANDLE);
    // A path the library would have to cut is refused.
    std::string longer(300, 'a');
    EXPECT_EQ(MailContainerOpen(s.handle(), longer.c_str(), 0, &other), MAIL_BAD_ARGUMENT);
}

TEST(MailContainer, EachThreadKeepsItsOwnRow) {
    MailEnv env;
    Session s;
    ASSERT_EQ(s.result(), MAIL_OK);
    MailHandle container = 0;
    ASSERT_EQ(MailContainerOpen(s.handle(), nullptr, 0, &container), MAIL_OK);
    MailContainer* c = nullptr;
    ASSERT_EQ(MailContainerLock(container, &c), MAIL_OK);
    const CoreDb opener_db = MailContainerDatabase(c);
    MailContainerUnlock(c);
    EXPECT_EQ(RowsTaken(s.handle()), 1);

    // A second thread that locks again and again, with the opener's locks in between.
    MailResult results[3] = {};
    CoreDb dbs[3] = {};
    CoreCollection collections[3] = {};
    std::atomic<int> turn{0};  // even: the second thread's lock, odd: the opener's
    std::thread second([&] {
        for (int i = 0; i < 3; ++i) {
            while (turn.load() != 2 * i)
                std::this_thread::yield();
            MailContainer* r = nullptr;
            results[i] = MailContainerLock(container, &r);
            if (results[i] == MAIL_OK) {
                dbs[i] = MailContainerDatabase(r);
                collections[i] = MailContainerCollection(r);
                MailContainerUnlock(r);
            }
            turn.store(2 * i + 1);
        }
    });
    for (int i = 0; i < 3; ++i) {
        while (turn.load() != 2 * i + 1)
            std::this_thread::yield();
        MailContainer* o = nullptr;
        EXPECT_EQ(MailContainerLock(container, &o), MAIL_OK);
        EXPECT_EQ(MailContainerDatabase(o), opener_db);
        MailContainerUnlock(o);
        turn.store(2 * i + 2);
    }
    second.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i], MAIL_OK);
        EXPECT_EQ(dbs[i], dbs[0]);
        EXPECT_NE(collections[i], 0);  // ($MAPI256)
    }
    EXPECT_NE(dbs[0], opener_db);
    ASSERT_EQ(MailContainerLock(container, &c), MAIL_OK);
    EXPECT_EQ(MailContainerDatabase(c), opener_db);
    MailContainerUnlock(c);
    EXPECT_EQ(RowsTaken(s.handle()), 2);

    // Up to 50 bound threads; the 51st is refused.
    for (int i = 2; i < 50; ++i)
        ASSERT_EQ(LockFromThread(container).result, MAIL_OK) << i;
    EXPECT_EQ(RowsTaken(s.handle()), 50);
    EXPECT_EQ(LockFromThread(container).result, MAIL_NO_CALLER_ROW);
    // The opener still works with its own row.
    ASSERT_EQ(MailContainerLock(container, &c), MAIL_OK);
    EXPECT_EQ(MailContainerDatabase(c), opener_db);
    MailContainerUnlock(c);

    // Opening from a new thread with every row taken gives 62 and keeps nothing.
    MailResult open_result = 0;
    MailHandle other = 0;
    std::thread([&] { open_result = MailContainerOpen(s.handle(), "mail.box", 0, &other); }).join();
    EXPECT_EQ(open_result, MAIL_NO_CALLER_ROW);
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(MailContainerClose(container, 0), MAIL_OK);
    EXPECT_EQ(RowsTaken(s.handle()), 0);
}

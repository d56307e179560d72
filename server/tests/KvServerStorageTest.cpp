// The database as it fails in use: held by another program longer than a trade may wait, and
// ending a server's connection. Nothing the database itself says reaches the caller.

#include "KvServerFixture.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
QString retCode(const KvAnswer &answer)
{
    return head(answer, QStringLiteral("ret_code"));
}
} // namespace

// Another program holds the write lock (SQLite) or the row of the serial counter (PostgreSQL):
// a submission is answered busy once its wait is over and stores nothing, a query is answered
// at once, and the submission goes through once the lock is let go.
TEST_F(ServerTest, ATradeThatCannotHaveItsLockInTimeIsAnsweredBusyAndQueriesDoNotWait)
{
    KvServerOptions options = serverOptions();
    options.lockWaitMs = 300;
    KvServer impatient(options);
    QString error;
    ASSERT_TRUE(impatient.open(database(), filesRoot(), &error)) << error;
    auto trade = [&](const QString &trCode, const Fields &fields, const QString &session) {
        KvAnswer answer;
        KvWire::decodeAnswer(impatient.handle(encodeTrade(trCode, fields, session)), answer, nullptr);
        return answer;
    };
    const QString maker = head(trade("900001", {{"user_no", "P001"}, {"password", "123456"}}, {}), "session");
    const Fields limits = {{"inbank_amt", "1.00"}, {"outbank_amt", "2.00"}};
    {
        QSqlDatabase other = openOwnConnection(QStringLiteral("other-program"));
        QSqlQuery hold(other);
        ASSERT_TRUE(onPostgres() ? hold.exec("BEGIN") && hold.exec("SELECT * FROM counters FOR UPDATE")
                                 : hold.exec("BEGIN IMMEDIATE"))
            << hold.lastError().text();

        const KvAnswer busy = trade("542009", limits, maker);
        EXPECT_EQ(retCode(busy), "9999");
        EXPECT_EQ(busy.errorText(), "系统繁忙，请稍后重试");
        EXPECT_EQ(busy.errorCause(), "等待其他操作超过0.3秒");
        const KvAnswer query = trade("542007", {}, maker);
        EXPECT_TRUE(query.ok()) << query.errorText();
        EXPECT_TRUE(hold.exec("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    EXPECT_TRUE(querySql("SELECT 1 FROM transactions").isEmpty());
    EXPECT_TRUE(trade("542009", limits, maker).ok());
}

// PostgreSQL ends the server's connection (a restart does the same to every connection): the
// trade in hand is answered with an incident number the log explains, the next one is served.
TEST_F(ServerTest, AConnectionTheDatabaseEndedIsOpenedAgainForTheNextTrade)
{
    if (!onPostgres())
        GTEST_SKIP() << "an SQLite connection cannot be ended from outside; PostgreSQL only (KV_TEST_PG)";
    const QString session = login("P001");
    execSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
            " WHERE datname = current_database() AND pid <> pg_backend_pid()");
    const ServerLog log;
    const KvAnswer lost = call("542007", {}, session);
    EXPECT_EQ(retCode(lost), "9999");
    EXPECT_EQ(lost.errorText(), "数据库暂不可用，请稍后重试");
    EXPECT_FALSE(lost.errorCause().contains("terminat", Qt::CaseInsensitive)) << lost.errorCause();
    EXPECT_TRUE(log.incident(lost.errorCause()).contains("database connection lost")) << log.lines().join('\n');

    const KvAnswer served = call("542007", {}, session);
    EXPECT_TRUE(served.ok()) << served.errorText();
}

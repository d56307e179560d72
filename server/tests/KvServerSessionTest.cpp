// Sessions kept in the database: shared by every server on it, ended by idleness, by age and by
// log-out, matched exactly, stored only as hashes.

#include "KvServerFixture.h"

namespace {
QString retCode(const KvAnswer &answer)
{
    return head(answer, QStringLiteral("ret_code"));
}
} // namespace

TEST_F(ServerTest, ASessionOutlivesARestartAndWorksOnEveryServerOfTheDatabase)
{
    const QString session = login("P001");
    server->close();
    QString error;
    ASSERT_TRUE(server->open(dir.filePath("kv.db"), {}, &error)) << error;
    EXPECT_TRUE(call("542007", {}, session).ok());

    // Another server process on the same database knows the session, and a log-out there
    // ends it here too.
    std::unique_ptr<KvServer> other = openAnotherServer();
    ASSERT_TRUE(other);
    auto callOther = [&](const QString &trCode) {
        KvAnswer answer;
        KvWire::decodeAnswer(other->handle(encodeTrade(trCode, {}, session)), answer, &error);
        return answer;
    };
    EXPECT_TRUE(callOther("542007").ok());
    ASSERT_TRUE(callOther("900007").ok());
    EXPECT_EQ(retCode(call("542007", {}, session)), "1001");
}

TEST_F(ServerTest, ASessionEndsWhenIdleForHalfAnHourAndTwelveHoursAfterItsLogIn)
{
    const QString idle = login("P001");
    advanceClock(29 * 60);
    ASSERT_TRUE(call("542007", {}, idle).ok());
    advanceClock(29 * 60);
    ASSERT_TRUE(call("542007", {}, idle).ok());   // the idle time counts from the last use
    advanceClock(31 * 60);
    EXPECT_EQ(retCode(call("542007", {}, idle)), "1001");
    EXPECT_EQ(retCode(call("542007", {}, idle)), "1001");

    // Used every twenty minutes, a session still ends twelve hours after its log-in.
    const QString busy = login("P002");
    qint64 used = 0;
    for (; used + 20 * 60 < 12 * 3600; used += 20 * 60) {
        ASSERT_TRUE(call("542007", {}, busy).ok()) << used;
        advanceClock(20 * 60);
    }
    advanceClock(12 * 3600 - used + 1);
    const KvAnswer ended = call("542007", {}, busy);
    EXPECT_EQ(retCode(ended), "1001");
    EXPECT_EQ(ended.errorText(), "会话无效，请重新登录");
    EXPECT_FALSE(login("P002").isEmpty());
}

TEST_F(ServerTest, ATokenCountsOnlyAsHandedOutAndALogOutEndsExactlyItsSession)
{
    const QString session = login("P001");
    const QString other = login("P001");
    const QStringList spellings = {QStringLiteral(" ") + session, session + QStringLiteral(" "),
                                   session + QStringLiteral("\n"), session.toUpper(), session.left(31),
                                   session + QStringLiteral("0")};
    for (const QString &spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(retCode(call("542007", {}, spelling)), "1001");
        EXPECT_EQ(retCode(call("900007", {}, spelling)), "1001");
    }
    EXPECT_TRUE(call("542007", {}, session).ok());

    ASSERT_TRUE(call("900007", {}, session).ok());
    EXPECT_EQ(retCode(call("542007", {}, session)), "1001");
    EXPECT_EQ(retCode(call("900007", {}, session)), "1001");
    EXPECT_TRUE(call("542007", {}, other).ok());
}

TEST_F(ServerTest, TheDatabaseHoldsNoTokenOnlyItsHash)
{
    const QString session = login("C101");
    const QList<QStringList> rows = querySql("SELECT * FROM sessions");
    ASSERT_EQ(rows.size(), 1);
    for (const QString &value : rows.first())
        EXPECT_FALSE(value.contains(session, Qt::CaseInsensitive)) << value;
}

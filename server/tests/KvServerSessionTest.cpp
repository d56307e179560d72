// Sessions kept in the database: shared by every server on it, ended by idleness, by age and by
// log-out, matched exactly, stored only as hashes, and the user read afresh for every trade.
// Failed log-ins counted per user number from one address and per address.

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
    restartServer();
    EXPECT_TRUE(call("542007", {}, session).ok());

    // Another server process on the same database knows the session, and a log-out there
    // ends it here too.
    std::unique_ptr<KvServer> other = openAnotherServer();
    ASSERT_TRUE(other);
    auto callOther = [&](const QString &trCode) {
        KvAnswer answer;
        KvWire::decodeAnswer(other->handle(encodeTrade(trCode, {}, session)), answer, nullptr);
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
    ASSERT_TRUE(call("542007", {}, idle).ok()); // the idle time counts from the last use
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
    const QStringList spellings = {QStringLiteral(" ") + session,
                                   session + QStringLiteral(" "),
                                   session + QStringLiteral("\n"),
                                   session.toUpper(),
                                   session.left(31),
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

namespace {
const char *const kTooMany = "登录失败次数过多，请稍后再试";
} // namespace

TEST_F(ServerTest, RepeatedFailedLogInsOfAUserNumberFromOneAddressAreRefusedForAGrowingWhile)
{
    auto logIn = [&](const char *user, const char *password) {
        return call("900001", {{"user_no", user}, {"password", password}});
    };
    // Failures counted by another server on the database count here too.
    std::unique_ptr<KvServer> other = openAnotherServer();
    ASSERT_TRUE(other);
    for (int i = 0; i < 5; ++i) {
        KvAnswer answer;
        if (i % 2) {
            QString error;
            KvWire::decodeAnswer(other->handle(encodeTrade("900001", {{"user_no", "P001"}, {"password", "x"}})), answer,
                                 &error);
        } else {
            answer = logIn("P001", "x");
        }
        EXPECT_EQ(answer.errorText(), "用户号或密码错误") << i;
    }
    const KvAnswer refused = logIn("P001", "123456");
    EXPECT_EQ(retCode(refused), "1002");
    EXPECT_EQ(refused.errorText(), kTooMany);
    EXPECT_EQ(refused.errorCause(), "30秒后可再试");
    EXPECT_TRUE(head(refused, "session").isEmpty());
    EXPECT_TRUE(logIn("P002", "123456").ok());

    // After the wait one more failure refuses for twice as long.
    advanceClock(31);
    EXPECT_EQ(logIn("P001", "y").errorText(), "用户号或密码错误");
    advanceClock(31);
    EXPECT_EQ(logIn("P001", "123456").errorText(), kTooMany);
    advanceClock(30);
    EXPECT_TRUE(logIn("P001", "123456").ok());
    // A successful log-in starts the count again.
    EXPECT_EQ(logIn("P001", "z").errorText(), "用户号或密码错误");
    EXPECT_TRUE(logIn("P001", "123456").ok());

    // An unknown user number is counted the same way, so a refusal says nothing about whether
    // it exists; and an old count is forgotten.
    for (int i = 0; i < 4; ++i)
        logIn("NOBODY", "x");
    advanceClock(16 * 60);
    EXPECT_EQ(logIn("NOBODY", "x").errorText(), "用户号或密码错误");
    for (int i = 0; i < 4; ++i)
        logIn("NOBODY", "x");
    EXPECT_EQ(logIn("NOBODY", "x").errorText(), kTooMany);
}

TEST_F(ServerTest, FailuresFromOneAddressLockOutThatAddressNeverTheUser)
{
    auto logInFrom = [&](const QString &address, const QString &user, const char *password) {
        KvAnswer answer;
        QString error;
        KvWire::decodeAnswer(
            server->handle(encodeTrade("900001", {{"user_no", user}, {"password", password}}), KvCaller{address}),
            answer, &error);
        return answer;
    };
    // Whoever guesses at a user's password from one address is refused there; the user logs
    // in from anywhere else, and others from there.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(logInFrom("192.0.2.7", "P001", "x").errorText(), "用户号或密码错误") << i;
    EXPECT_EQ(logInFrom("192.0.2.7", "P001", "123456").errorText(), kTooMany);
    EXPECT_TRUE(logInFrom("192.0.2.8", "P001", "123456").ok());
    EXPECT_TRUE(call("900001", {{"user_no", "P001"}, {"password", "123456"}}).ok());
    EXPECT_TRUE(logInFrom("192.0.2.7", "P002", "123456").ok());

    // Enough failures from one address, whatever the user numbers, refuse the address.
    advanceClock(16 * 60);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(logInFrom("192.0.2.7", QStringLiteral("U%1").arg(i), "x").errorText(), "用户号或密码错误") << i;
    EXPECT_EQ(logInFrom("192.0.2.7", "P001", "123456").errorText(), kTooMany);
    qint64 wait = 0;
    EXPECT_FALSE(server->loginAllowed("C101", "192.0.2.7", &wait));
    EXPECT_EQ(wait, 30);
    EXPECT_TRUE(server->loginAllowed("C101", "192.0.2.8"));
    EXPECT_TRUE(logInFrom("192.0.2.8", "P001", "123456").ok());
    EXPECT_TRUE(call("900001", {{"user_no", "P001"}, {"password", "123456"}}).ok());
}

// An administrator changes a user's roles in the database: the very next trade of a session
// opened before goes by the roles as they are now.
TEST_F(ServerTest, RolesAreReadForEveryTradeSoARevokedOneIsRefusedAtOnce)
{
    const QString maker = login("P001"), checker = login("P002");
    const KvAnswer tx = submitLimits(maker, "3.00", "4.00");
    auto mayOpen = [&](const QString &code) {
        const KvAnswer trades = call("900003", {}, checker);
        for (int row = 1; row <= trades.rows.RecordCount(); ++row) {
            if (trades.rows.GetFieldValue("tr_code", row) == code)
                return trades.rows.GetFieldValue("allowed", row) == QLatin1String("1");
        }
        return false;
    };
    ASSERT_TRUE(mayOpen("542109"));

    execSql("DELETE FROM user_roles WHERE user_no = 'P002' AND role = 'checker'");
    const KvAnswer refused = step(checker, tx, "check");
    EXPECT_EQ(head(refused, "ret_code"), "2001");
    EXPECT_EQ(refused.errorText(), "您没有复核权限");
    EXPECT_FALSE(mayOpen("542109"));

    execSql("INSERT INTO user_roles (user_no, role) VALUES ('P002', 'checker')");
    EXPECT_TRUE(step(checker, tx, "check").ok());
}

// The real kvserver program through what goes wrong in use: its database restarted under load,
// another program holding SQLite's write lock, passwords guessed from one address, answers lost
// and requests sent again, rights taken away, files on a shared machine.

#include "KvHttpTestSupport.h"
#include "KvServerFixture.h"

#include "KvFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <sys/stat.h>

namespace {

Fields payment(int cents)
{
    return {{"acno", "310100100001"},
            {"cur_code", "01"},
            {"amt", QString::number(cents / 100.0, 'f', 2)},
            {"opp_acno", "622200001111"},
            {"opp_acname", "上海某某科技有限公司"},
            {"opp_cur_code", "01"},
            {"opp_bank_name", "某某银行上海分行"},
            {"pay_type", "1"}};
}

// Clients that keep a few requests going at once, each sent a moment after the last one came
// back: payments under request numbers of their own, and limit queries. Every answer is kept
// with the time it came.
class Load
{
public:
    struct Result
    {
        QByteArray request; // as sent, to send again
        QString reqNo;      // a payment's; empty for a query
        HttpReply reply;
        qint64 at = 0; // ms on the load's clock
    };

    Load(const QUrl &url, const QString &session, int clients) : m_url(url), m_session(session), m_clients(clients)
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
        m_clock.start();
    }

    qint64 now() const { return m_clock.elapsed(); }

    // Runs the clients for `ms`, then lets the requests under way come back.
    void runFor(int ms)
    {
        m_until = now() + ms;
        for (int i = 0; i < m_clients; ++i)
            sendNext();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (now() >= m_until && m_underWay == 0)
                loop.quit();
        });
        poll.start(20);
        loop.exec();
    }

    QList<Result> results;

private:
    void sendNext()
    {
        if (now() >= m_until)
            return;
        Result result;
        if (++m_sent % 2) {
            result.reqNo = QStringLiteral("LOAD-%1").arg(m_sent);
            result.request = encodeTrade("300002", payment(10000 + m_sent), m_session, {}, result.reqNo);
        } else {
            result.request = encodeTrade("542007", {}, m_session);
        }
        QNetworkRequest request(m_url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
        QNetworkReply *reply = m_network.post(request, result.request);
        ++m_underWay;
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, result]() mutable {
            result.reply.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.reply.body = reply->readAll();
            result.reply.error = reply->errorString();
            result.at = now();
            results << result;
            reply->deleteLater();
            --m_underWay;
            QTimer::singleShot(25, &m_context, [this] { sendNext(); });
        });
    }

    QObject m_context; // the clients' timers go with it
    QUrl m_url;
    QString m_session;
    int m_clients;
    QNetworkAccessManager m_network;
    QElapsedTimer m_clock;
    qint64 m_until = 0;
    int m_sent = 0;
    int m_underWay = 0;
};

bool runControl(const QString &control, const char *what)
{
    return QProcess::execute(QStringLiteral("bash"), {control, QString::fromLatin1(what)}) == 0;
}

int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class ProgramTest : public ServerTest
{
protected:
    // kvserver on the test's database; false (and a test failure) when it does not start.
    bool startProgram(const QStringList &options = {})
    {
        url = process.start(database(), QStringLiteral("unused"), filesRoot(), options);
        network.setProxy(QNetworkProxy::NoProxy);
        return url.isValid();
    }
    KvAnswer trade(const QString &trCode, const Fields &fields, const QString &session = {}, const QString &reqNo = {},
                   const QByteArray &formData = {})
    {
        return decoded(post(network, url, encodeTrade(trCode, fields, session, formData, reqNo)));
    }
    QString logIn(const QString &userNo)
    {
        const KvAnswer answer = trade("900001", {{"user_no", userNo}, {"password", "123456"}});
        EXPECT_TRUE(answer.ok()) << userNo << " " << answer.errorText();
        return head(answer, "session");
    }
    Fields serialOf(const KvAnswer &answer)
    {
        return {{"serial_no", head(answer, "serial_no")}, {"tr_acdt", head(answer, "tr_acdt")}};
    }

    KvServerProcess process;
    QUrl url;
    QNetworkAccessManager network;
};

} // namespace

// PostgreSQL is stopped (every connection ended) and started again while clients keep sending
// payments and queries. Meanwhile they are answered "9999" with an incident number, never with
// the database's own words; once it is back every trade is served again within seconds, with
// no restart of the program; and nothing is lost: each payment sent again under its request
// number is stored exactly once.
TEST_F(ProgramTest, AfterPostgresRestartsUnderLoadTradesAreServedAgainAndNothingIsLost)
{
    const QString control = qEnvironmentVariable("KV_TEST_PG_CONTROL");
    if (!onPostgres() || control.isEmpty())
        GTEST_SKIP() << "needs a PostgreSQL cluster the test may restart (with-postgres.sh sets KV_TEST_PG_CONTROL)";
    ASSERT_TRUE(startProgram());
    const QString maker = logIn("C101");
    Load load(url, maker, 4);
    load.runFor(1000);

    ASSERT_TRUE(runControl(control, "stop"));
    load.runFor(1500);
    ASSERT_TRUE(runControl(control, "start"));
    const qint64 back = load.now();
    // Served again: from some moment on every answer succeeds, for two seconds on end.
    qint64 lastFailure = back;
    while (load.now() - lastFailure < 2000 && load.now() - back < 30000) {
        load.runFor(250);
        for (const Load::Result &result : load.results) {
            if (result.at > back && !decoded(result.reply).ok())
                lastFailure = qMax(lastFailure, result.at);
        }
    }
    EXPECT_LE(lastFailure - back, 10000) << "trades were still refused " << lastFailure - back
                                         << " ms after the restart";

    static const QRegularExpression incident(QStringLiteral("^事件号[0-9]{14}-[0-9a-f]{8}$"));
    QStringList incidents;
    QSet<QString> payments;
    for (const Load::Result &result : std::as_const(load.results)) {
        ASSERT_EQ(result.reply.status, 200) << result.reply.error;
        KvAnswer answer = decoded(result.reply);
        if (!answer.ok()) {
            EXPECT_EQ(head(answer, "ret_code"), "9999");
            EXPECT_TRUE(QStringList({"数据库暂不可用，请稍后重试", "服务器数据处理失败"}).contains(answer.errorText()))
                << answer.errorText();
            EXPECT_TRUE(incident.match(answer.errorCause()).hasMatch()) << answer.errorCause();
            incidents << answer.errorCause().mid(3);
        }
        if (result.reqNo.isEmpty())
            continue;
        payments << result.reqNo;
        // The client that lost its answer sends the same request again.
        for (int tries = 0; !answer.ok() && tries < 3; ++tries)
            answer = decoded(post(network, url, result.request));
        ASSERT_TRUE(answer.ok()) << result.reqNo << " " << answer.errorText();
        const QList<QStringList> stored = querySql(
            QStringLiteral("SELECT serial_no FROM transactions WHERE req_no = '%1'").arg(result.reqNo));
        ASSERT_EQ(stored.size(), 1) << result.reqNo;
        EXPECT_EQ(stored.first().first(), head(answer, "serial_no"));
    }
    ASSERT_FALSE(incidents.isEmpty()) << "the restart went unnoticed";
    EXPECT_EQ(querySql("SELECT COUNT(*) FROM transactions WHERE req_no LIKE 'LOAD-%'").first().first().toInt(),
              payments.size());
    const QString log = process.errorOutput(QStringLiteral("incident ") + incidents.first());
    EXPECT_TRUE(
        log.contains(QStringLiteral("incident ") + incidents.first() + QStringLiteral(": database connection lost")))
        << log.right(2000);
    EXPECT_FALSE(logIn("C102").isEmpty());
    EXPECT_TRUE(process.running());
}

// Another program holds SQLite's write lock as long as it likes: queries are answered at once
// all the while, and a payment is answered busy once the wait the program was given is over,
// having stored nothing; once the lock is let go it goes through.
TEST_F(ProgramTest, UnderAnotherProgramsWriteLockQueriesAreServedAndWritersAnsweredBusy)
{
    if (onPostgres())
        GTEST_SKIP() << "SQLite only: PostgreSQL has no lock of the whole database (its lock waits: in process)";
    ASSERT_TRUE(startProgram({QStringLiteral("--lock-wait"), QStringLiteral("1")}));
    const QString maker = logIn("C101");
    {
        QSqlDatabase other = openOwnConnection(QStringLiteral("other-program"));
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE")) << hold.lastError().text();
        for (int i = 0; i < 3; ++i) {
            const KvAnswer query = trade("542007", {}, maker);
            EXPECT_TRUE(query.ok()) << query.errorText();
        }
        const KvAnswer busy = trade("300002", payment(12345), maker, QStringLiteral("BUSY-1"));
        EXPECT_EQ(head(busy, "ret_code"), "9999");
        EXPECT_EQ(busy.errorText(), "系统繁忙，请稍后重试");
        EXPECT_EQ(busy.errorCause(), "等待其他操作超过1秒");
        EXPECT_TRUE(hold.exec("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    EXPECT_TRUE(querySql("SELECT 1 FROM transactions").isEmpty());
    EXPECT_TRUE(trade("300002", payment(12345), maker, QStringLiteral("BUSY-1")).ok());
}

// Five bad passwords for a user sent from one address: the user is refused there, and logs in
// from another.
TEST_F(ProgramTest, PasswordsGuessedFromOneAddressLeaveTheUserAbleToLogInFromAnother)
{
    ASSERT_TRUE(startProgram());
    const QHostAddress attacker(QStringLiteral("127.0.0.1")), user(QStringLiteral("127.0.0.2"));
    auto logInFrom = [&](const QHostAddress &from, const char *password) {
        const HttpReply reply = postFrom(from, url,
                                         encodeTrade("900001", {{"user_no", "C103"}, {"password", password}}));
        EXPECT_EQ(reply.status, 200) << reply.error;
        return decoded(reply);
    };
    if (const HttpReply probe = postFrom(user, url, {}); probe.status == 0)
        GTEST_SKIP() << "no connection from a second loopback address: " << probe.error;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(logInFrom(attacker, "guess").errorText(), "用户号或密码错误") << i;
    EXPECT_EQ(logInFrom(attacker, "123456").errorText(), "登录失败次数过多，请稍后再试");
    const KvAnswer fromElsewhere = logInFrom(user, "123456");
    EXPECT_TRUE(fromElsewhere.ok()) << fromElsewhere.errorText();
}

// An approval whose answer was lost is sent again as it was: it is answered as it was, though
// the payment is approved now. A checker whose role is taken away is refused at its next trade.
TEST_F(ProgramTest, ARetriedApprovalGetsItsAnswerAndARevokedRoleIsRefusedAtTheNextTrade)
{
    ASSERT_TRUE(startProgram());
    const QString maker = logIn("C101"), checker = logIn("C102"), approver = logIn("C103");
    const KvAnswer first = trade("300002", payment(20000), maker);
    const KvAnswer second = trade("300002", payment(30000), maker);
    ASSERT_TRUE(first.ok() && second.ok()) << first.errorText() << second.errorText();
    ASSERT_TRUE(
        trade("900010", serialOf(first) << qMakePair(QStringLiteral("step"), QStringLiteral("check")), checker).ok());

    const Fields approve = serialOf(first) << qMakePair(QStringLiteral("step"), QStringLiteral("approve"));
    const KvAnswer approved = trade("900010", approve, approver, QStringLiteral("APPROVE-1"));
    ASSERT_TRUE(approved.ok()) << approved.errorText();
    const KvAnswer retried = trade("900010", approve, approver, QStringLiteral("APPROVE-1"));
    ASSERT_TRUE(retried.ok()) << retried.errorText();
    for (const char *field : {"jnl_stat", "serial_no", "tr_acdt"})
        EXPECT_EQ(head(retried, field), head(approved, field)) << field;
    EXPECT_EQ(head(trade("900010", approve, approver), "ret_code"), "2003"); // a new request is a new step

    execSql("DELETE FROM user_roles WHERE user_no = 'C102' AND role = 'checker'");
    const KvAnswer refused = trade(
        "900010", serialOf(second) << qMakePair(QStringLiteral("step"), QStringLiteral("check")), checker);
    EXPECT_EQ(head(refused, "ret_code"), "2001");
    EXPECT_EQ(refused.errorText(), "您没有复核权限");
}

// What the program writes on a shared machine is its own: the folder and files of a new
// transaction, whatever the umask it was started with.
TEST_F(ProgramTest, FilesTheProgramWritesAreNotReadableByOthers)
{
    const mode_t umask = ::umask(0);
    const bool started = startProgram();
    ::umask(umask);
    ASSERT_TRUE(started);
    const KvAnswer stored = trade("300002", payment(40000), logIn("C101"), QStringLiteral("FILES-1"));
    ASSERT_TRUE(stored.ok()) << stored.errorText();
    const QString folder = filesRoot() + "/10000001/" + head(stored, "tr_acdt") + "-" + head(stored, "serial_no");
    for (const QString &path :
         QStringList{filesRoot(), filesRoot() + "/10000001", folder, folder + "/FILES-1.xml.gz"}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(modeOf(path), QFileInfo(path).isDir() ? 0700 : 0600);
    }
}

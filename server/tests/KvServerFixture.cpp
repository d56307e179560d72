/*
 * Helpers and a gtest fixture that drive a KvServer in the same process, always through the wire
 * encoding. makeTrade builds a KvRequest, KvWire::encodeRequest turns it into bytes,
 * server->handle answers, and KvWire::decodeAnswer turns the reply back into a KvAnswer. Each test
 * gets its own database: an SQLite file in a temporary folder, or a PostgreSQL database created in
 * SetUp and dropped in TearDown. The test's own SQL runs through named connections that are opened
 * per statement and removed afterwards. ServerLog collects log messages through a process-wide
 * message handler guarded by a mutex.
 */
#include "KvServerFixture.h"

#include "KvFiles.h"
#include "KvRuleContract.h"
#include "KvScreenContract.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDateTime>
#include <QUrl>

KvRequest makeTrade(const QString &trCode, const Fields &body, const QString &session, const QByteArray &formData,
                    const QString &reqNo)
{
    KvRequest request;
    request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), trCode);
    // An empty reqNo gets a fresh number from KvFiles::newRequestNumber, so two calls never clash
    // unless the caller passes the same reqNo.
    request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("req_no"),
                                    reqNo.isEmpty() ? KvFiles::newRequestNumber() : reqNo);
    if (!session.isEmpty())
        request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("session"), session);
    for (const auto &field : body)
        request.doc.AppendChildNode(KvSection::Body, field.first, field.second);
    // A default QByteArray is null, so the screen data is built from the request. kNoScreenData is
    // empty but not null, so it is sent as an empty screen data file.
    request.formData = formData.isNull() ? screenDataFor(request) : formData;
    return request;
}

QByteArray screenDataFor(const KvRequest &request)
{
    const QString trCode = request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code"));
    const KvScreenContract *contract = KvScreenCheck::contractFor(trCode);
    if (!contract)
        return {};
    // tr_code goes in first, so a body field of that name cannot replace it. For repeated body
    // fields the first value wins.
    QHash<QString, QString> shown = {{QStringLiteral("tr_code"), trCode}};
    for (const auto &field : request.doc.ChildNodes(KvSection::Body)) {
        if (!shown.contains(field.first))
            shown.insert(field.first, field.second);
    }
    QList<KvRuleDataRow> lines;
    KvRuleDataFault fault;
    // Lines are read from request.fileData only for a contract with a RuleGrid. The field and
    // record counts come from the shown fields, and a missing one becomes 0 through toInt. The
    // fault is not looked at.
    if (contract->RuleGrid)
        KvRuleData::read(request.fileData, shown.value(KvRuleContract::FieldNum).toInt(),
                         shown.value(KvRuleContract::RecordNum).toInt(), lines, fault);
    return KvFiles::gzip(KvScreenCheck::screenFor(*contract, shown, lines));
}

QByteArray encodeTrade(const QString &trCode, const Fields &body, const QString &session, const QByteArray &formData,
                       const QString &reqNo)
{
    return KvWire::encodeRequest(makeTrade(trCode, body, session, formData, reqNo));
}

QString head(const KvAnswer &answer, const QString &name)
{
    return answer.doc.GetChildNodeText(KvSection::Head, name);
}

QString body(const KvAnswer &answer, const QString &name)
{
    return answer.doc.GetChildNodeText(KvSection::Body, name);
}

QString testPostgresUrl()
{
    return qEnvironmentVariable("KV_TEST_PG");
}

namespace {

// Together with the process id it gives each test its own PostgreSQL database name, such as
// kvtest_4242_0 and then kvtest_4242_1.
std::atomic<int> databaseCounter{0};

// A connection of the test's own to `url` (PostgreSQL) or to the SQLite file `path`.
QSqlDatabase adminConnection(const QString &name, const QString &url, const QString &path)
{
    if (url.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        return db;
    }
    const QUrl parsed(url);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    // The host falls back to localhost and the port is set only when the URL has one. The database
    // name is the path without its slash: "/kvtest_1_0" gives "kvtest_1_0".
    db.setHostName(parsed.host().isEmpty() ? QStringLiteral("localhost") : parsed.host());
    if (parsed.port() > 0)
        db.setPort(parsed.port());
    db.setDatabaseName(parsed.path().mid(1));
    db.setUserName(parsed.userName());
    db.setPassword(parsed.password());
    return db;
}

// `url` with another database name.
QString withDatabase(const QString &url, const QString &name)
{
    QUrl changed(url);
    changed.setPath(QLatin1Char('/') + name);
    return changed.toString();
}

// Runs `statement` on the server's maintenance database (CREATE and DROP DATABASE).
bool runOnPostgresServer(const QString &statement, QString &error)
{
    const QString name = QStringLiteral("test-pg-maintenance");
    bool ok = false;
    {
        QSqlDatabase db = adminConnection(name, testPostgresUrl(), {});
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok)
                error = query.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

namespace {
// logLines is null while no ServerLog lives, and keepLogLine then keeps nothing. All three values
// are shared between ServerLog and the handler.
QMutex logGuard;
QStringList *logLines = nullptr;
QtMessageHandler previousHandler = nullptr;

void keepLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locked(&logGuard);
        if (logLines)
            logLines->append(message);
    }
    // The message is passed on outside the lock, so it still reaches the usual output.
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

ServerLog::ServerLog()
{
    QMutexLocker locked(&logGuard);
    logLines = new QStringList;
    // The earlier handler is kept so the destructor can put it back and keepLogLine can forward to
    // it.
    previousHandler = qInstallMessageHandler(keepLogLine);
}

ServerLog::~ServerLog()
{
    // The handler is restored first, and then the list is deleted under the lock, so keepLogLine
    // sees either the list or null.
    qInstallMessageHandler(previousHandler);
    QMutexLocker locked(&logGuard);
    delete logLines;
    logLines = nullptr;
}

QStringList ServerLog::lines() const
{
    QMutexLocker locked(&logGuard);
    // Returns a copy, so callers can read it while the server keeps logging.
    return *logLines;
}

QString ServerLog::incident(const QString &cause) const
{
    // The cause must be exactly 事件号 followed by 14 digits, a dash and 8 lowercase hex digits. For
    // 事件号12345678901234-0a1b2c3d, the first line containing "incident 12345678901234-0a1b2c3d:" is
    // returned.
    static const QRegularExpression number(QStringLiteral("^事件号([0-9]{14}-[0-9a-f]{8})$"));
    const QRegularExpressionMatch match = number.match(cause);
    if (!match.hasMatch())
        return {};
    for (const QString &line : lines()) {
        if (line.contains(QStringLiteral("incident %1:").arg(match.captured(1))))
            return line;
    }
    return {};
}

void ServerTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // The clock is shared through a shared_ptr, so every server opened with serverOptions sees the
    // same time and advanceClock moves them all.
    clock = std::make_shared<std::atomic<qint64>>(QDateTime::currentSecsSinceEpoch());
    if (!testPostgresUrl().isEmpty()) {
        const QString name =
            QStringLiteral("kvtest_%1_%2").arg(QCoreApplication::applicationPid()).arg(databaseCounter++);
        QString error;
        // The database must exist before the server opens it; a failure stops the test here.
        ASSERT_TRUE(runOnPostgresServer(QStringLiteral("CREATE DATABASE ") + name, error)) << error;
        m_postgresDb = name;
    }
    server = openAnotherServer();
    ASSERT_TRUE(server);
    // The tests of the flow take the limits as its example and often need several changes
    // under way at once; the test of the one-pending rule switches it back on.
    allowSeveralPendingLimitChanges();
}

void ServerTest::TearDown()
{
    // The server is closed before DROP so that its connections are gone. WITH (FORCE) still drops
    // a database that other connections hold.
    server.reset();
    if (onPostgres()) {
        QString error;
        EXPECT_TRUE(runOnPostgresServer(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_postgresDb), error))
            << error;
    }
}

QString ServerTest::database() const
{
    // On SQLite the database is kv.db in the temporary folder, and filesRoot is kv.db.files beside
    // it.
    return onPostgres() ? withDatabase(testPostgresUrl(), m_postgresDb) : dir.filePath(QStringLiteral("kv.db"));
}

void ServerTest::restartServer()
{
    // The same object is reopened, so its options and clock stay as they were.
    server->close();
    QString error;
    ASSERT_TRUE(server->open(database(), filesRoot(), &error)) << error;
}

KvServerOptions ServerTest::serverOptions()
{
    KvServerOptions options;
    options.passwordIterations = 1000;
    // The lambda holds its own copy of the shared_ptr, so the clock outlives the fixture member if
    // needed.
    options.clock = [clock = clock] { return clock->load(); };
    // The tests make the payments they look at.
    options.demoPayments = false;
    return options;
}

std::unique_ptr<KvServer> ServerTest::openAnotherServer()
{
    auto opened = std::make_unique<KvServer>(serverOptions());
    QString error;
    // On failure it returns nullptr, and SetUp's ASSERT_TRUE(server) then ends the test.
    if (!opened->open(database(), filesRoot(), &error)) {
        ADD_FAILURE() << "cannot open the server: " << error;
        return nullptr;
    }
    return opened;
}

KvAnswer ServerTest::call(const QString &trCode, const Fields &fields, const QString &session,
                          const QByteArray &formData, const QString &reqNo)
{
    return send(makeTrade(trCode, fields, session, formData, reqNo));
}

KvAnswer ServerTest::send(const KvRequest &request)
{
    KvAnswer answer;
    QString error;
    // A decode failure is only a nonfatal expectation; whatever was decoded is returned.
    EXPECT_TRUE(KvWire::decodeAnswer(server->handle(KvWire::encodeRequest(request)), answer, &error)) << error;
    return answer;
}

QString ServerTest::login(const QString &userNo)
{
    // Every user here logs in with 123456. The session is empty when the login fails.
    const KvAnswer answer = call(QStringLiteral("900001"), {{"user_no", userNo}, {"password", "123456"}});
    EXPECT_TRUE(answer.ok()) << userNo << ": " << answer.errorText();
    return head(answer, QStringLiteral("session"));
}

KvAnswer ServerTest::step(const QString &session, const KvAnswer &submitted, const QString &stepName)
{
    // The transaction is named by the serial_no and tr_acdt from the answer to its submission.
    return call(QStringLiteral("900010"),
                {{"serial_no", head(submitted, "serial_no")},
                 {"tr_acdt", head(submitted, "tr_acdt")},
                 {"step", stepName},
                 {"message", QStringLiteral("测试意见")}},
                session);
}

KvAnswer ServerTest::submitLimits(const QString &session, const QString &inbank, const QString &outbank,
                                  const Fields &earlier, const QByteArray &formData)
{
    Fields fields = earlier;
    // The earlier fields come first, and the two limits are appended after them.
    fields << qMakePair(QStringLiteral("inbank_amt"), inbank) << qMakePair(QStringLiteral("outbank_amt"), outbank);
    return call(QStringLiteral("542009"), fields, session, formData);
}

void ServerTest::allowSeveralPendingLimitChanges()
{
    execSql("INSERT INTO sys_config (name, value) VALUES ('limit_one_pending', '0')");
}

void ServerTest::keepOnePendingLimitChange()
{
    // Removing the row restores the server's default of one pending change.
    execSql("DELETE FROM sys_config WHERE name = 'limit_one_pending'");
}

KvAnswer ServerTest::submitWithFiles(const QString &session, const QString &reqNo, const QString &fileName,
                                     const QByteArray &fileData, const QByteArray &formData, const Fields &limits)
{
    KvRequest request;
    // The request is encoded and decoded, so it matches what the wire carries. The data file is
    // set afterwards, so the screen data built when formData is null never sees it.
    EXPECT_TRUE(KvWire::decodeRequest(encodeTrade(QStringLiteral("542009"), limits, session, formData, reqNo), request,
                                      nullptr));
    request.fileName = fileName;
    request.fileData = fileData;
    KvAnswer answer;
    EXPECT_TRUE(KvWire::decodeAnswer(server->handle(KvWire::encodeRequest(request)), answer, nullptr));
    return answer;
}

void ServerTest::blockWrites(const QString &table, const QString &event, const QString &message)
{
    // The names follow table and event: ("flow_log", "INSERT") gives block_flow_log_INSERT.
    // unblockWrites needs the same arguments.
    const QString name = QStringLiteral("block_%1_%2").arg(table, event);
    if (onPostgres()) {
        // PostgreSQL needs a trigger function. The doubled quotes put the message inside the
        // single-quoted function body.
        execSql(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS"
                               " 'BEGIN RAISE EXCEPTION ''%2''; END'")
                    .arg(name, message));
        execSql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                    .arg(name, event, table));
    } else {
        execSql(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                    .arg(name, event, table, message));
    }
}

void ServerTest::unblockWrites(const QString &table, const QString &event)
{
    const QString name = QStringLiteral("block_%1_%2").arg(table, event);
    if (onPostgres()) {
        // The trigger is dropped before the function it calls.
        execSql(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
        execSql(QStringLiteral("DROP FUNCTION %1()").arg(name));
    } else {
        execSql(QStringLiteral("DROP TRIGGER %1").arg(name));
    }
}

void ServerTest::execSql(const QString &statement)
{
    querySql(statement);
}

QSqlDatabase ServerTest::openOwnConnection(const QString &name)
{
    // The path is given even on PostgreSQL, where adminConnection ignores it because the URL is
    // not empty.
    QSqlDatabase db = adminConnection(name, onPostgres() ? database() : QString(),
                                      dir.filePath(QStringLiteral("kv.db")));
    EXPECT_TRUE(db.open()) << db.lastError().text();
    return db;
}

QList<QStringList> ServerTest::querySql(const QString &statement)
{
    QList<QStringList> rows;
    const QString name = QStringLiteral("test-admin");
    {
        QSqlDatabase db = openOwnConnection(name);
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text() << " in " << statement;
        // Rows are collected only for a SELECT, each value converted to text. A failed statement
        // leaves the list empty.
        while (query.isSelect() && query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            rows << row;
        }
    }
    // This is outside the scope, after the connection and query are destroyed, as Qt requires.
    QSqlDatabase::removeDatabase(name);
    return rows;
}

int main(int argc, char **argv)
{
    // Gives the Qt code under test an application object for the whole run, before any test
    // starts.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

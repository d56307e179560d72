#pragma once

#include "KvServer.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using Fields = QList<QPair<QString, QString>>;

inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

// Builds a request the way the client does. A trade submitted from a screen carries the
// screen's data file: `formData` when given, else one showing the body (screenDataFor).
KvRequest makeTrade(const QString &trCode, const Fields &body, const QString &session = {},
                    const QByteArray &formData = {}, const QString &reqNo = {});
// As `formData`: a request without any screen data file.
inline const QByteArray kNoScreenData = QByteArray("");
// The screen data file (gzipped) that the screen of the request's trade sends with it: the
// controls its contract names, showing the body's fields and, for a rule batch, the lines of
// its data file. Null for a trade not submitted from a screen.
QByteArray screenDataFor(const KvRequest &request);
QByteArray encodeTrade(const QString &trCode, const Fields &body, const QString &session = {},
                       const QByteArray &formData = {}, const QString &reqNo = {});
QString head(const KvAnswer &answer, const QString &name);
QString body(const KvAnswer &answer, const QString &name);

// What the server logs (qWarning and the like) while this lives.
class ServerLog
{
public:
    ServerLog();
    ~ServerLog();
    ServerLog(const ServerLog &) = delete;
    ServerLog &operator=(const ServerLog &) = delete;
    QStringList lines() const;
    // The line that logs the incident an answer's cause names ("事件号…"); empty when the cause
    // names none or no line tells of it.
    QString incident(const QString &cause) const;
};

// The PostgreSQL server the suite runs against, "postgresql://user@host:port/name" from the
// environment variable KV_TEST_PG; empty for SQLite. Each test then gets a database of its own
// on it, created for the test and dropped after it.
QString testPostgresUrl();

// A server on a fresh database: an SQLite file in a temporary folder, or a new database on the
// PostgreSQL server that KV_TEST_PG names. Password hashing uses few rounds here: the rounds are
// stored per user, so this changes nothing but the time spent.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    bool onPostgres() const { return !m_postgresDb.isEmpty(); }
    // What kvserver's --db takes for the test's database.
    QString database() const;
    // Closes the server and opens it again on the same database, as a restart would.
    void restartServer();

    // The options of every server the test opens on its database: few password rounds, and
    // the test's own clock, which starts at the real time and moves only when told.
    KvServerOptions serverOptions();
    void advanceClock(qint64 secs) { *clock += secs; }
    // A further server on the test's database, as another process would run it.
    std::unique_ptr<KvServer> openAnotherServer();

    // One trade through the encoded form, as a transport would carry it.
    KvAnswer call(const QString &trCode, const Fields &fields = {}, const QString &session = {},
                  const QByteArray &formData = {}, const QString &reqNo = {});
    // Any request, through the encoded form.
    KvAnswer send(const KvRequest &request);
    QString login(const QString &userNo);
    KvAnswer step(const QString &session, const KvAnswer &submitted, const QString &stepName);
    KvAnswer submitLimits(const QString &session, const QString &inbank, const QString &outbank,
                          const Fields &earlier = {}, const QByteArray &formData = {});
    // Lets several limit changes wait for check and approval at once (a configuration value),
    // as SetUp does for the tests of the flow, which need more than one under way; the
    // server's own default is one at a time (keepOnePendingLimitChange).
    void allowSeveralPendingLimitChanges();
    void keepOnePendingLimitChange();
    // A submission carrying a data file and a screen data file, under request number `reqNo`.
    KvAnswer submitWithFiles(const QString &session, const QString &reqNo, const QString &fileName,
                             const QByteArray &fileData, const QByteArray &formData,
                             const Fields &limits = {{"inbank_amt", "1.00"}, {"outbank_amt", "1.00"}});
    // The server's files folder.
    QString filesRoot() const { return dir.filePath(QStringLiteral("kv.db.files")); }
    // Makes every write of `event` ("INSERT" or "UPDATE") to `table` fail with `message`, as a
    // full disk or a lost connection would, until unblockWrites.
    void blockWrites(const QString &table, const QString &event, const QString &message);
    void unblockWrites(const QString &table, const QString &event);
    // A connection of the test's own to its database under `name`, opened, as another program
    // would hold one; QSqlDatabase::removeDatabase(name) lets it go.
    QSqlDatabase openOwnConnection(const QString &name);
    // Runs one statement on the test's database through a connection of the test's own, as an
    // administrator or another program would.
    void execSql(const QString &statement);
    // The rows a query finds, each value as text.
    QList<QStringList> querySql(const QString &statement);

    QTemporaryDir dir;
    std::shared_ptr<std::atomic<qint64>> clock;
    std::unique_ptr<KvServer> server;

private:
    QString m_postgresDb; // the test's own database on the PostgreSQL server
};

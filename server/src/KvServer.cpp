#include "KvServer.h"

#include "storage/KvDemoSeed.h"
#include "storage/KvLoginThrottle.h"
#include "storage/KvRates.h"
#include "storage/KvSchema.h"
#include "trades/KvDemoPayments.h"
#include "KvTradeContext.h"
#include "flow/KvFlow.h"
#include "trades/KvTrades.h"
#include "wire/KvFailure.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtDebug>

#include <exception>
#include <functional>

// The shared part is what a later pool of connections, one per thread, would share; the
// connection is what each of them would hold for itself.
struct KvServer::Private
{
    KvSharedState shared;
    KvDb db;
    QString connectionName;

    qint64 now() const
    {
        return shared.options.clock ? shared.options.clock() : QDateTime::currentSecsSinceEpoch();
    }
};

namespace {

QAtomicInt connectionCounter;

// Longer than any submission takes between writing its files and committing.
constexpr qint64 PendingFilesStaleSecs = 10 * 60;

// "postgresql://user[:password]@host[:port]/name" (also "postgres://"); anything else is an
// SQLite file path.
bool isPostgresUrl(const QString &database)
{
    return database.startsWith(QLatin1String("postgresql://")) || database.startsWith(QLatin1String("postgres://"));
}

bool openConnection(QSqlDatabase &db, const QString &database, QString *error)
{
    if (isPostgresUrl(database)) {
        const QUrl url(database);
        const QString name = url.path().mid(1);
        if (!url.isValid() || name.isEmpty()) {
            if (error)
                *error = QStringLiteral("not a PostgreSQL connection: %1").arg(url.toDisplayString(QUrl::RemovePassword));
            return false;
        }
        db.setHostName(url.host().isEmpty() ? QStringLiteral("localhost") : url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setDatabaseName(name);
        db.setUserName(url.userName());
        db.setPassword(url.password());
    } else {
        const QFileInfo file(database);
        if (!QDir().mkpath(file.absolutePath())) {
            if (error)
                *error = QStringLiteral("cannot create the folder of %1").arg(database);
            return false;
        }
        db.setDatabaseName(file.absoluteFilePath());
        // Connections of other processes on the same file are waited for this long (the ones of
        // this process take turns without waiting in SQLite, see KvDb).
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // Referential checks are off by default in SQLite; the schema relies on them.
        KvDb(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        KvDb(db).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    return true;
}

// A lock of the whole database server, held by one session at a time (a PostgreSQL advisory
// lock; the number is ours).
bool lockSchema(KvDb &db, bool take, QString *error)
{
    try {
        db.exec(take ? QStringLiteral("SELECT pg_advisory_lock(864201)") : QStringLiteral("SELECT pg_advisory_unlock(864201)"));
        return true;
    } catch (const KvTradeError &e) {
        if (error)
            *error = e.cause;
        return false;
    }
}

QString newConnectionName()
{
    return QStringLiteral("kvserver-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
}

// Opens the connection `name` to `database` and brings its schema up to date; then `more`
// runs under the same turn (seeding an empty database). Servers starting together on one
// PostgreSQL database take turns at this; the others then find it done. On failure the
// connection is removed again.
bool openUpToDate(const QString &name, const QString &database, QString *error,
                  const std::function<bool(KvDb &, QString *)> &more)
{
    const bool postgres = isPostgresUrl(database);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (!db.isValid()) {
            if (error)
                *error = QStringLiteral("Qt SQL driver %1 is not available").arg(db.driverName());
        } else {
            try {
                ok = openConnection(db, database, error);
            } catch (const KvTradeError &e) {
                if (error)
                    *error = e.cause;
            }
            if (ok) {
                KvDb kvdb(db);
                if (postgres)
                    ok = lockSchema(kvdb, true, error);
                ok = ok && kvMigrate(kvdb, error) && (!more || more(kvdb, error));
                if (postgres)
                    lockSchema(kvdb, false, nullptr);
            }
            if (!ok)
                db.close();
        }
    }
    if (!ok)
        QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

bool KvServer::importRates(const QString &database, const QByteArray &file, QStringList *loaded, QString *error)
{
    const QString name = newConnectionName();
    if (!openUpToDate(name, database, error, {}))
        return false;
    bool ok = false;
    {
        KvDb db(QSqlDatabase::database(name, false));
        try {
            if (!db.exists(QStringLiteral("SELECT 1 FROM dict_items WHERE dict_no = '12'")))
                kvFail(KvRet::Invalid, QStringLiteral("数据库中没有币种，请先启动kvserver建立数据"));
            const QList<KvRateLoaded> rates = KvRates::import(db, file);
            if (loaded) {
                loaded->clear();
                for (const KvRateLoaded &rate : rates) {
                    const QString currency = db.scalar(QStringLiteral("SELECT text FROM dict_items WHERE dict_no = '12'"
                                                                      " AND code = ?"),
                                                       {rate.line.curCode})
                                                 .toString();
                    QString line = QStringLiteral("%1 %2 from %3: %4")
                                       .arg(rate.line.curCode, currency, rate.line.validFrom, rate.line.rate.toString());
                    if (rate.replaced)
                        line += QStringLiteral(" (was %1)").arg(rate.replaced->toString());
                    *loaded << line;
                }
            }
            ok = true;
        } catch (const KvTradeError &e) {
            if (error)
                *error = e.cause.isEmpty() ? e.text : e.text + QStringLiteral(" (") + e.cause + QLatin1Char(')');
        }
        db.database().close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

KvServer::KvServer() : KvServer(KvServerOptions()) {}

KvServer::KvServer(const KvServerOptions &options) : d(std::make_unique<Private>())
{
    d->shared.options = options;
    // The client lists the trades in this order.
    KvTradeRegistry &registry = d->shared.registry;
    registry.addFlow(KvFlows::standard());
    kvRegisterHostTrades(registry);
    kvRegisterLimitTrades(registry);
    kvRegisterRuleTrades(registry);
    kvRegisterLandingTrades(registry);
    kvRegisterPaymentTrades(registry);
}

KvServer::~KvServer()
{
    close();
}

bool KvServer::open(const QString &database, const QString &filesDir, QString *error)
{
    close();
    const bool postgres = isPostgresUrl(database);
    QString files = filesDir;
    if (files.isEmpty()) {
        if (postgres) {
            if (error)
                *error = QStringLiteral("a files folder is required with PostgreSQL");
            return false;
        }
        files = QFileInfo(database).absoluteFilePath() + QStringLiteral(".files");
    }
    if (!QDir().mkpath(files)) {
        if (error)
            *error = QStringLiteral("cannot create the files folder %1").arg(files);
        return false;
    }

    // A connection of its own per instance: tests and the client may run several servers.
    const QString name = newConnectionName();
    bool seeded = false;
    const bool ok = openUpToDate(name, database, error, [&](KvDb &db, QString *why) {
        return kvSeedDemoDataIfEmpty(db, d->shared.options, why, &seeded);
    });
    if (!ok)
        return false;
    d->db = KvDb(QSqlDatabase::database(name, false));
    d->connectionName = name;
    d->shared.files = KvFileStore(QDir(files).absolutePath());
    // Files a stopped server left pending: those of stored transactions go into place, the
    // rest once no server can still be storing them.
    QStringList companies;
    try {
        QSqlQuery q = d->db.exec(QStringLiteral("SELECT corp_code FROM companies"));
        while (q.next())
            companies << q.value(0).toString();
    } catch (const KvTradeError &) {
    }
    d->shared.files.recover(
        [this](const QString &key) { return KvFlow::byFileKey(d->db, key); }, companies,
        [this](const QString &corp, const QString &name) {
            bool isForm = false;
            const std::optional<KvTxRecord> owner = KvFlow::fileOwner(d->db, corp, name, isForm);
            return owner && owner->fileKey.isEmpty();
        },
        PendingFilesStaleSecs);
    // The demo payments go through the trades, so they come once the server can serve them.
    // Without them the demo still works: a failure is reported, not fatal.
    QString why;
    if (seeded && d->shared.options.demoPayments && !KvDemoPayments::seed(d->shared, d->db, d->now(), &why))
        qWarning().noquote() << "demo payments not created:" << why;
    return true;
}

bool KvServer::isOpen() const
{
    return !d->connectionName.isEmpty();
}

void KvServer::close()
{
    if (!isOpen())
        return;
    d->db.database().close();
    d->db = KvDb();
    QSqlDatabase::removeDatabase(d->connectionName);
    d->connectionName.clear();
    d->shared.files = KvFileStore();
}

bool KvServer::loginAllowed(const QString &userNo, const QString &address, qint64 *retryAfterSecs)
{
    if (retryAfterSecs)
        *retryAfterSecs = 0;
    if (!isOpen())
        return false;
    try {
        const KvLoginVerdict verdict = KvLoginThrottle(d->db, d->shared.options.login, d->now()).check(userNo, address);
        if (retryAfterSecs)
            *retryAfterSecs = verdict.retryAfterSecs;
        return verdict.allowed;
    } catch (const KvTradeError &) {
        return true;   // the log-in trade itself will meet the fault and answer it
    }
}

KvAnswer KvServer::handle(const KvRequest &request, const KvCaller &caller)
{
    return handle(request, caller, nullptr);
}

KvAnswer KvServer::handle(const KvRequest &request, const KvCaller &caller, KvAnswerFile *file)
{
    KvAnswer answer;
    auto fail = [&answer](const QString &code, const QString &text, const QString &cause) {
        answer = kvFailureAnswer(code, text, cause);
    };
    const QString trCode = request.doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code")).trimmed();
    try {
        if (!isOpen())
            kvFail(KvRet::Fault, QStringLiteral("服务器数据库未打开"));
        const KvTradeRegistry &registry = d->shared.registry;
        const KvTradeHandler *handler = registry.handler(trCode);
        if (!handler)
            kvFail(KvRet::UnknownTrade, QStringLiteral("不支持的交易"), QStringLiteral("交易码%1").arg(trCode.left(20)));
        KvTradeContext ctx{d->shared, d->db, request, caller, answer};
        ctx.now = d->now();
        ctx.answerFile = file;
        if (registry.needsSession(trCode)) {
            // Matched exactly as sent: whatever a trade does with the session (log-out ends
            // it), it does to the one this token found.
            ctx.sessionToken = request.doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("session"));
            ctx.user = KvSessions::find(d->db, ctx.sessionToken, ctx.sessionLimits(), ctx.now);
            if (!ctx.user)
                kvFail(KvRet::Session, QStringLiteral("会话无效，请重新登录"), QStringLiteral("交易码%1").arg(trCode));
        }
        // A submission retried under a request number already stored is answered from what
        // was stored, not run again.
        const KvTradeInfo *trade = registry.trade(trCode);
        const bool submits = trade && !trade->flowNo.isEmpty();
        if (!(submits && KvFlow::answerRetry(ctx)))
            (*handler)(ctx);
        answer.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), trCode);
        answer.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code"), KvRet::Ok);
        answer.doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("ret_msg"), QStringLiteral("交易成功"));
    } catch (const KvTradeError &e) {
        fail(e.code, e.text, e.cause);
    } catch (const std::exception &e) {
        fail(KvRet::Fault, QStringLiteral("服务器处理失败"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Whatever a trade throws, the server answers and keeps serving.
        fail(KvRet::Fault, QStringLiteral("服务器处理失败"), QString());
    }
    return answer;
}

QByteArray KvServer::handle(const QByteArray &encodedRequest, const KvCaller &caller)
{
    KvRequest request;
    QString error;
    if (!KvWire::decodeRequest(encodedRequest, request, &error))
        return KvWire::encodeAnswer(kvMalformedRequestAnswer(error));
    return KvWire::encodeAnswer(handle(request, caller));
}

bool KvInProcessTransport::exchange(const QByteArray &request, QByteArray &answer, QString &error)
{
    error.clear();
    answer = m_server.handle(request);
    return true;
}

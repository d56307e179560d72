#include "KvServer.h"

#include "KvHostContract.h"
#include "storage/KvColumns.h"
#include "storage/KvConnection.h"
#include "storage/KvDemoSeed.h"
#include "storage/KvLoginThrottle.h"
#include "storage/KvPrivateFiles.h"
#include "storage/KvRates.h"
#include "storage/KvSchema.h"
#include "trades/KvDemoPayments.h"
#include "trades/KvLandingEnds.h"
#include "KvTradeContext.h"
#include "flow/KvFlow.h"
#include "trades/KvTrades.h"
#include "wire/KvFailure.h"
#include "wire/KvTextCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtDebug>

#include <exception>
#include <functional>

// The shared part is what a later pool of connections, one per thread, would share; the
// connection is what each of them would hold for itself.
struct KvServer::Private
{
    KvSharedState shared;
    KvConnection connection;

    KvDb &db() { return connection.db(); }
    qint64 now() const { return shared.options.clock ? shared.options.clock() : QDateTime::currentSecsSinceEpoch(); }
    // The answer to a failed trade. A fault's own text (the database's, a library's) goes to
    // the log under an incident number, and only the number to the caller.
    KvAnswer failure(const KvTradeError &e, const QString &trCode);
    // Pending files: those of stored transactions go into place, the rest once no server can
    // still be storing them.
    void sortOutPendingFiles();
};

namespace {

// Longer than any submission takes between writing its files and committing.
constexpr qint64 PendingFilesStaleSecs = 10 * 60;

// A lock of the whole database server, held by one session at a time (a PostgreSQL advisory
// lock; the number is ours).
bool lockSchema(KvDb &db, bool take, QString *error)
{
    try {
        db.exec(take ? QStringLiteral("SELECT pg_advisory_lock(864201)")
                     : QStringLiteral("SELECT pg_advisory_unlock(864201)"));
        return true;
    } catch (const KvTradeError &e) {
        if (error)
            *error = e.cause;
        return false;
    }
}

// Brings the schema of the open `db` up to date; then `more` runs under the same turn (seeding an
// empty database). Servers starting together on one PostgreSQL database take turns at this;
// the others then find it done.
bool upToDate(KvDb &db, QString *error, const std::function<bool(KvDb &, QString *)> &more)
{
    const bool postgres = db.isPostgres();
    bool ok = !postgres || lockSchema(db, true, error);
    ok = ok && kvMigrate(db, error) && (!more || more(db, error));
    if (postgres)
        lockSchema(db, false, nullptr);
    return ok;
}

} // namespace

KvAnswer KvServer::Private::failure(const KvTradeError &e, const QString &trCode)
{
    using Source = KvTradeError::Source;
    if (e.code != KvRet::Fault || e.source == Source::Busy || e.source == Source::Unavailable)
        return kvFailureAnswer(e.code, e.text, e.cause);
    if (e.source == Source::Database) {
        const QString lost = connection.lostAfter(e.cause);
        if (!lost.isEmpty())
            return kvFailureAnswer(KvRet::Fault, KvConnection::unavailableText(), kvIncidentCause(lost));
    }
    const QString what = QStringLiteral("trade %1 failed").arg(trCode.left(20));
    return kvFailureAnswer(KvRet::Fault, e.text, kvIncidentCause(kvLogIncident(what, e.cause)));
}

void KvServer::Private::sortOutPendingFiles()
{
    KvDb &database = db();
    QStringList companies;
    try {
        QSqlQuery q = database.exec(QStringLiteral("SELECT corp_code FROM companies"));
        const KvColumns cols(q);
        while (q.next())
            companies << cols.text(q, "corp_code");
    } catch (const KvTradeError &) { }
    shared.files.recover([&database](const QString &key) { return KvFlow::byFileKey(database, key); }, companies,
                         [&database](const QString &corp, const QString &name) {
                             bool isForm = false;
                             const std::optional<KvTxRecord> owner = KvFlow::fileOwner(database, corp, name, isForm);
                             return owner && owner->fileKey.isEmpty();
                         },
                         PendingFilesStaleSecs);
}

bool KvServer::importRates(const QString &database, const QByteArray &file, QStringList *loaded, QString *error)
{
    KvConnection connection;
    if (!connection.open(database, error) || !upToDate(connection.db(), error, {}))
        return false;
    KvDb &db = connection.db();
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
        return true;
    } catch (const KvTradeError &e) {
        if (error)
            *error = e.cause.isEmpty() ? e.text : e.text + QStringLiteral(" (") + e.cause + QLatin1Char(')');
        return false;
    }
}

KvServer::KvServer() : KvServer(KvServerOptions()) { }

KvServer::KvServer(const KvServerOptions &options) : d(std::make_unique<Private>())
{
    d->shared.options = options;
    // The client lists the trades in this order.
    KvTradeRegistry &registry = d->shared.registry;
    registry.addFlow(KvFlowTables::standard());
    kvRegisterHostTrades(registry);
    kvRegisterLimitTrades(registry);
    kvRegisterRuleTrades(registry);
    kvRegisterLandingTrades(registry);
    kvRegisterOversightTrades(registry);
    kvRegisterTaskTrades(registry);
    kvRegisterPaymentTrades(registry);
}

KvServer::~KvServer()
{
    close();
}

bool KvServer::open(const QString &database, const QString &filesDir, QString *error)
{
    close();
    const bool postgres = KvConnection::isPostgresUrl(database);
    QString files = filesDir;
    if (files.isEmpty()) {
        if (postgres) {
            if (error)
                *error = QStringLiteral("a files folder is required with PostgreSQL");
            return false;
        }
        files = QFileInfo(database).absoluteFilePath() + QStringLiteral(".files");
    }
    if (!KvPrivateFiles::makePath(files)) {
        if (error)
            *error = QStringLiteral("cannot create the files folder %1").arg(files);
        return false;
    }
    // Closed to others, so is everything in it, whatever rights older files were given.
    KvPrivateFiles::tighten(files);

    if (!d->connection.open(database, error))
        return false;
    KvDb &db = d->db();
    bool seeded = false;
    if (!upToDate(db, error, [&](KvDb &kvdb, QString *why) {
            return kvSeedDemoDataIfEmpty(kvdb, d->shared.options, why, &seeded);
        })) {
        d->connection.close();
        return false;
    }
    d->connection.setLockWait(d->shared.options.lockWaitMs);
    d->shared.files = KvFileStore(QDir(files).absolutePath());
    // Files a stopped server left pending.
    d->sortOutPendingFiles();
    // The demo payments go through the trades, so they come once the server can serve them.
    // Without them the demo still works: a failure is reported, not fatal.
    QString why;
    if (seeded && d->shared.options.demoPayments && !KvDemoPayments::seed(d->shared, db, d->now(), &why))
        qWarning().noquote() << "demo payments not created:" << why;
    endOverdueTasks();
    return true;
}

bool KvServer::isOpen() const
{
    return d->connection.isOpen();
}

void KvServer::close()
{
    d->connection.close();
    d->shared.files = KvFileStore();
}

void KvServer::sortOutPendingFiles()
{
    if (!isOpen())
        return;
    try {
        d->connection.ensureUsable();
    } catch (const KvTradeError &) {
        return; // the next round, once the database is back
    }
    d->sortOutPendingFiles();
}

int KvServer::endOverdueTasks()
{
    if (!isOpen())
        return 0;
    try {
        d->connection.ensureUsable();
        d->db().setDeadline(QDeadlineTimer(d->shared.options.lockWaitMs));
        const int ended = KvLandingEnds::expireOverdue(d->db(), d->shared.options.lockWaitMs);
        d->db().setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
        return ended;
    } catch (const KvTradeError &e) {
        // The next round tries again; the tasks ended so far stay ended.
        d->db().setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
        qWarning().noquote() << "kvserver: overdue landing tasks not ended:" << e.text << e.cause;
        return 0;
    }
}

bool KvServer::loginAllowed(const QString &userNo, const QString &address, qint64 *retryAfterSecs)
{
    if (retryAfterSecs)
        *retryAfterSecs = 0;
    if (!isOpen())
        return false;
    try {
        const KvLoginVerdict verdict = KvLoginThrottle(d->db(), d->shared.options.login, d->now())
                                           .check(userNo, address);
        if (retryAfterSecs)
            *retryAfterSecs = verdict.retryAfterSecs;
        return verdict.allowed;
    } catch (const KvTradeError &) {
        return true; // the log-in trade itself will meet the fault and answer it
    }
}

KvAnswer KvServer::handle(const KvRequest &request, const KvCaller &caller)
{
    return handle(request, caller, nullptr);
}

KvAnswer KvServer::handle(const KvRequest &request, const KvCaller &caller, KvAnswerFile *file)
{
    KvAnswer answer;
    const QString trCode = request.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_code")).trimmed();
    try {
        if (!isOpen())
            kvFail(KvRet::Fault, QStringLiteral("服务器数据库未打开"));
        d->connection.ensureUsable();
        // No lock is waited for beyond this, by all the trade's statements together.
        d->db().setDeadline(QDeadlineTimer(d->shared.options.lockWaitMs));
        const KvTradeRegistry &registry = d->shared.registry;
        const KvTradeHandler *handler = registry.handler(trCode);
        if (!handler)
            kvFail(KvRet::UnknownTrade, QStringLiteral("不支持的交易"),
                   QStringLiteral("交易码%1").arg(trCode.left(20)));
        KvTradeContext ctx{d->shared, d->db(), request, caller, answer};
        ctx.now = d->now();
        ctx.answerFile = file;
        if (registry.needsSession(trCode)) {
            // Matched exactly as sent: whatever a trade does with the session (log-out ends
            // it), it does to the one this token found.
            ctx.sessionToken = request.doc.GetChildNodeText(KvSection::Head, QLatin1String(KvHostContract::Session));
            ctx.user = KvSessions::find(d->db(), ctx.sessionToken, ctx.sessionLimits(), ctx.now);
            if (!ctx.user)
                kvFail(KvRet::Session, QStringLiteral("会话无效，请重新登录"), QStringLiteral("交易码%1").arg(trCode));
        }
        KvTextCheck::requireRequest(request);
        // A submission retried under a request number already stored is answered from what
        // was stored, not run again.
        const KvTradeInfo *trade = registry.trade(trCode);
        const bool submits = trade && !trade->flowNo.isEmpty();
        if (!(submits && KvFlow::answerRetry(ctx)))
            (*handler)(ctx);
        answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), trCode);
        answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_code"), KvRet::Ok);
        answer.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("ret_msg"), QStringLiteral("交易成功"));
    } catch (const KvTradeError &e) {
        answer = d->failure(e, trCode);
    } catch (const std::exception &e) {
        answer = d->failure({KvRet::Fault, QStringLiteral("服务器处理失败"), QString::fromLocal8Bit(e.what())}, trCode);
    } catch (...) {
        // Whatever a trade throws, the server answers and keeps serving.
        answer = d->failure({KvRet::Fault, QStringLiteral("服务器处理失败"), QStringLiteral("unknown exception")},
                            trCode);
    }
    d->db().setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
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

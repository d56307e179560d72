#pragma once

#include "KvServer.h"
#include "storage/KvDb.h"
#include "storage/KvFileStore.h"
#include "storage/KvSessions.h"
#include "KvTradeRegistry.h"

#include <QString>

#include <optional>

// What every connection of the server shares: set up by the constructor and open(), then only
// read while trades are served, so that connections on threads of their own can share it.
struct KvSharedState
{
    KvServerOptions options;
    KvTradeRegistry registry;
    KvFileStore files;
};

// What one trade reaches: the shared state, the database connection that serves it, the
// request, who sent it and the answer. Trades reach the database only through here.
struct KvTradeContext
{
    const KvSharedState &shared;
    KvDb &connection;
    const KvRequest &request;
    const KvCaller &caller;
    KvAnswer &answer;
    qint64 now = 0;             // the server's clock when the request arrived (seconds, UTC)
    QString sessionToken;       // the token the user's session was found by, exactly as sent
    std::optional<KvUser> user; // set for every trade that needs a session
    // Where a trade answering a stored file opens it instead of reading it into the answer;
    // null when the caller wants the bytes in the answer.
    KvAnswerFile *answerFile = nullptr;

    KvDb &db() { return connection; }
    KvSessions::Limits sessionLimits() const
    {
        return {shared.options.sessionIdleSecs, shared.options.sessionLifetimeSecs};
    }
    const KvFileStore &files() const { return shared.files; }
    QString body(const QString &name) const { return request.doc.GetChildNodeText(KvSection::Body, name); }
    bool hasBody(const QString &name) const { return request.doc.HasChildNode(KvSection::Body, name); }
    QString head(const QString &name) const { return request.doc.GetChildNodeText(KvSection::Head, name); }
    void setHead(const QString &name, const QString &value)
    {
        answer.doc.UpdateChildNodeText(KvSection::Head, name, value);
    }
    void setBody(const QString &name, const QString &value)
    {
        answer.doc.UpdateChildNodeText(KvSection::Body, name, value);
    }

    // A named value of the system configuration, read from the database each time.
    QString config(const QString &name, const QString &fallback = {});
    QString platformCorp() { return config(QStringLiteral("platform_corp_code")); }
    // The configured accounting date, or today when none is set.
    QString accountingDate();

    bool isPlatform() { return user && user->corpCode == platformCorp(); }
    // A company user may touch only its own company's data; a platform user every company's.
    bool maySee(const QString &corpCode) { return isPlatform() || (user && user->corpCode == corpCode); }
    // Whether the user is of the bank platform and its organisation is `orgCode` or above it.
    bool coversOrganisation(const QString &orgCode);
    // Whether the user may read the stored transaction: its fields, its flow, its files. A
    // company user reads its own company's; a bank user those of the companies of its own
    // organisation and below it, the bank's own transactions held by an organisation (landing
    // decisions) at its own and below, and the bank's other transactions. Every trade that
    // reads a stored transaction asks this, and nothing else.
    bool maySeeTransaction(const KvTxRecord &tx);
    void requireRole(const QString &role, const QString &refusal);
};

#pragma once

#include "storage/KvDb.h"
#include "KvServer.h"
#include "storage/KvSessions.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

using KvFields = QList<QPair<QString, QString>>;

// A stored transaction serial, as the flow reads it.
struct KvTxRecord
{
    QString serialNo, trAcdt, trTime, trCode, stat, flowNo, orderNo, subOrderNo, reqNo;
    QString corpCode, orgCode, makerNo, checkerNo, approverNo, fileName;
    bool hasForm = false;
};

struct KvTradeContext;
using KvTradeHandler = std::function<void(KvTradeContext &)>;
// Puts an approved transaction into force, inside the approval's database transaction.
using KvTradeApplier = std::function<void(KvDb &, const KvTxRecord &, const KvFields &)>;

struct KvTradeRegistry
{
    QHash<QString, KvTradeHandler> handlers;
    QSet<QString> withoutSession;          // trades a client calls before logging in
    QHash<QString, KvTradeApplier> appliers;
};

// What every trade handler reaches: storage, files, sessions, configuration.
struct KvServerState
{
    KvDb db;
    QString connectionName;
    QString filesDir;
    KvServerOptions options;
    KvSessions sessions;
    KvTradeRegistry registry;

    QString config(const QString &name, const QString &fallback = {});
    QString platformCorp() { return config(QStringLiteral("platform_corp_code")); }
    // The configured accounting date, or today when none is set.
    QString accountingDate();
};

struct KvTradeContext
{
    KvServerState &state;
    const KvRequest &request;
    KvAnswer &answer;
    const KvUser *user = nullptr;  // set for every trade that needs a session

    KvDb &db() { return state.db; }
    QString body(const QString &name) const { return request.doc.GetChildNodeText(QStringLiteral("body"), name); }
    bool hasBody(const QString &name) const { return request.doc.HasChildNode(QStringLiteral("body"), name); }
    QString head(const QString &name) const { return request.doc.GetChildNodeText(QStringLiteral("head"), name); }
    void setHead(const QString &name, const QString &value) { answer.doc.UpdateChildNodeText(QStringLiteral("head"), name, value); }
    void setBody(const QString &name, const QString &value) { answer.doc.UpdateChildNodeText(QStringLiteral("body"), name, value); }

    bool isPlatform() { return user && user->corpCode == state.platformCorp(); }
    // A company user may touch only its own company's data; a platform user every company's.
    bool maySee(const QString &corpCode) { return isPlatform() || (user && user->corpCode == corpCode); }
    void requireRole(const QString &role, const QString &refusal);
};

#pragma once

#include "KvServer.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

using Fields = QList<QPair<QString, QString>>;

inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

// Builds a request the way the client does.
KvRequest makeTrade(const QString &trCode, const Fields &body, const QString &session = {},
                    const QByteArray &formData = {}, const QString &reqNo = {});
QByteArray encodeTrade(const QString &trCode, const Fields &body, const QString &session = {},
                       const QByteArray &formData = {}, const QString &reqNo = {});
QString head(const KvAnswer &answer, const QString &name);
QString body(const KvAnswer &answer, const QString &name);

// A server on a fresh SQLite file in a temporary folder. Password hashing uses few rounds
// here: the rounds are stored per user, so this changes nothing but the time spent.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;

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
    // for tests of the flow that need more than one transaction under way.
    void allowSeveralPendingLimitChanges();
    // Runs one statement on the server's SQLite file through a connection of the test's own,
    // as an administrator or another program would.
    void execSql(const QString &statement);

    QTemporaryDir dir;
    std::unique_ptr<KvServer> server;
};

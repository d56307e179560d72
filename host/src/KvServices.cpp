#include "KvServices.h"

#include "KvBaseForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

TKvSysConfig gKvSysConfig;
TKvSysParam gKvSysParam;
QWidget *gFallTaskHandle = nullptr;

namespace {
IKvHostServices *g_services = nullptr;

// The system's temporary folder is shared by every local user. A folder under our name that
// someone else made, or a link planted in its place, would let them read our screen data
// files or put their own in front of an approver; only a real folder of our own, closed to
// everyone else, is used.
bool usablePrivateFolder(const QString &path)
{
    QDir().mkdir(path); // may exist already
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return false;
#if defined(Q_OS_UNIX)
    if (info.ownerId() != ::getuid())
        return false;
#endif
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

void KvInstallServices(IKvHostServices *services)
{
    g_services = services;
}

IKvHostServices *KvServices()
{
    return g_services;
}

IKvHostServices::~IKvHostServices()
{
    if (g_services == this)
        g_services = nullptr;
}

bool IKvHostServices::completeHead(TKvXMLDoc &, QString &)
{
    return true;
}

void IKvHostServices::processOfferCancel() { }

void IKvHostServices::showDocked(TfrmModuleBase *screen)
{
    screen->show();
}

int IKvHostServices::runModal(TfrmModuleBase *form)
{
    return form->ExecModalLoop();
}

void IKvHostServices::showHelp(const QString &) { }

QString IKvHostServices::helpSummary(const QString &, TActionKind)
{
    return QString();
}

bool IKvHostServices::tradeParties(const TTradeSerialInfo &, KvTradeParties &)
{
    return false;
}

QWidget *IKvHostServices::mainForm()
{
    return nullptr;
}

QString IKvHostServices::tempPath()
{
    return defaultTempPath();
}

QString IKvHostServices::defaultTempPath()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME", QStringLiteral("user"));
    const QString shared = QDir::tempPath() + QStringLiteral("/kvclient-") + user;
    if (usablePrivateFolder(shared))
        return shared + QLatin1Char('/');
    // The usual name is taken: a fresh folder of our own for the rest of this run.
    static QString fallback;
    if (fallback.isEmpty() || !QFileInfo(fallback).isDir()) {
        QTemporaryDir dir(shared + QStringLiteral("-XXXXXX"));
        dir.setAutoRemove(false);
        fallback = dir.isValid() ? dir.path() + QLatin1Char('/') : QString();
    }
    return fallback.isEmpty() ? shared + QLatin1Char('/') : fallback;
}

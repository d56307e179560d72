#include "KvServices.h"

#include "KvBaseForms.h"

#include <QDir>
#include <QStandardPaths>
#include <QWidget>

TKvSysConfig gKvSysConfig;
TKvSysParam gKvSysParam;
QWidget *gFallTaskHandle = nullptr;

namespace {
IKvHostServices *g_services = nullptr;
}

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

void IKvHostServices::showDocked(TfrmModuleBase *screen)
{
    screen->show();
}

int IKvHostServices::runModal(TfrmModuleBase *form)
{
    return form->ExecModalLoop();
}

void IKvHostServices::showHelp(const QString &)
{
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
    return QDir::tempPath() + QStringLiteral("/kvclient-") + user + QLatin1Char('/');
}

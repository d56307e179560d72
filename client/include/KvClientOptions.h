#pragma once

// kvclient's command line.

#include "KvClientExport.h"

#include <QString>
#include <QStringList>

struct KVCLIENT_EXPORT KvClientOptions
{
    bool modules = false;         // print each plug-in's version block and exit
    QString screenshot;           // render into this PNG and exit
    QString code;                 // function code to open (with --screenshot)
    QString serialNo, serialDate; // --serial: the screenshot opens CODE on this transaction
    bool showHelp = false;        // --show-help: the screenshot shows CODE's help page
    QString voucherSerial;        // --voucher SERIAL:DATE: write that transaction's voucher
    QString voucherDate;          //   (yyyyMMdd) to `pdf` and exit
    QString pdf;
    QString user;
    QString password; // from --password, else KV_PASSWORD, else the demo default
    bool passwordGiven = false;
    QString pluginDir;
    QString dataDir;
    QString serverUrl;
    bool insecureHttp = false;
    QString caFile; // PEM authorities an https server's certificate must chain to
    int timeoutSeconds = 60;
    int inboxRefreshSeconds = -1; // --inbox-refresh; -1: the stored setting (KvInboxView)

    // Parses the arguments (the program name first). False with `error` (or the help or
    // version text, with `exitNow`) when the program should stop.
    static bool parse(const QStringList &arguments, KvClientOptions &options, QString &message, bool &exitNow);
};

#pragma once

// The plug-in packages the client found, and the routing of function codes to them.
//
// A package is loaded the careful way: load the library, resolve both exported entries
// (KvGetModuleVersion and LoadModule), read and check the version block before anything else,
// and keep the loader's own error text when any of it fails. A package that fails is listed
// with its reason and the others keep working. Libraries stay loaded for the life of the
// program: their screens' code runs until the last screen closes.

#include "KvClientExport.h"
#include "KvTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLibrary;

struct KVCLIENT_EXPORT KvPluginInfo
{
    QString FilePath;
    QString FileDescription; // the group the main window lists its codes under
    QString FileVersion;
    QString ProductVersion;
    QString Comments;  // exactly as the version block gives it
    QStringList Codes; // the codes routed to it: Comments split on "|", empty parts
                       // dropped, less those an earlier package serves
    KvLoadModuleFn LoadModule = nullptr;
};

struct KVCLIENT_EXPORT KvPluginFailure
{
    QString FilePath;
    QString Reason;
};

class KVCLIENT_EXPORT KvPluginRegistry
{
public:
    KvPluginRegistry();
    ~KvPluginRegistry();
    KvPluginRegistry(const KvPluginRegistry &) = delete;
    KvPluginRegistry &operator=(const KvPluginRegistry &) = delete;

    // The folder the client looks in when none is given: "plugins" beside the executable.
    static QString defaultFolder();

    // Loads every shared library of the folder, in file-name order. A missing folder is one
    // failure of its own.
    void loadFolder(const QString &folder);
    // Loads one package; false with the reason also recorded in failures().
    bool loadFile(const QString &filePath);
    // Lists a loaded package. A code that a package listed earlier serves stays with that one
    // (file-name order decides), and the package gets one failure per such earlier package,
    // naming the codes. False, and not listed, when none of its codes is left to it.
    bool add(KvPluginInfo info);

    const QList<KvPluginInfo> &plugins() const { return m_plugins; }
    const QList<KvPluginFailure> &failures() const { return m_failures; }

    // The package whose Comments list the code (whole code, case-sensitive), else null.
    const KvPluginInfo *pluginFor(const QString &funcCode) const;

private:
    void fail(const QString &filePath, const QString &reason);

    QList<KvPluginInfo> m_plugins;
    QList<KvPluginFailure> m_failures;
    QList<std::shared_ptr<QLibrary>> m_libraries;
};

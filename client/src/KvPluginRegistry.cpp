#include "KvPluginRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMap>

namespace {
QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}
} // namespace

KvPluginRegistry::KvPluginRegistry() = default;

// The libraries are deliberately not unloaded: screens and their globals live in them.
KvPluginRegistry::~KvPluginRegistry() = default;

QString KvPluginRegistry::defaultFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

void KvPluginRegistry::loadFolder(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        fail(folder, QStringLiteral("插件目录不存在"));
        return;
    }
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        if (QLibrary::isLibrary(file.fileName()))
            loadFile(file.absoluteFilePath());
    }
}

bool KvPluginRegistry::loadFile(const QString &filePath)
{
    auto library = std::make_shared<QLibrary>(filePath);
    if (!library->load()) {
        fail(filePath, library->errorString());
        return false;
    }
    auto version = reinterpret_cast<KvGetModuleVersionFn>(library->resolve("KvGetModuleVersion"));
    if (!version) {
        const QString reason = library->errorString();
        library->unload();
        fail(filePath, QStringLiteral("没有导出版本信息 KvGetModuleVersion：") + reason);
        return false;
    }
    auto load = reinterpret_cast<KvLoadModuleFn>(library->resolve("LoadModule"));
    if (!load) {
        const QString reason = library->errorString();
        library->unload();
        fail(filePath, QStringLiteral("没有导出入口 LoadModule：") + reason);
        return false;
    }

    // The version block is read before anything of the package runs: it names the codes the
    // package serves, and a package that cannot say that is not routed to.
    const KvModuleVersion *block = version();
    KvPluginInfo info;
    info.FilePath = filePath;
    info.LoadModule = load;
    if (block) {
        info.FileDescription = fromUtf8(block->FileDescription);
        info.FileVersion = fromUtf8(block->FileVersion);
        info.ProductVersion = fromUtf8(block->ProductVersion);
        info.Comments = fromUtf8(block->Comments);
    }
    info.Codes = info.Comments.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (!block || info.FileDescription.isEmpty() || info.Codes.isEmpty()) {
        library->unload();
        fail(filePath, QStringLiteral("版本信息不完整：缺少文件说明或功能号列表"));
        return false;
    }
    if (!add(info)) {
        library->unload();
        return false;
    }
    m_libraries.append(library);
    return true;
}

bool KvPluginRegistry::add(KvPluginInfo info)
{
    // The first package to claim a code keeps it; a second claim would make routing depend on
    // file names, so it is reported instead of silently shadowed, once per package that
    // serves the codes already.
    QStringList own;
    QMap<QString, QStringList> taken; // the serving package's file name -> codes
    for (const QString &code : std::as_const(info.Codes)) {
        if (const KvPluginInfo *owner = pluginFor(code))
            taken[QFileInfo(owner->FilePath).fileName()] << code;
        else
            own << code;
    }
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        fail(info.FilePath,
             QStringLiteral("功能号%1已由%2提供，本插件的这些功能号不生效")
                 .arg(it.value().join(QStringLiteral("、")), it.key()));
    }
    if (own.isEmpty())
        return false; // nothing left to route to it
    info.Codes = own;
    m_plugins.append(info);
    return true;
}

const KvPluginInfo *KvPluginRegistry::pluginFor(const QString &funcCode) const
{
    for (const KvPluginInfo &plugin : m_plugins) {
        if (plugin.Codes.contains(funcCode))
            return &plugin;
    }
    return nullptr;
}

void KvPluginRegistry::fail(const QString &filePath, const QString &reason)
{
    m_failures.append({filePath, reason});
}

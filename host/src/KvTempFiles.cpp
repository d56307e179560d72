// The temporary folder and the files that pass through it: received server files, unpacked
// ".gz" files and screen data files. Names that come from the server or from data are only
// ever joined to a folder as bare file names, so nothing lands outside the folder meant.
#include "KvPublic.h"

#include "KvBaseForms.h"
#include "KvFiles.h"
#include "KvFormData.h"
#include "KvServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

namespace {
// The remote path passes only when every '/'-separated part, empty ones included, passes
// KvFiles::isSafeFileName.
bool safeRemotePath(const QString &remote)
{
    const QStringList parts = remote.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!KvFiles::isSafeFileName(part))
            return false;
    }
    return !parts.isEmpty();
}

// Compares canonical paths, which resolve links and need both folders to exist; a missing folder
// gives an empty path and so false.
bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// QSaveFile writes to a temporary and replaces the target only on commit, so a failed or short
// write leaves any earlier file as it was.
bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}
} // namespace

QString KvGetTempPath()
{
    auto *services = KvServices();
    // Without installed services the default private folder is used.
    QString path = services ? services->tempPath() : IKvHostServices::defaultTempPath();
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // Created here so callers can write into it at once; a failing mkpath is not reported.
    QDir().mkpath(path);
    return path;
}

// Ignores its argument and always returns a default-constructed encoding.
KvTextEncoding KvDefaultEncoding(int)
{
    return KvTextEncoding();
}

int KvRecvFile(const QString &remote, const QString &local, QString &text, void *)
{
    text.clear();
    const QFileInfo localInfo(local);
    // The local file must be a bare name sitting directly in the current temporary folder,
    // compared after links are resolved.
    if (!safeRemotePath(remote) || !KvFiles::isSafeFileName(localInfo.fileName())
        || !sameFolder(localInfo.absolutePath(), KvGetTempPath())) {
        text = QStringLiteral("文件名不合法: ") + remote + QStringLiteral(" -> ") + local;
        return -1;
    }
    auto *services = KvServices();
    if (!services) {
        text = QStringLiteral("主机服务未安装");
        return -1;
    }
    QByteArray data;
    // The service's own text is kept; a generic one is supplied only when it gave none.
    if (!services->fetchFile(remote, data, text)) {
        if (text.isEmpty())
            text = QStringLiteral("接收文件出错: ") + remote;
        return -1;
    }
    QString error;
    if (!writeFile(localInfo.absoluteFilePath(), data, &error)) {
        text = QStringLiteral("保存文件出错: ") + error;
        return -1;
    }
    return 0;
}

namespace {
// Unpacks "x.gz" into folder/x, refusing more than `maxBytes` of unpacked data.
bool unpack(const QString &file, const QString &folder, qsizetype maxBytes)
{
    // The ".gz" test ignores case, and chopping three characters turns "R0001.xml.gz" into the
    // target "R0001.xml".
    const QString name = QFileInfo(file).fileName();
    if (!name.endsWith(QStringLiteral(".gz"), Qt::CaseInsensitive))
        return false;
    const QString target = name.chopped(3);
    if (!KvFiles::isSafeFileName(target) || !QFileInfo(folder).isDir())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data;
    // gunzip fails rather than yield more than maxBytes, so an oversized archive writes nothing.
    if (!KvFiles::gunzip(in.readAll(), data, maxBytes, nullptr))
        return false;
    return writeFile(QDir(folder).absoluteFilePath(target), data, nullptr);
}
} // namespace

bool KvDeCompressFile(const QString &file, const QString &folder)
{
    // No limit beyond the largest qsizetype.
    return unpack(file, folder, std::numeric_limits<qsizetype>::max());
}

int KvLoadFormDataFromXML(QWidget *form, const QString &reqNo, QString &text, const QString &, bool, bool)
{
    text.clear();
    // No request number: the screen was opened without the transaction whose data it shows.
    if (reqNo.trimmed().isEmpty()) {
        text = QStringLiteral("没有要显示的交易：审批流程中的步骤须在“待办交易”中选中交易后打开。");
        return -1;
    }
    const QString name = reqNo + QStringLiteral(".xml");
    // The request number becomes a bare file name, so one containing a slash is refused here.
    if (!form || !KvFiles::isSafeFileName(name)) {
        text = QStringLiteral("界面数据文件名不合法: ") + name;
        return -1;
    }
    const QString temp = KvGetTempPath();
    const QString path = temp + name;
    // An existing local copy is used as it stands; only a missing one is fetched and unpacked.
    if (!QFileInfo::exists(path)) {
        QString corp = gKvSysConfig.GetCorpCode();
        // The company of the screen's own transaction takes precedence over the configured one.
        if (auto *screen = qobject_cast<TfrmModuleBase *>(form); screen && !screen->FTradeSerialInfo.CorpCode.isEmpty())
            corp = screen->FTradeSerialInfo.CorpCode;
        const QString local = path + QStringLiteral(".gz");
        if (KvRecvFile(corp + QLatin1Char('/') + name + QStringLiteral(".gz"), local, text) < 0)
            return -1;
        const bool unpacked = unpack(local, temp, KvFiles::MaxFormDataBytes);
        // The compressed copy is removed whether or not unpacking worked.
        QFile::remove(local);
        if (!unpacked) {
            text = QStringLiteral("解压缩文件出错, 文件名: ") + local;
            return -1;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        text = QStringLiteral("读取界面数据文件出错: ") + path;
        return -1;
    }
    // Unpacked by the screen itself, perhaps: no screen's data file is larger.
    if (file.size() > KvFiles::MaxFormDataBytes) {
        text = QStringLiteral("界面数据文件过大: ") + path;
        return -1;
    }
    QString error;
    // Restore errors carry the reader's own message after the prefix.
    if (!KvFormData::restore(form, file.readAll(), &error)) {
        text = QStringLiteral("加载界面数据文件出错: ") + error;
        return -1;
    }
    return 0;
}

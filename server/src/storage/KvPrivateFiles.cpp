/*
 * Makes the server's folders and files private to their owner through POSIX calls. makePath
 * recurses up to the first existing folder and creates each missing level 0700 on the way back
 * down. createFile opens a new file exclusively with owner read and write. tighten strips the
 * group and other bits from an existing entry and logs the change.
 */
#include "KvPrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace KvPrivateFiles {

bool makePath(const QString &dir)
{
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    // Recursion stops at the root, where a path's parent is the path itself.
    if (parent != path && !makePath(parent))
        return false;
    // mkdir with the mode asked (less the umask, which only ever takes rights away).
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(path).isDir());
}

bool createFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    // NewOnly fails if the file appears between the check and the open; the second exists() then
    // counts the other creator's file as success.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || QFileInfo::exists(path);
}

void tighten(const QString &path)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    // Symbolic links are left alone, because chmod would act on their target. So is any entry with
    // no group or other bit set.
    if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode) || !(info.st_mode & 077))
        return;
    // Keeps only the owner's bits: 0755 becomes 0700 and 0644 becomes 0600.
    const mode_t mode = info.st_mode & 0700;
    if (::chmod(name.constData(), mode) == 0)
        qWarning("kvserver: %s could be read by others; now by its owner only (%o)", qUtf8Printable(path),
                 unsigned(mode));
    else
        qWarning("kvserver: %s can be read by others and its rights cannot be changed", qUtf8Printable(path));
}

} // namespace KvPrivateFiles

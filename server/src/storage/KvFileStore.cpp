#include "KvFileStore.h"

#include "KvFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

bool KvFileStore::splitPath(const QString &path, QString &corp, QString &name)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() != 2 || !KvFiles::isSafeFileName(parts.at(0)) || !KvFiles::isSafeFileName(parts.at(1)))
        return false;
    corp = parts.at(0);
    name = parts.at(1);
    return true;
}

QString KvFileStore::filePath(const QString &corp, const QString &name) const
{
    if (m_root.isEmpty() || !KvFiles::isSafeFileName(corp) || !KvFiles::isSafeFileName(name))
        return {};
    return m_root + QLatin1Char('/') + corp + QLatin1Char('/') + name;
}

bool KvFileStore::exists(const QString &corp, const QString &name) const
{
    const QString path = filePath(corp, name);
    return !path.isEmpty() && QFile::exists(path);
}

bool KvFileStore::write(const QString &corp, const QString &name, const QByteArray &data, QString *error) const
{
    const QString path = filePath(corp, name);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("unsafe file name");
        return false;
    }
    if (!QDir().mkpath(m_root + QLatin1Char('/') + corp)) {
        if (error)
            *error = QStringLiteral("cannot create folder for %1").arg(corp);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool KvFileStore::read(const QString &corp, const QString &name, QByteArray &data, QString *error) const
{
    const QString path = filePath(corp, name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path.isEmpty() ? QStringLiteral("unsafe file name") : file.errorString();
        return false;
    }
    data = file.readAll();
    return true;
}

void KvFileStore::remove(const QString &corp, const QString &name) const
{
    const QString path = filePath(corp, name);
    if (!path.isEmpty())
        QFile::remove(path);
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The files folder: one sub-folder per company code, holding the data files and screen data
// files of that company's transactions. Every name is checked to be a bare file name before it
// is joined to the folder, so nothing outside it can be read or written.
class KvFileStore
{
public:
    KvFileStore() = default;   // no folder: every name fails
    explicit KvFileStore(const QString &root) : m_root(root) {}
    QString root() const { return m_root; }

    // "CORP/NAME" split into its two checked segments; false when the path is not of that form.
    static bool splitPath(const QString &path, QString &corp, QString &name);

    bool exists(const QString &corp, const QString &name) const;
    // Writes atomically (a temporary file renamed into place); false with `error` on failure.
    bool write(const QString &corp, const QString &name, const QByteArray &data, QString *error) const;
    bool read(const QString &corp, const QString &name, QByteArray &data, QString *error) const;
    void remove(const QString &corp, const QString &name) const;

private:
    QString filePath(const QString &corp, const QString &name) const;
    QString m_root;
};

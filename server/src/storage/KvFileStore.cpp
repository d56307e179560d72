/*
 * Keeps each transaction's files on disk under one root. A submission's files are first written to
 * a pending folder named by a random key; later that whole folder is moved, in one rename, into
 * the transaction's own folder. stage writes into the pending folder, publish renames it once the
 * transaction is committed, and discard deletes it when the submission is dropped. Readers go
 * through txFilePath, which publishes files still pending and uses the older flat layout for
 * transactions without a key. recover runs the same publish for committed keys and deletes
 * leftovers once they are old enough.
 */
#include "KvFileStore.h"

#include "KvFiles.h"
#include "KvPrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {
// Name of the folder directly under the root that holds every submission's pending folder.
const QString kPending = QStringLiteral(".pending");

bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Accepts exactly 32 characters from 0-9 and lowercase a-f, the form newKey produces. Anything
// else, including uppercase hex, is refused, so a key can never carry a slash or a dot into a
// path.
bool isKey(const QString &key)
{
    if (key.size() != 32)
        return false;
    for (const QChar c : key) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

bool readFile(const QString &path, QByteArray &data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, file.errorString());
    data = file.readAll();
    return true;
}
} // namespace

bool KvFileStore::splitPath(const QString &path, QString &corp, QString &name)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    // Exactly one slash is allowed: "10000001/a.txt" gives two parts, while "a/b/c" or a bare name
    // gives a different count and fails.
    if (parts.size() != 2 || !KvFiles::isSafeFileName(parts.at(0)) || !KvFiles::isSafeFileName(parts.at(1)))
        return false;
    corp = parts.at(0);
    name = parts.at(1);
    return true;
}

QString KvFileStore::formName(const QString &reqNo)
{
    return reqNo + QStringLiteral(".xml.gz");
}

QString KvFileStore::newKey()
{
    // Four random 32-bit words, each written as 8 lowercase hex digits padded with zeros (0xAB
    // becomes 000000ab), make the 32 characters that isKey accepts.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString key;
    for (quint32 word : words)
        key += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return key;
}

QString KvFileStore::pendingFolder(const QString &key) const
{
    if (m_root.isEmpty() || !isKey(key))
        return {};
    return m_root + QLatin1Char('/') + kPending + QLatin1Char('/') + key;
}

QString KvFileStore::txFolder(const KvTxRecord &tx) const
{
    // The accounting date and serial number are joined with a dash and checked as one file name,
    // so neither part can bring in a path.
    const QString folder = tx.trAcdt + QLatin1Char('-') + tx.serialNo;
    if (m_root.isEmpty() || !KvFiles::isSafeFileName(tx.corpCode) || !KvFiles::isSafeFileName(folder))
        return {};
    return m_root + QLatin1Char('/') + tx.corpCode + QLatin1Char('/') + folder;
}

bool KvFileStore::stage(const QString &key, const QString &name, const QByteArray &data, QString *error) const
{
    const QString folder = pendingFolder(key);
    if (folder.isEmpty() || !KvFiles::isSafeFileName(name))
        return failWith(error, QStringLiteral("unsafe file name"));
    if (!KvPrivateFiles::makePath(folder))
        return failWith(error, QStringLiteral("cannot create folder %1").arg(folder));
    // QSaveFile writes to a temporary file and puts it under the final name only on commit, so a
    // failed or short write leaves no partial file there; the file is made readable and writable
    // by its owner only.
    QSaveFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data) != data.size() || !file.commit())
        return failWith(error, file.errorString());
    return true;
}

bool KvFileStore::publish(const KvTxRecord &tx, QString *error) const
{
    const QString pending = pendingFolder(tx.fileKey);
    const QString target = txFolder(tx);
    if (pending.isEmpty() || target.isEmpty())
        return failWith(error, QStringLiteral("transaction %1 has no files of its own").arg(tx.serialNo));
    if (QFileInfo::exists(target)) {
        // Moved already (by another server reading them, say): what is pending is a copy.
        QDir(pending).removeRecursively();
        return true;
    }
    if (!QFileInfo::exists(pending))
        return failWith(error, QStringLiteral("the files of transaction %1 are missing").arg(tx.serialNo));
    // The company folder is created first, because the rename below moves the pending folder into
    // it as the last level of the target path.
    if (!KvPrivateFiles::makePath(m_root + QLatin1Char('/') + tx.corpCode))
        return failWith(error, QStringLiteral("cannot create the folder of company %1").arg(tx.corpCode));
    // One rename moves every file of the transaction at once; it never replaces a folder.
    if (!QDir().rename(pending, target) && !QFileInfo::exists(target))
        return failWith(error, QStringLiteral("cannot move %1 to %2").arg(pending, target));
    return true;
}

void KvFileStore::discard(const QString &key) const
{
    const QString folder = pendingFolder(key);
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

QString KvFileStore::txFilePath(const KvTxRecord &tx, const QString &name, QString *error) const
{
    if (m_root.isEmpty() || !KvFiles::isSafeFileName(name) || !KvFiles::isSafeFileName(tx.corpCode)) {
        failWith(error, QStringLiteral("unsafe file name"));
        return {};
    }
    // A transaction without a key uses the older layout: its file sits directly in the company
    // folder, and that path is returned without checking that the file exists.
    if (tx.fileKey.isEmpty())
        return m_root + QLatin1Char('/') + tx.corpCode + QLatin1Char('/') + name;
    const QString folder = txFolder(tx);
    if (folder.isEmpty()) {
        failWith(error, QStringLiteral("unsafe file name"));
        return {};
    }
    // Committed but not yet moved: the submitting server stopped between the two.
    if (!QFileInfo::exists(folder) && !publish(tx, error))
        return {};
    return folder + QLatin1Char('/') + name;
}

QString KvFileStore::formDataPath(const KvTxRecord &tx, QString *error) const
{
    // Needs hasForm; the file name is the one formName builds from the request number.
    if (!tx.hasForm) {
        failWith(error, QStringLiteral("transaction %1 has no screen data file").arg(tx.serialNo));
        return {};
    }
    return txFilePath(tx, formName(tx.reqNo), error);
}

QString KvFileStore::dataFilePath(const KvTxRecord &tx, QString *error) const
{
    if (tx.fileName.isEmpty()) {
        failWith(error, QStringLiteral("transaction %1 has no data file").arg(tx.serialNo));
        return {};
    }
    return txFilePath(tx, tx.fileName, error);
}

bool KvFileStore::readFormData(const KvTxRecord &tx, QByteArray &data, QString *error) const
{
    const QString path = formDataPath(tx, error);
    // An empty path means the lookup has already set error, so readFile is never tried.
    return !path.isEmpty() && readFile(path, data, error);
}

bool KvFileStore::readDataFile(const KvTxRecord &tx, QByteArray &data, QString *error) const
{
    const QString path = dataFilePath(tx, error);
    return !path.isEmpty() && readFile(path, data, error);
}

void KvFileStore::recover(const KeyLookup &committed, const QStringList &companies, const OwnerLookup &owned,
                          qint64 staleSecs) const
{
    if (m_root.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An entry is stale when more seconds than staleSecs have passed since its last change: with
    // staleSecs 3600, an entry changed two hours ago is 7200 seconds old and is stale, while one
    // changed exactly 3600 seconds ago is not.
    auto stale = [&](const QFileInfo &entry) { return entry.lastModified().toUTC().secsTo(now) > staleSecs; };
    // Real folders are removed with their content; a symbolic link goes through QFile::remove, so
    // the link itself is removed and not the folder it points to.
    auto remove = [](const QFileInfo &entry) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    };
    try {
        const QDir pending(m_root + QLatin1Char('/') + kPending);
        for (const QFileInfo &entry : pending.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString key = entry.fileName();
            // Entries whose name is not a key are never looked up, so they count as belonging to
            // no transaction.
            const std::optional<KvTxRecord> tx = isKey(key) ? committed(key) : std::nullopt;
            if (tx) {
                QString why;
                // A failed publish is only logged, and the loop goes on to the next entry.
                if (!publish(*tx, &why))
                    qWarning("kvserver: %s", qUtf8Printable(why));
            } else if (stale(entry)) {
                remove(entry);
            }
        }
        // Before transactions had folders of their own, their files were written straight
        // under the company's folder, before the commit; a crash could leave them there.
        for (const QString &corp : companies) {
            // A company code that is not a bare file name is skipped rather than joined into a
            // path.
            if (!KvFiles::isSafeFileName(corp))
                continue;
            const QDir folder(m_root + QLatin1Char('/') + corp);
            // Only plain files directly in the company folder are listed, so transaction folders
            // are never touched by this loop.
            for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
                if (stale(file) && !owned(corp, file.fileName()))
                    remove(file);
            }
        }
    } catch (...) {
        // A lookup that throws ends the whole sweep here, and every entry not yet reached is left
        // untouched.
        qWarning("kvserver: leftover files not cleared: the database could not be read");
    }
}

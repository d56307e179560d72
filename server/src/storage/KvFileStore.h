#pragma once

#include "flow/KvTxRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The files folder: the data files and screen data files of the transactions, one sub-folder
// per company and in it one per transaction, "<corp>/<tr_acdt>-<serial_no>/", holding the
// screen data file "<req_no>.xml.gz" and the data file under its own name. Only that
// transaction ever has that folder, so no stored file is ever replaced.
//
// A submission's files are first written to ".pending/<key>/" (the key is random and stored
// with the transaction) and moved to their folder in one rename once the transaction is
// committed; a submission that fails deletes them. So a transaction's folder exists only for a
// committed transaction. A crash between the commit and the rename leaves the files pending:
// reading them, or the next start, moves them into place. Pending files of no transaction are
// deleted at start once they are old enough that no other server can still be storing them.
//
// Transactions stored before this layout (no key) keep their files at "<corp>/<req_no>.xml.gz"
// and "<corp>/<file name>", and are read there.
//
// Every name is checked to be a bare file name before it is joined to the folder.
class KvFileStore
{
public:
    KvFileStore() = default; // no folder: every name fails
    explicit KvFileStore(const QString &root) : m_root(root) { }
    QString root() const { return m_root; }

    // "CORP/NAME" split into its two checked segments; false when the path is not of that form.
    static bool splitPath(const QString &path, QString &corp, QString &name);
    // The screen data file's name: "<req_no>.xml.gz".
    static QString formName(const QString &reqNo);
    // A new random key for a submission's pending files.
    static QString newKey();

    // Writes one file of the submission keyed `key` to its pending folder.
    bool stage(const QString &key, const QString &name, const QByteArray &data, QString *error) const;
    // Moves the pending files of the committed `tx` into its folder; true when they are there.
    bool publish(const KvTxRecord &tx, QString *error) const;
    // Deletes the pending files of a submission that was not stored.
    void discard(const QString &key) const;

    bool readFormData(const KvTxRecord &tx, QByteArray &data, QString *error) const;
    bool readDataFile(const KvTxRecord &tx, QByteArray &data, QString *error) const;
    // Where those files are, for a reader that opens them itself; empty (with `error`) when the
    // transaction has none.
    QString formDataPath(const KvTxRecord &tx, QString *error) const;
    QString dataFilePath(const KvTxRecord &tx, QString *error) const;

    // At start: pending files of a committed transaction (found by `committed` from their key)
    // move into place; those of none are deleted once older than `staleSecs`, and so are files
    // of the older layout, straight in the folder of one of `companies`, that no transaction
    // has (`owned` says whether one has "<corp>/<name>"). Either lookup throws to stop the
    // sweep: a database fault must not delete anything.
    using KeyLookup = std::function<std::optional<KvTxRecord>(const QString &key)>;
    using OwnerLookup = std::function<bool(const QString &corp, const QString &name)>;
    void recover(const KeyLookup &committed, const QStringList &companies, const OwnerLookup &owned,
                 qint64 staleSecs) const;

private:
    QString pendingFolder(const QString &key) const;
    QString txFolder(const KvTxRecord &tx) const;
    QString txFilePath(const KvTxRecord &tx, const QString &name, QString *error) const;
    QString m_root;
};

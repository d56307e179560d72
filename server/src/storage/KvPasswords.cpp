/*
 * Hashes passwords with PBKDF2-HMAC-SHA256 and checks them. make draws a fresh 16-byte salt and
 * returns the salt and the derived 32-byte key as hex, with the round count. verify derives again
 * with the stored salt and rounds and compares the result byte by byte. dummyVerify spends the
 * same derivation work without any stored record.
 */
#include "KvPasswords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
// Length in bytes of every derived key, so a stored hash is 64 hex characters.
constexpr int KeyLength = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds, KeyLength);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Only the lengths end the comparison early. For equal lengths every byte is visited and each
    // difference is OR'd into diff, so the time spent does not depend on where the first mismatch
    // lies.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

KvPasswordHash KvPasswords::make(const QString &password, int rounds)
{
    QByteArray salt(16, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return {QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt, rounds).toHex()), rounds};
}

bool KvPasswords::verify(const QString &password, const KvPasswordHash &stored)
{
    // A record with no salt, no hash or a round count of zero or less never matches, whatever
    // password is given.
    if (stored.rounds <= 0 || stored.salt.isEmpty() || stored.hash.isEmpty())
        return false;
    const QByteArray salt = QByteArray::fromHex(stored.salt.toLatin1());
    const QByteArray expected = QByteArray::fromHex(stored.hash.toLatin1());
    return sameBytes(derive(password, salt, stored.rounds), expected);
}

void KvPasswords::dummyVerify(const QString &password, int rounds)
{
    derive(password, QByteArray(16, '\0'), rounds);
}

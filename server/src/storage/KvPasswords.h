#pragma once

#include <QString>

// Salted PBKDF2-HMAC-SHA256. Only the salt, the derived key and the round count are stored.
struct KvPasswordHash
{
    QString salt; // hex
    QString hash; // hex
    int rounds = 0;
};

namespace KvPasswords {
constexpr int DefaultRounds = 120000;
// The rounds for new hashes: the configured count, or DefaultRounds when none is configured.
constexpr int roundsFor(int configured)
{
    return configured > 0 ? configured : DefaultRounds;
}
KvPasswordHash make(const QString &password, int rounds = DefaultRounds);
bool verify(const QString &password, const KvPasswordHash &stored);
// Burns the same work as a verification, so an unknown user number answers no faster than a
// wrong password.
void dummyVerify(const QString &password, int rounds = DefaultRounds);
} // namespace KvPasswords

#pragma once

// What the benchmarks that drive an in-process server share: a request of a trade, a log-in,
// and giving up with a message.

#include "KvServer.h"

#include <QList>
#include <QPair>
#include <QString>

namespace Bench {
// Prints `what` and ends the program with status 1.
[[noreturn]] void die(const QString &what);
// A request of `trCode` with the body fields in order; each gets a request number of its own.
KvRequest trade(const QString &trCode, const QList<QPair<QString, QString>> &body, const QString &session);
// The session of `userNo` (demo password); dies when the log-in fails.
QString logIn(KvServer &server, const QString &userNo);
} // namespace Bench

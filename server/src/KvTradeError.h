#pragma once

#include "KvProtocol.h"

#include <QString>

// Failure of a trade: a result code, the text the user sees and the detail. Thrown anywhere
// below the dispatcher and turned into a failure answer there.
struct KvTradeError
{
    QString code;
    QString text;
    QString cause;
    // Where it arose: in the trade's own checks, in the database (a statement or transaction
    // that failed; `cause` is the database's own text, for the server's log only), or in
    // waiting for a lock longer than the trade may (the database is busy, nothing failed), or
    // in a database that cannot be reached (`cause` names the incident the log tells of).
    enum class Source { Trade, Database, Busy, Unavailable };
    Source source = Source::Trade;
};

// The result codes are the protocol's, named once in core; the server reads them as KvRet.
namespace KvRet = KvRetCode;

// Refuses the trade: throws a KvTradeError of the trade's own checks.
[[noreturn]] void kvFail(const QString &code, const QString &text, const QString &cause = {});

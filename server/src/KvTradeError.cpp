/*
 * Every refusal thrown here has source Trade, the struct's default.
 */
#include "KvTradeError.h"

void kvFail(const QString &code, const QString &text, const QString &cause)
{
    throw KvTradeError{code, text, cause};
}

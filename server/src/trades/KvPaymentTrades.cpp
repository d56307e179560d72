#include "KvTrades.h"

#include <array>

// The companies' business trades: the ones landing rules are set for and the landing engine
// decides on. Declared with their attributes; no screen serves them yet, so they have no
// function codes of their own.
void kvRegisterPaymentTrades(KvTradeRegistry &registry)
{
    // tr_code, tr_name (also the module name), attribute (the tenth character is the
    // start-amount flag; a short one reads as padded with "0").
    const QList<std::array<const char *, 3>> trades = {
        {"300001", "对外支付", "0000000000000000"},
        {"300002", "行内转账", "0000000000000000"},
        {"300003", "跨行汇款", "0000000001000000"},
        {"300010", "代发工资", "0000000001000000"},
        {"300011", "批量代扣", "000000000"},
        {"300020", "账户信息变更", "0000000001000000"},
    };
    for (const auto &trade : trades) {
        const QString name = QString::fromUtf8(trade[1]);
        registry.declare({QString::fromLatin1(trade[0]), name, name, QStringLiteral("B"),
                          QString::fromLatin1(trade[2]), KvFlows::Standard, {}});
    }
}

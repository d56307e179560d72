#pragma once

#include "KvRuleContract.h"
#include "KvTradeContext.h"

#include <QString>

// What the rule trades, their lookups and the landing trades look up alike: the stored
// placeholders for "all", the business trades rules are set for, and the companies a user may
// name; and the lookups the rule screens offer.
namespace KvRuleLookups {
// The start-amount flag of a trade attribute: its tenth character, read padded with "0" to
// 16 characters. "1": no start amount applies to rules on that trade.
QChar startAmountFlag(const QString &attribute);

// A business trade (category "B") by code; null for any other code.
const KvTradeInfo *businessTrade(const KvTradeRegistry &registry, const QString &trCode);

struct Company
{
    QString code, name, orgCode;
};

// A company rules may be set for: known, not the platform's own, and for a company user its
// own company. Anything else is refused as "企业不存在", so an answer never tells a company
// user which other companies exist.
Company requireCompany(KvTradeContext &ctx, const QString &corpCode);
// Whether `value` names no company: empty, "ALL", "全部" or "所有企业".
bool meansAllCompanies(const QString &value);

// A LIKE pattern (for LIKE ? ESCAPE '\') that finds `part` anywhere in a text, taken literally.
QString likeContaining(const QString &part);

// The rule lookups "100333", "200032", "100331" and "100332".
void serveLookups(KvTradeRegistry &registry);
} // namespace KvRuleLookups

/*
 * Translates between the rule grid's cells and the values a rule data file line holds, and
 * describes the rule screen. toLineValues rewrites one row of fields in place: the grid's mark
 * becomes the file's operation flag, the "all" texts become stored codes, and the amount and
 * operator count are rewritten only when they are not already in plain form. storedForm applies
 * the same "all" mapping to a single value, for comparing a grid value with a file value.
 * dimensionOf and codeOf convert landing dimension codes in both directions. ruleFields and screen
 * each return a static that is built on the first call.
 */
#include "KvRuleContract.h"

#include "KvDecimal.h"

namespace {
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Equal texts, with the cheap differences (length, first character) looked at inline first:
// most cells differ there.
inline bool sameText(QStringView a, QStringView b)
{
    // Two empty views are equal without reading front(), which is not valid on an empty view.
    return a.size() == b.size() && (a.isEmpty() || (a.front() == b.front() && a == b));
}

// An amount already in the file's form: no sign, no grouping, no leading zero, exactly two
// decimals, few enough digits that reading and writing it again gives the same text.
bool isPlainAmount(QStringView text)
{
    const qsizetype n = text.size();
    // Length 4 to 17, with the point third from the end: "0.50" passes, while "12.345" fails
    // because the point sits at index 2 and not at index 3.
    if (n < 4 || n > 17 || text[n - 3] != QLatin1Char('.'))
        return false;
    // A leading zero is allowed only in "0.xx". For example, "05.00" is rewritten.
    if (text[0] == QLatin1Char('0') && n != 4)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if (i != n - 3 && !isDigit(text[i]))
            return false;
    }
    return true;
}

// An operator count already written as a plain integer.
bool isPlainCount(QStringView text)
{
    const qsizetype n = text.size();
    // At most nine digits, so the value always fits an int when it is read again.
    if (n == 0 || n > 9 || (text[0] == QLatin1Char('0') && n != 1))
        return false;
    for (QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// Line fields by position (from 0, file order).
enum : int { OpFlag = 0, Corp = 3, Acno = 4, CurCode = 5, TrCode = 6, Amt = 8, AuthNum = 11 };
} // namespace

// Reads an optional minus sign and digits by hand, and falls back to toInt for anything else. For
// example, "-2" gives -2 on the fast path, " 2" goes to toInt, and "-" or "x" becomes
// Mark::Unchanged.
int KvRuleContract::markValue(QStringView cell)
{
    // Marks are short: read by hand, the general conversion only for what is not plain digits.
    const qsizetype n = cell.size();
    const bool negative = n > 0 && cell[0] == QLatin1Char('-');
    qsizetype i = negative ? 1 : 0;
    // With nine digits at most after the sign, value * 10 + digit cannot overflow.
    if (n > i && n - i <= 9) {
        int value = 0;
        for (; i < n && isDigit(cell[i]); ++i)
            value = value * 10 + (cell[i].unicode() - u'0');
        // Only when every unit after the sign was a digit. Text such as "+1" stops early and is
        // read by toInt instead.
        if (i == n)
            return negative ? -value : value;
    }
    bool ok = false;
    const int value = cell.toInt(&ok);
    return ok ? value : Mark::Unchanged;
}

bool KvRuleContract::toLineValues(KvRuleDataWriter::Fields &f, QString &amount, QString &count)
{
    // A mark that is none of the three leaves f untouched and returns false, and the caller then
    // skips the row.
    switch (markValue(f[OpFlag])) {
    case Mark::Added:
        f[OpFlag] = KvRuleData::OpAdd;
        break;
    case Mark::Deleted:
        f[OpFlag] = KvRuleData::OpDelete;
        break;
    case Mark::Changed:
        f[OpFlag] = KvRuleData::OpChange;
        break;
    default:
        return false;
    }
    // The texts of "all" become the codes the server stores; a company written "全部" (a rule
    // for all companies added in the edit dialog) stays so, as the server reads it too.
    if (sameText(f[Corp], AllCompaniesText))
        f[Corp] = StoredAll;
    if (sameText(f[Acno], AllText))
        f[Acno] = StoredAll;
    if (sameText(f[CurCode], AllText))
        f[CurCode] = StoredAllCurrency;
    if (sameText(f[TrCode], AllText))
        f[TrCode] = StoredAll;
    // f[Amt] then views the text of `amount`, so `amount` must outlive f. Text that cannot be
    // parsed becomes a default KvDecimal written with two decimals.
    if (!isPlainAmount(f[Amt])) {
        KvDecimal value;
        if (!KvDecimal::parse(f[Amt], &value))
            value = KvDecimal();
        amount = value.toString(2);
        f[Amt] = amount;
    }
    if (!isPlainCount(f[AuthNum])) {
        bool isNumber = false;
        // Trimmed before reading. For example, "02" (not plain because of the leading zero)
        // becomes "2", and a non-number becomes "0".
        const int number = f[AuthNum].trimmed().toInt(&isNumber);
        count = QString::number(isNumber ? number : 0);
        f[AuthNum] = count;
    }
    return true;
}

// Unlike toLineValues, a company written either as AllText or as AllCompaniesText maps to
// StoredAll. A grid value and a file value therefore compare equal whichever text each uses.
QString KvRuleContract::storedForm(int field, const QString &value)
{
    switch (field) {
    case Corp:
        return value == AllText || value == AllCompaniesText ? StoredAll : value;
    case Acno:
    case TrCode:
        return value == AllText ? StoredAll : value;
    case CurCode:
        return value == AllText ? StoredAllCurrency : value;
    default:
        return value;
    }
}

// The inverse of codeOf. Any code other than "0", "1" or "2" gives None.
KvLandingDimension KvRuleContract::dimensionOf(QStringView code)
{
    if (code == u"0")
        return KvLandingDimension::Organisation;
    if (code == u"1")
        return KvLandingDimension::Company;
    if (code == u"2")
        return KvLandingDimension::Account;
    return KvLandingDimension::None;
}

QString KvRuleContract::codeOf(KvLandingDimension dimension)
{
    // None, and any value outside the switch, gives an empty string.
    switch (dimension) {
    case KvLandingDimension::Organisation:
        return QStringLiteral("0");
    case KvLandingDimension::Company:
        return QStringLiteral("1");
    case KvLandingDimension::Account:
        return QStringLiteral("2");
    case KvLandingDimension::None:
        break;
    }
    return {};
}

const QStringList &KvRuleContract::ruleFields()
{
    namespace F = RuleField;
    static const QStringList fields = {
        F::LandingType, F::OrgCode,     F::OrgName,        F::VltCorpNo,      F::CorpCnName,    F::TrCode,
        F::TrName,      F::Attribute,   F::PayType,        F::Acno,           F::CurCode,       F::CurName,
        F::Acname,      F::Amt,         F::LandingOrgCode, F::LandingOrgName, F::AuthMode,      F::AuthNum,
        F::AuthUserNo1, F::AuthUserNo2, F::AuthUserNo3,    F::AuthUserName1,  F::AuthUserName2, F::AuthUserName3,
        F::SetBy,       F::SetTime,     F::WaitSerialNo,
    };
    return fields;
}

const KvScreenContract &KvRuleContract::screen()
{
    // The fifteen grid columns and their captions are in the data file's field order, because
    // compareRules and screenFor index them by field position. "colStartAmount" is the separate
    // column holding the start amount as the grid shows it.
    static const KvScreenContract contract{
        {Batch},
        QStringLiteral("frmFallAuditingRoleSetList"),
        {},
        KvScreenRuleGrid{
            QStringLiteral("grdList"),
            {QStringLiteral("colControlFlag"), QStringLiteral("colFallTypeCode"), QStringLiteral("colOrgCode"),
             QStringLiteral("colCorpCode"), QStringLiteral("colAccNo"), QStringLiteral("colCurrCode"),
             QStringLiteral("colTradeCode"), QStringLiteral("colTransferTypeCode"), QStringLiteral("colAmount"),
             QStringLiteral("colFallOrganCode"), QStringLiteral("colActionModeCode"), QStringLiteral("colActionCount"),
             QStringLiteral("colUserCode1"), QStringLiteral("colUserCode2"), QStringLiteral("colUserCode3")},
            {QStringLiteral("操作"), QStringLiteral("落地维度"), QStringLiteral("机构"), QStringLiteral("企业"),
             QStringLiteral("账号"), QStringLiteral("币种"), QStringLiteral("交易码"), QStringLiteral("转账类型"),
             QStringLiteral("起始金额"), QStringLiteral("落地机构"), QStringLiteral("操作模式"),
             QStringLiteral("操作人数"), QStringLiteral("柜员代码1"), QStringLiteral("柜员代码2"),
             QStringLiteral("柜员代码3")},
            QStringLiteral("colStartAmount"),
        },
    };
    return contract;
}

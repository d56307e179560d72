/*
 * Checks that a screen's captured state agrees with the values a transaction applies, and builds
 * such a screen state from those values. contractFor picks the screen contract whose trade codes
 * include a code. compare checks the form name, then walks the contract's fields, reading each
 * control as its comparison kind requires and normalising it before comparing. For a contract with
 * a rule grid, compare then matches the pending grid rows to the data file's lines in order. The
 * first disagreement comes back as a mismatch, which refusal and detail turn into text. screenFor
 * goes the other way, writing every value in the control form that compare reads back.
 */
#include "KvScreenContract.h"

#include "KvDecimal.h"
#include "KvLandingContract.h"
#include "KvLandingTaskContract.h"
#include "KvLimitContract.h"
#include "KvPaymentContract.h"
#include "KvRuleContract.h"

#include <QDate>

namespace {
const QString kDateOnWire = QStringLiteral("yyyyMMdd");
const QString kNone = QStringLiteral("（无）");
const QString kGrid = QStringLiteral("grid");

KvScreenMismatch mismatch(const QString &caption, const QString &field, const QString &shown, const QString &applied)
{
    return {caption, field, shown, applied};
}

// A date as a screen shows it, as it travels: "yyyyMMdd"; anything that is no date as it is.
QString dateOnWire(const QString &shown)
{
    const QString text = shown.trimmed();
    // Formats are tried in this order. A text matching none of them, such as a blank, comes back
    // trimmed and unchanged.
    for (const char *format : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy.MM.dd", "yyyyMMdd"}) {
        const QDate date = QDate::fromString(text, QLatin1String(format));
        if (date.isValid())
            return date.toString(kDateOnWire);
    }
    return text;
}

// A combo box's chosen code: its value, when its entries (if it keeps any) have the chosen one
// at that code. Restoring selects by the value, else by the index: a value that is not the
// chosen entry's would show one thing and say another.
std::optional<QString> comboCode(const KvScreenControl &c)
{
    // With no items the value is taken as it stands. With a valid index the value counts only if
    // the item there has that code. With no valid index only an empty value is accepted, so an
    // index of -1 with value "A" gives nullopt.
    const QString value = c.value(u"value");
    if (c.Items.isEmpty())
        return value;
    bool ok = false;
    const int index = c.value(u"index").toInt(&ok);
    if (ok && index >= 0 && index < c.Items.size())
        return c.Items.at(index).first == value ? std::optional(value) : std::nullopt;
    return value.isEmpty() ? std::optional(value) : std::nullopt;
}

// What the control holds for the comparison; nothing when the control cannot be read so.
std::optional<QString> shownValue(const KvScreenControl &c, KvScreenCompare how)
{
    const QString &kind = c.Kind;
    switch (how) {
    case KvScreenCompare::Text:
    case KvScreenCompare::OneLine:
        return c.value(u"text");
    case KvScreenCompare::Code:
        if (kind == QLatin1String("combo"))
            return comboCode(c);
        if (kind == QLatin1String("buttonedit"))
            return c.value(u"code");
        if (kind == QLatin1String("codeselect")) {
            // The chosen entry's code, or what was typed when none is chosen.
            bool ok = false;
            const int index = c.value(u"index").toInt(&ok);
            if (ok && index >= 0 && index < c.Items.size())
                return c.Items.at(index).first;
            return c.value(u"text");
        }
        return c.value(u"text");
    case KvScreenCompare::Amount:
        // A blank numeric control reads as an empty string, which sameAmount matches only to an
        // empty applied value.
        return c.value(u"blank") == QLatin1String("1") ? QString() : c.value(u"value");
    case KvScreenCompare::Date:
        return kind == QLatin1String("date") ? c.value(u"value") : c.value(u"text");
    }
    // Reached only for a comparison kind outside the cases above.
    return std::nullopt;
}

bool sameAmount(const QString &shown, const QString &applied)
{
    // Both sides empty agree, and exactly one side empty disagrees. Otherwise the shown value,
    // rounded to two places, must equal the applied value as parsed. Text that fails to parse on
    // either side disagrees.
    const QString a = shown.trimmed(), b = applied.trimmed();
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    KvDecimal x, y;
    return KvDecimal::parse(a, &x) && KvDecimal::parse(b, &y) && x.rounded(2) == y;
}

// The shown value the way the comparison reads it, for the refusal.
QString normalised(KvScreenCompare how, const QString &shown)
{
    // Also used for the mismatch's shown text, so a refusal shows the value in the form it was
    // compared in.
    switch (how) {
    case KvScreenCompare::Amount: {
        KvDecimal value;
        return KvDecimal::parse(shown, &value) ? value.toString(2) : shown.trimmed();
    }
    case KvScreenCompare::Date:
        return dateOnWire(shown);
    case KvScreenCompare::OneLine:
        return KvScreenCheck::oneLine(shown);
    default:
        return shown.trimmed();
    }
}

bool agrees(KvScreenCompare how, const QString &shown, const QString &applied)
{
    // Only the shown side is normalised; the applied side is just trimmed. An applied date must
    // therefore already be in "yyyyMMdd" form.
    if (how == KvScreenCompare::Amount)
        return sameAmount(shown, applied);
    return normalised(how, shown) == applied.trimmed();
}

// A line's values as the file holds them, for a refusal.
QString lineText(const KvRuleDataWriter::Fields &fields)
{
    QStringList values;
    for (QStringView v : fields)
        values << v.toString();
    return values.join(QLatin1Char('|'));
}

// The pending rows of the rule grid against the data file's lines, in order.
std::optional<KvScreenMismatch> compareRules(const KvScreenRuleGrid &grid, const KvScreenData &screen,
                                             const QList<KvRuleDataRow> &lines)
{
    // The position of AMT in the data file's field order.
    constexpr int kAmt = 8;
    const KvScreenControl *c = screen.control(grid.Control);
    // With no grid control, or a control of another kind, the refusal reports how many rules the
    // file holds.
    if (!c || c->Kind != kGrid)
        return mismatch(QStringLiteral("待提交规则"), grid.Control, kNone, QStringLiteral("%1条").arg(lines.size()));
    std::array<int, KvRuleData::FieldCount> column{};
    for (int i = 0; i < KvRuleData::FieldCount; ++i)
        column[i] = int(c->Columns.indexOf(grid.Columns[i]));
    const int shownAmount = int(c->Columns.indexOf(grid.ShownAmountColumn));
    // The default mark for rows whose mark cell is absent. toLineValues skips such rows.
    const QString unchanged = QString::number(KvRuleContract::Mark::Unchanged);

    int pending = 0;
    for (int row = 0; row < c->Rows.size(); ++row) {
        std::array<QString, KvRuleData::FieldCount> cells;
        KvRuleDataWriter::Fields f;
        for (int i = 0; i < KvRuleData::FieldCount; ++i) {
            bool present = false;
            cells[i] = c->cell(row, column[i], &present);
            // A row that leaves out its mark keeps the column's default: unchanged.
            if (i == 0 && !present)
                cells[i] = unchanged;
            f[i] = cells[i];
        }
        QString amount, count;
        // Rows marked unchanged or with an unknown mark are not pending and take no file line.
        if (!KvRuleContract::toLineValues(f, amount, count))
            continue;
        const QString rule = QStringLiteral("第%1条待提交规则").arg(++pending);
        // The grid holds more pending rows than the file holds lines.
        if (pending > lines.size())
            return mismatch(rule, QString(), lineText(f), kNone);
        const KvRuleDataWriter::Fields line = KvRuleDataWriter::fieldsOf(lines.at(pending - 1));
        for (int i = 0; i < KvRuleData::FieldCount; ++i) {
            // Both sides go through storedForm, so an "all" text and its stored code compare
            // equal. The amount is compared numerically because the grid may write it in another
            // form.
            const QString shown = KvRuleContract::storedForm(i, f[i].toString());
            const QString applied = KvRuleContract::storedForm(i, line[i].toString());
            const bool same = i == kAmt ? sameAmount(shown, applied) : shown == applied;
            if (!same)
                return mismatch(rule + QStringLiteral("的") + grid.Captions[i], KvRuleData::fieldNames().at(i), shown,
                                applied);
        }
        // The start amount the grid shows is the one applied; none shown is none at all.
        const QString shownStart = c->cell(row, shownAmount).trimmed();
        // A blank shown start amount is compared as zero.
        const bool startAgrees = shownStart.isEmpty() ? sameAmount(QStringLiteral("0"), line[kAmt].toString())
                                                      : sameAmount(shownStart, line[kAmt].toString());
        if (!startAgrees)
            return mismatch(rule + QStringLiteral("的") + grid.Captions[kAmt], KvRuleData::fieldNames().at(kAmt),
                            shownStart.isEmpty() ? kNone : shownStart, line[kAmt].toString());
    }
    if (pending < lines.size())
        return mismatch(QStringLiteral("数据文件第%1行").arg(pending + 2), QString(), kNone,
                        lineText(KvRuleDataWriter::fieldsOf(lines.at(pending))));
    return std::nullopt;
}
} // namespace

const KvScreenContract *KvScreenCheck::contractFor(QStringView trCode)
{
    // The first contract in this fixed order whose trade codes contain the code wins. nullptr
    // means no screen is known for it.
    for (const KvScreenContract *contract :
         {&KvLimitContract::screen(), &KvPaymentContract::screen(), &KvLandingContract::screen(),
          &KvRuleContract::screen(), &KvLandingTaskContract::standInScreen(),
          &KvLandingTaskContract::withdrawalScreen(), &KvLandingTaskContract::reassignmentScreen()}) {
        if (contract->TradeCodes.contains(trCode))
            return contract;
    }
    return nullptr;
}

std::optional<KvScreenMismatch> KvScreenCheck::compare(const KvScreenContract &contract, const KvScreenData &screen,
                                                       const QHash<QString, QString> &applied,
                                                       const QList<KvRuleDataRow> &ruleLines)
{
    // A different form fails before any field is read.
    if (screen.FormName != contract.FormName)
        return mismatch(QStringLiteral("界面"), QStringLiteral("form"), screen.FormName, contract.FormName);
    // Fields are checked in contract order, and only the first failure is returned. A missing
    // control, a control of another kind, a combo whose entry and code disagree, and a differing
    // value each give their own shown text.
    for (const KvScreenField &field : contract.Fields) {
        const QString value = applied.value(field.Field);
        const KvScreenControl *control = screen.control(field.Control);
        if (!control)
            return mismatch(field.Caption, field.Field, kNone, value);
        if (control->Kind != field.Kind)
            return mismatch(field.Caption, field.Field, QStringLiteral("（%1控件）").arg(control->Kind), value);
        const std::optional<QString> shown = shownValue(*control, field.How);
        if (!shown)
            return mismatch(field.Caption, field.Field, QStringLiteral("（所选项与代码不符）"), value);
        if (!agrees(field.How, *shown, value))
            return mismatch(field.Caption, field.Field, normalised(field.How, *shown), value);
    }
    // The rule grid is compared only once every field agrees.
    if (contract.RuleGrid)
        return compareRules(*contract.RuleGrid, screen, ruleLines);
    return std::nullopt;
}

QString KvScreenCheck::refusal(const KvScreenMismatch &m)
{
    return Disagrees + QStringLiteral("：") + m.Caption;
}

QString KvScreenCheck::detail(const KvScreenMismatch &m)
{
    // The field name leads when known. Mismatches about the number of rules carry an empty Field
    // and show only the values.
    const QString values = QStringLiteral("界面为“%1”，交易为“%2”").arg(m.Shown, m.Applied);
    return m.Field.isEmpty() ? values : m.Field + QStringLiteral("：") + values;
}

QString KvScreenCheck::oneLine(const QString &text)
{
    // Lone LFs are first made into CR LF, and then every CR LF is removed after trimming. For
    // example, "a\r\nb\nc" becomes "abc", while a CR inside the text that has no LF after it
    // stays.
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return line.trimmed().remove(QStringLiteral("\r\n"));
}

QByteArray KvScreenCheck::screenFor(const KvScreenContract &contract, const QHash<QString, QString> &applied,
                                    const QList<KvRuleDataRow> &ruleLines)
{
    // Each value is written in the control form that shownValue reads back, so compare on the
    // result agrees with the same applied values.
    KvScreenDataWriter w(contract.FormName);
    for (const KvScreenField &field : contract.Fields) {
        const QString v = applied.value(field.Field);
        const QString &kind = field.Kind;
        w.beginControl(field.Control, kind);
        if (kind == QLatin1String("combo") || kind == QLatin1String("codeselect")) {
            // An empty combo value gets index -1 and no item, and comboCode accepts it because the
            // value is empty. Otherwise, index 0 points at the single item (v, v), so the chosen
            // code equals the value. A codeselect always gets its item, so index 0 is always
            // valid.
            w.value(QStringLiteral("index"),
                    v.isEmpty() && kind == QLatin1String("combo") ? QStringLiteral("-1") : QStringLiteral("0"));
            if (kind == QLatin1String("combo"))
                w.value(QStringLiteral("value"), v);
            w.value(QStringLiteral("text"), v);
            if (!v.isEmpty() || kind == QLatin1String("codeselect"))
                w.item(v, v);
        } else if (kind == QLatin1String("buttonedit")) {
            w.value(QStringLiteral("text"), v);
            w.value(QStringLiteral("code"), v);
        } else if (kind == QLatin1String("numeric")) {
            // An empty amount is written as value "0" with blank "1", which shownValue reads back
            // as empty.
            w.value(QStringLiteral("value"), v.isEmpty() ? QStringLiteral("0") : v);
            w.value(QStringLiteral("blank"), v.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (kind == QLatin1String("date")) {
            w.value(QStringLiteral("value"), v);
        } else if (field.How == KvScreenCompare::Date) {
            // Dates travel as "yyyyMMdd" and are shown as "yyyy-MM-dd", a form dateOnWire reads
            // back. A value that is not such a date is written as it is.
            const QDate date = QDate::fromString(v, kDateOnWire);
            w.value(QStringLiteral("text"), date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : v);
        } else {
            w.value(QStringLiteral("text"), v);
        }
        w.endControl();
    }
    if (contract.RuleGrid) {
        const KvScreenRuleGrid &grid = *contract.RuleGrid;
        w.beginControl(grid.Control, kGrid);
        for (const KvRuleDataRow &line : ruleLines) {
            const KvRuleDataWriter::Fields f = KvRuleDataWriter::fieldsOf(line);
            w.beginRow();
            for (int i = 0; i < KvRuleData::FieldCount; ++i) {
                QString cell = f[i].toString();
                if (i == 0) {
                    using namespace KvRuleContract;
                    // The file's operation flag becomes the grid mark that toLineValues turns back
                    // into the flag. Any other flag is written unchanged.
                    cell = cell == KvRuleData::OpAdd   ? QString::number(Mark::Added)
                        : cell == KvRuleData::OpDelete ? QString::number(Mark::Deleted)
                        : cell == KvRuleData::OpChange ? QString::number(Mark::Changed)
                                                       : cell;
                }
                w.cell(grid.Columns[i], cell);
            }
            KvDecimal start;
            // The shown start amount column gets the parsed amount formatted with two decimals. An
            // amount that cannot be parsed is written as the file holds it.
            w.cell(grid.ShownAmountColumn, KvDecimal::parse(line.Amt, &start) ? start.toString(2, true) : line.Amt);
            w.endRow();
        }
        w.endControl();
    }
    return w.finish();
}

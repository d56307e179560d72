/*
 * Decides whether a screen restored for viewing, checking or approval shows what the server stores
 * for its transaction. KvCheckRestoredScreen reads the stored trade code, company code and request
 * fields through a lookup exchange, picks the trade's screen contract, and fetches the rule data
 * file when the contract has a rule grid. It then re-reads the screen's own saved form data and
 * hands both sides to KvScreenCheck::compare. Each failure along the way becomes the user-facing
 * text it returns; an empty result means nothing stops the user going on.
 */
#include "KvShownCheck.h"

#include "KvBaseForms.h"
#include "KvExchange.h"
#include "KvFiles.h"
#include "KvFormData.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "KvScreenContract.h"

#include <QFile>
#include <QHash>

namespace {

// What the server stores for the transaction: its trade, company and request fields ("900013").
struct Stored
{
    QString trCode, corpCode;
    // Request fields keyed by name; when a name repeats, only its first row is kept, and "tr_code"
    // is added so the contract can compare it like any other field.
    QHash<QString, QString> fields;
};

// Sends the transaction lookup keyed by serial number and trade date, without a wait window, and
// fills `stored` from the answer's body and rows; returns what KvRunLookup returns, below zero on
// failure with `text` and `cause` set.
int readStored(const TTradeSerialInfo &serial, Stored &stored, QString &text, QString &cause)
{
    KvExchangeSteps steps;
    steps.TradeCode = KvHostTrade::Transaction;
    steps.WaitWindow = false;
    steps.Body = [&serial](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, QStringLiteral("serial_no"), serial.SerialNo);
        doc.AppendChildNode(KvSection::Body, QStringLiteral("tr_acdt"), serial.TradeDate);
    };
    steps.Answer = [&stored](TKvXMLDoc &doc, TKvStrQuery &rows, QString &, QString &) {
        stored.trCode = doc.GetChildNodeText(KvSection::Body, QStringLiteral("tr_code"));
        stored.corpCode = doc.GetChildNodeText(KvSection::Body, QStringLiteral("corp_code"));
        for (int row = 1; row <= rows.RecordCount(); ++row) {
            const QString name = rows.GetFieldValue(QStringLiteral("name"), row);
            // The first occurrence wins: if the rows list "amount" twice, the second value is
            // ignored.
            if (!stored.fields.contains(name))
                stored.fields.insert(name, rows.GetFieldValue(QStringLiteral("value"), row));
        }
        // Inserted after the rows, so the body's trade code replaces any row named "tr_code".
        stored.fields.insert(QStringLiteral("tr_code"), stored.trCode);
        return 0;
    };
    return KvRunLookup(nullptr, nullptr, steps, QStringLiteral("读取交易数据出错！"), text, cause);
}

// The rule data file the server keeps with a rule batch, read as the server reads it.
int readRuleLines(const Stored &stored, QList<KvRuleDataRow> &lines, QString &text)
{
    // The file's name, field count and record count all come from the stored request fields; the
    // file is fetched from the company's folder on the server into the temporary folder.
    const QString name = stored.fields.value(KvRuleContract::FileName);
    const QString local = KvGetTempPath() + name;
    if (KvRecvFile(stored.corpCode + QLatin1Char('/') + name, local, text) < 0)
        return -1;
    QFile file(local);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    file.close();
    // The local copy is removed whether or not it could be read; only its bytes are kept.
    QFile::remove(local);
    KvRuleDataFault fault;
    if (!opened
        || !KvRuleData::read(bytes, stored.fields.value(KvRuleContract::FieldNum).toInt(),
                             stored.fields.value(KvRuleContract::RecordNum).toInt(), lines, fault)) {
        // When the file could not be opened the local path is reported, otherwise the parser's
        // message.
        text = QStringLiteral("读取规则数据文件出错：") + (opened ? fault.Message : local);
        return -1;
    }
    return 0;
}
} // namespace

bool KvComparesRestoredScreen(int actionKind)
{
    // Only these three kinds compare; every other kind skips the check.
    return actionKind == KvActionKind::View || actionKind == KvActionKind::Check || actionKind == KvActionKind::Approve;
}

QString KvCheckRestoredScreen(const TfrmModuleBase &screen)
{
    const TTradeSerialInfo &serial = screen.FTradeSerialInfo;
    // A screen opened without a stored transaction has nothing to compare with.
    if (serial.SerialNo.isEmpty())
        return QString();
    Stored stored;
    QString text, cause;
    if (readStored(serial, stored, text, cause) < 0)
        return cause.isEmpty() ? text : text + QStringLiteral("\r\n") + cause;
    const KvScreenContract *contract = KvScreenCheck::contractFor(stored.trCode);
    // A trade with no contract is not one submitted from a screen, so there is nothing to compare.
    if (!contract)
        return QString();
    QList<KvRuleDataRow> lines;
    // Rule lines are fetched only when the contract has a rule grid; otherwise `lines` stays
    // empty.
    if (contract->RuleGrid && readRuleLines(stored, lines, text) < 0)
        return text;
    // The screen as it now stands, read back as the server reads a submitted one.
    KvScreenData shown;
    QString why;
    // The screen is saved and parsed by the same reader the server uses, so both sides are
    // compared in one form.
    if (!KvScreenData::read(KvFormData::save(&screen), shown, &why))
        return KvScreenCheck::Malformed + QStringLiteral("：") + why;
    // A mismatch comes back only when something differs; its refusal and its detail become the two
    // lines of the message.
    if (const auto mismatch = KvScreenCheck::compare(*contract, shown, stored.fields, lines))
        return KvScreenCheck::refusal(*mismatch) + QStringLiteral("\r\n") + KvScreenCheck::detail(*mismatch);
    return QString();
}

#pragma once

// The rule data file: the batch of rule changes that travels with one rule submission as a
// bar-separated text file, written by the rule list and read by the server.
//
//   OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|PAY_TYPE|AMT|LUODI_ORGCODE|
//   AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|AUTH_USERNO3|            (one header line)
//   0|1|0101|10000001|ALL|AL|ALL|1|5000.00|0101|1|1|T101|||              (one line per rule)
//
// Every line ends with CR LF, the last one too, and each of the 15 fields is followed by "|".
// Values stand as they are, without trimming, quoting or escaping; so a value holding "|",
// CR or LF cannot be written, and the writer refuses it. The reader takes nothing but this
// form and says where the first fault lies.

#include "KvCoreExport.h"
#include "KvTextEncoding.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QStringView>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// One rule line, its fields in file order.
struct KVCORE_EXPORT KvRuleDataRow
{
    QString OpFlag;      // KvRuleData::OpAdd, OpDelete or OpChange
    QString LandingType; // landing dimension code
    QString OrgCode;
    QString VltCorpNo; // "ALL": every company
    QString AcNo;      // "ALL": every account
    QString CurCode;   // "AL": every currency
    QString TrCode;    // "ALL": every trade
    QString PayType;
    QString Amt;            // start amount, "0.00"
    QString LandingOrgCode; // landing organisation
    QString AuthMode;
    QString AuthNum; // number of operators, a plain integer
    QString AuthUserNo1;
    QString AuthUserNo2;
    QString AuthUserNo3;

    bool operator==(const KvRuleDataRow &) const = default;
};

// Where a rule data file is at fault: `Line` counts the file's lines from 1 (the header), 0
// for what the request stated; `Field` counts a line's fields from 1, 0 for the whole line.
struct KVCORE_EXPORT KvRuleDataFault
{
    int Line = 0;
    int Field = 0;
    QString Message; // for the user, naming line and field
};

namespace KvRuleData {
constexpr int FieldCount = 15;
inline const QString OpAdd = QStringLiteral("0");
inline const QString OpDelete = QStringLiteral("1");
inline const QString OpChange = QStringLiteral("2");

// OP_FLAG to AUTH_USERNO3, as the header names them.
KVCORE_EXPORT const QStringList &fieldNames();

// Reads a file as KvRuleDataWriter writes it in the host's default encoding (UTF-8; the byte
// order mark is optional). `fieldCount` and `recordCount` are what the request states: 15
// fields a line and the number of rule lines. On any fault: false, `rows` empty, `fault` set
// to the first one met reading from the top.
KVCORE_EXPORT bool read(QByteArrayView bytes, int fieldCount, int recordCount, QList<KvRuleDataRow> &rows,
                        KvRuleDataFault &fault);
} // namespace KvRuleData

// Builds a rule data file in memory and saves it at once, or writes it as it goes (begin,
// append..., finish). The lines are kept as UTF-8, the host's default encoding, so that a
// batch of any size is written without a second copy.
class KVCORE_EXPORT KvRuleDataWriter
{
public:
    KvRuleDataWriter();  // holds the header line
    ~KvRuleDataWriter(); // a file begun and not finished is removed
    KvRuleDataWriter(const KvRuleDataWriter &) = delete;
    KvRuleDataWriter &operator=(const KvRuleDataWriter &) = delete;

    // Appends one rule line. A value holding "|", CR or LF cannot stand in the file: false,
    // nothing appended, and `fault` names the rule (Line 1 = the first rule) and the field.
    bool append(const KvRuleDataRow &row, KvRuleDataFault *fault = nullptr);
    // The same from the fields in file order, as views into where they are kept (the rule
    // list passes its grid's cells without copying them).
    using Fields = std::array<QStringView, KvRuleData::FieldCount>;
    bool append(const Fields &fields, KvRuleDataFault *fault = nullptr);
    // A row's fields in file order, as views into the row.
    static Fields fieldsOf(const KvRuleDataRow &row);
    // One line encoded ahead, for a caller that keeps lines ready as its rows change: the
    // bytes append() would write for `fields`, CR LF included. False, `line` empty and the
    // 0-based field in `badField`, when a value holds "|", CR or LF.
    static bool encodeLine(const Fields &fields, QByteArray &line, int *badField = nullptr);
    // Appends `count` lines as encodeLine made them, one after the other in `lines` (a long
    // run is written to the file without being copied). False, nothing appended, for bytes
    // that do not end a line.
    bool appendLines(QByteArrayView lines, int count = 1);
    int recordCount() const { return m_records; }
    // Room for `chars` more characters, so that a large batch grows the text once (not when
    // writing as it goes: the text is then held a block at a time).
    void reserve(qsizetype chars);

    // The file's text as held in memory: all of it unless the writer writes as it goes.
    QString text() const;
    // Writes the file in one write in `encoding`, with its preamble, replacing any file of
    // that name. False with `error` when it cannot be written (a file may be left behind).
    bool save(const QString &path, const KvTextEncoding &encoding, QString *error = nullptr) const;

    // Writes the file while the lines are appended, replacing any file of that name: begun
    // before the first append, the preamble and header go out at once and then a block of
    // lines at a time, so that a batch of any size needs neither its whole text in memory nor
    // fresh memory for it. Only UTF-8 is written so; another encoding keeps the text in memory
    // and finish() saves it. False with `error` when the file cannot be created.
    bool begin(const QString &path, const KvTextEncoding &encoding, QString *error = nullptr);
    // Writes the rest and closes the file. False with `error` when a write failed; the file
    // is then removed, as it is when the writer goes away unfinished.
    bool finish(QString *error = nullptr);

private:
    void writeHeld();
    char *room(qsizetype bytes);             // at least `bytes` free after what is held
    void took(qsizetype bytes, int records); // lines put there; a full block goes out

    QByteArray m_utf8; // m_used bytes of it hold the file (since the last block written)
    qsizetype m_used = 0;
    int m_records = 0;
    // Begun: where the file goes and how; m_file is set while it is written as it goes.
    QString m_path;
    std::optional<KvTextEncoding> m_encoding;
    std::unique_ptr<QFile> m_file;
    QString m_error;
};

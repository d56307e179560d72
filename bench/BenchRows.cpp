/*
 * Builds repeatable sample rows for the bank approval list and writes them again as plain XML for
 * a reference parser. approvalRows adds the fields in approvalFields order, then fills each row
 * from one fixed-seed generator, so a given count always yields the same table. elementPerFieldXml
 * reads the field names and cells back from that table. approvalColumns is a separate list in grid
 * order, where some fields appear twice.
 */
#include "BenchRows.h"

#include "KvLandingContract.h"

#include <QDate>

#include <random>

namespace Bench {

// The bank approval list's columns by the field each shows (some show one field twice: its
// code and its text), in grid order.
const QStringList &approvalColumns()
{
    namespace T = KvLandingContract::TaskField;
    // Built once, on the first call. DealFlag, Stat, CurCode, CrdrFlag and OppCurCode each appear
    // twice, giving 34 entries over 29 distinct fields. The second copies sit at positions 11, 14,
    // 21, 24 and 29.
    static const QStringList columns = {
        T::OrderNo,    T::SubOrderNo, T::SerialNo,  T::TrAcdt,    T::TrTime,     T::DealSerialNo, T::DealCorpNo,
        T::DealReqNo,  T::OpUserName, T::OpTime,    T::DealFlag,  T::DealFlag,   T::Message,      T::Stat,
        T::Stat,       T::TrCode,     T::TrName,    T::VltCorpNo, T::CorpCnName, T::Acno,         T::CurCode,
        T::CurCode,    T::Acname,     T::CrdrFlag,  T::CrdrFlag,  T::Amt,        T::FeeAmt,       T::OppAcno,
        T::OppCurCode, T::OppCurCode, T::OppAcname, T::Purpose,   T::Postscript, T::ReqNo};
    return columns;
}

const QStringList &approvalFields()
{
    // approvalRows writes its values list by position, so its 29 entries must follow this field
    // order exactly.
    return KvLandingContract::taskFields();
}

namespace {
// Returns n random decimal digits, one generator draw each; for n = 5 a result could be "04917".
// Every call advances rng by n, so adding or removing a call shifts all later values.
QString digits(std::mt19937 &rng, int n)
{
    QString s(n, u'0');
    for (int i = 0; i < n; ++i)
        s[i] = QChar(u'0' + char16_t(rng() % 10));
    return s;
}

template <size_t N>
QString pick(std::mt19937 &rng, const char *const (&list)[N])
{
    // Takes one draw, modulo the array length N that the template deduces, and decodes the chosen
    // entry as UTF-8.
    return QString::fromUtf8(list[rng() % N]);
}
} // namespace

TKvStrQuery approvalRows(int rows)
{
    static const char *const companies[] = {
        "上海浦江国际贸易有限公司", "北京华信科技股份有限公司", "深圳市前海供应链管理有限公司",
        "广州白云机械制造有限公司", "杭州西湖电子商务有限公司", "成都天府物流集团有限公司",
        "A&B进出口有限公司",        "南京紫金建设工程有限公司"};
    static const char *const names[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "欧阳晓明"};
    static const char *const tradeNames[] = {"单笔对外支付", "批量代发工资", "内部资金划拨", "跨行转账"};
    static const char *const tradeCodes[] = {"542001", "542101", "542201", "542301"};
    static const char *const purposes[] = {"货款", "工资", "往来款", "服务费", "设备采购款", "差旅费报销"};
    static const char *const messages[] = {"", "同意", "金额超限，请补充合同材料", "已核实|同意付款", "退回"};
    static const char *const stats[] = {"0", "1", "5", "9"};

    // Fixed seed: the same count gives the same rows. Because rows are drawn in order,
    // approvalRows(20) equals the first 20 rows of approvalRows(100000).
    std::mt19937 rng(20240315u);
    KvTable table;
    // Fields go in before any row, so the field indexes that setCell uses below already exist.
    for (const QString &f : approvalFields())
        table.addField(f);
    const QDate base(2024, 1, 2);
    for (int r = 0; r < rows; ++r) {
        // Adds up to 364 days to 2 January 2024, so dates run from 20240102 to 20241231 (2024 is a
        // leap year).
        const QString date = base.addDays(int(rng() % 365)).toString(QStringLiteral("yyyyMMdd"));
        // Builds HHmmss with each part zero-padded: 7, 5 and 9 give "070509".
        const QString time = QStringLiteral("%1%2%3")
                                 .arg(rng() % 24, 2, 10, QLatin1Char('0'))
                                 .arg(rng() % 60, 2, 10, QLatin1Char('0'))
                                 .arg(rng() % 60, 2, 10, QLatin1Char('0'));
        // Two rows in three count as processed. An unprocessed row leaves its deal fields empty
        // and skips their draws, since only the chosen branch of ?: is evaluated.
        const bool processed = rng() % 3 != 0;
        // Two digits: 7 becomes "07", so AMT reads like "123456.07".
        const QString cents = QString::number(rng() % 100).rightJustified(2, u'0');
        // A braced list evaluates its elements left to right, which fixes the draw order and keeps
        // the rows the same on every compiler.
        const QStringList values = {
            QString::number(1 + rng() % 3),                                            // ORDER_NO
            QString::number(1 + rng() % 2),                                            // sub_order_no
            date + digits(rng, 8),                                                     // SERIAL_NO
            date,                                                                      // TR_ACDT
            time,                                                                      // TR_TIME
            processed ? date + digits(rng, 8) : QString(),                             // DEAL_SERIAL_NO
            QStringLiteral("10000") + digits(rng, 5),                                  // deal_corp_no
            processed ? date + time + digits(rng, 9) : QString(),                      // deal_req_no
            processed ? pick(rng, names) : QString(),                                  // OP_USERNAME
            processed ? date + time : QString(),                                       // OP_TIME
            processed ? QString::number(1 + rng() % 3) : QString(),                    // DEAL_FLAG
            processed ? pick(rng, messages) : QString(),                               // MESSAGE
            pick(rng, stats),                                                          // STAT
            pick(rng, tradeCodes),                                                     // TR_CODE
            pick(rng, tradeNames),                                                     // TR_NAME
            QStringLiteral("10000") + digits(rng, 5),                                  // VLT_CORP_NO
            pick(rng, companies),                                                      // CORP_CN_NAME
            QStringLiteral("3100") + digits(rng, 15),                                  // ACNO
            QStringLiteral("01"),                                                      // CUR_CODE
            pick(rng, companies),                                                      // ACNAME
            QString::number(1 + rng() % 2),                                            // CRDR_FLAG
            QString::number(rng() % 5000000) + u'.' + cents,                           // AMT
            QString::number(rng() % 200) + QStringLiteral(".00"),                      // FEE_AMT
            QStringLiteral("6222") + digits(rng, 15),                                  // OPP_ACNO
            QStringLiteral("01"),                                                      // OPP_CUR_CODE
            pick(rng, companies),                                                      // OPP_ACNAME
            pick(rng, purposes),                                                       // PURPOSE
            rng() % 4 == 0 ? QStringLiteral("合同号HT-") + digits(rng, 6) : QString(), // POSTSCRIPT
            date + time + digits(rng, 9),                                              // REQ_NO
        };
        // appendRow gives the new row's index; values[f] lands in field f.
        const int row = table.appendRow();
        for (int f = 0; f < values.size(); ++f)
            table.setCell(f, row, values[f]);
    }
    TKvStrQuery query;
    query.Table() = table;
    return query;
}

QByteArray elementPerFieldXml(const TKvStrQuery &rows)
{
    const KvTable &t = rows.Table();
    QList<QByteArray> tags;
    for (const QString &f : t.fieldNames())
        tags.append(f.toUtf8());
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rows>");
    for (int r = 0; r < t.rowCount(); ++r) {
        out.append("<row>");
        for (int f = 0; f < t.fieldCount(); ++f) {
            QByteArray value = t.cell(f, r).toUtf8();
            // & is escaped first; escaping it after < and > would turn &lt; into &amp;lt;.
            value.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
            // Each cell becomes <FIELD>value</FIELD> under its field name; an empty cell gives an
            // empty element.
            out.append('<').append(tags[f]).append('>').append(value).append("</").append(tags[f]).append('>');
        }
        out.append("</row>");
    }
    out.append("</rows>");
    return out;
}

} // namespace Bench

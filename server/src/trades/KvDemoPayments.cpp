/*
 * Fills the database with demo payments by running the registered trade handlers as the demo users
 * would, all inside one transaction. plan() lists every payment: the company prefix that names its
 * users, trade code, account, currency, amount in cents, what becomes of it and the tellers'
 * decisions. seed() walks that list in order. It submits each payment as the maker, with a gzipped
 * payment screen built by FormWriter, then moves it on by flow steps or a change. For approved
 * ones it also posts each teller's decision with a processing screen. A KvTradeError raised on the
 * way stops the walk before the commit and comes back as error text.
 */
#include "KvDemoPayments.h"

#include "KvFiles.h"
#include "KvHostContract.h"
#include "KvLandingContract.h"
#include "KvPaymentContract.h"
#include "KvProtocol.h"
#include "KvScreenData.h"
#include "storage/KvColumns.h"
#include "wire/KvAmount.h"

#include <QSqlQuery>

#include <functional>

namespace {

// One payee: account number, account name and bank name, the last two as UTF-8 literals.
struct Payee
{
    const char *acno, *name, *bank;
};

// Payees for out-of-bank payments, taken in turn by the payment's index modulo the table's size.
const Payee kOtherBankPayees[] = {
    {"6222020200112233445", "上海锦程物流有限公司", "中国工商银行上海分行"},
    {"6217000010007788990", "杭州云帆电子科技有限公司", "中国建设银行杭州分行"},
    {"6228480012345678901", "苏州恒润机械制造有限公司", "中国农业银行苏州分行"},
    {"6214830188776655", "广州粤海贸易有限公司", "招商银行广州分行"},
    {"6225880122334455", "宁波港联仓储有限公司", "交通银行宁波分行"},
};
// Payees for in-bank payments, chosen when paymentBody finds the trade or its pay type to be
// in-bank.
const Payee kInBankPayees[] = {
    {"310100900001", "上海东方电子有限公司", "本行上海分行营业部"},
    {"310100900002", "上海申华建材有限公司", "本行上海分行营业部"},
    {"440300900001", "深圳华强精密有限公司", "本行深圳分行营业部"},
};
// Purposes cycled by the payment's index, in the same way as the payees.
const char *const kPurposes[] = {"货款", "设备采购款", "运输费", "技术服务费", "工程进度款"};

// What becomes of a demo payment after its maker submitted it.
enum class Fate {
    Submitted,          // waits for check ("0")
    Checked,            // waits for approval ("1")
    ReturnedAtCheck,    // "3"
    ReturnedAtApproval, // "4"
    Undone,             // "7"
    Aborted,            // "8"
    Changed,            // "6", and the change waits for check
    Approved,           // takes effect ("9") or lands ("5"), then the tellers' decisions
};

// A teller's decision on a landed payment: the teller's user number, the deal flag that is sent
// and looked up in dictionary 2025 for the screen, and the comment.
struct Decision
{
    const char *teller, *flag, *message;
};

// One planned payment. The defaults let a short entry mean an approved payment with no decisions
// and an empty pay type.
struct Planned
{
    const char *company; // the users' prefix: "C1" makes, "C102" checks, "C103" approves
    const char *trCode, *acno, *curCode;
    // Amount in hundredths, so 105000000 is 1,000,000.00 plus 50,000.00, i.e. 1,050,000.00.
    qint64 cents;
    Fate fate = Fate::Approved;
    QList<Decision> decisions = {};
    // Sent as given in the PayType field; paymentForm shows the out-of-bank code for an empty one.
    const char *payType = ""; // 对外支付's choice; "2" when left out
};

// The decisions referred to from plan(); each teller and flag pair is reused across payments.
const Decision kPass101{"T101", "1", "经核实，同意付款"};
const Decision kPass102{"T102", "1", "资金用途合规，同意"};
const Decision kPass103{"T103", "1", "同意"};
const Decision kRefuse101{"T101", "2", "收款方信息与合同不符，拒绝"};
const Decision kRefuse103{"T103", "2", "大额资金用途说明不充分，拒绝"};
const Decision kPass201{"T201", "1", "同意"};
const Decision kPass202{"T202", "1", "核实无误，同意"};
const Decision kRefuse201{"T201", "2", "账户余额不足以覆盖后续扣款，拒绝"};

// Against the demo rules and limits: most land at 上海分行营业部 (0101), enough of them
// waiting for T101 to fill more than one page of its list.
QList<Planned> plan()
{
    // Entries are appended in a fixed order, and seed() uses the position as the index that picks
    // payee, purpose and postscript.
    QList<Planned> p;
    // 华东贸易, 对外支付 out of bank from 1,000,000.00: its rule of dimension 1, T101 and T102.
    for (int k = 0; k < 10; ++k) {
        QList<Decision> decisions;
        if (k == 0)
            decisions = {kPass102};
        else if (k == 1)
            decisions = {kPass101, kPass102};
        else if (k == 2)
            decisions = {kRefuse101};
        // k from 0 to 9 gives 1,050,000.00 up to 1,050,000.00 + 9 × 37,500.00 = 1,387,500.00. The
        // first three carry decisions: T102 alone, then T101 and T102, then T101's refusal.
        p.append({"C1", "300001", "310100100001", "01", 105000000 + k * 3750000, Fate::Approved, decisions});
    }
    // Its 行内转账 in US dollars from 50,000.00: its rule of dimension 2, three named tellers.
    for (int k = 0; k < 6; ++k) {
        const QList<Decision> decisions = k == 0 ? QList<Decision>{kPass103}
            : k == 1                             ? QList<Decision>{kPass101, kPass102, kPass103}
                                                 : QList<Decision>{};
        // 52,000.00 rising by 3,000.00 to 67,000.00 at k = 5; only the first two get decisions.
        p.append({"C1", "300002", "310100100001", "14", 5200000 + k * 300000, Fate::Approved, decisions});
    }
    // Its 跨行汇款 from 500,000.00: the out-of-bank limit, one teller of any.
    for (int k = 0; k < 8; ++k) {
        const QList<Decision> decisions = k == 0 ? QList<Decision>{kPass102}
            : k == 1                             ? QList<Decision>{kRefuse103}
                                                 : QList<Decision>{};
        // 520,000.00 up to 520,000.00 + 7 × 45,000.00 = 835,000.00.
        p.append({"C1", "300003", "310100100001", "01", 52000000 + k * 4500000, Fate::Approved, decisions});
    }
    // Its 行内转账 in Hong Kong dollars from 5,600,000.00 (from 5,096,000.00 人民币 at the demo
    // rate): the organisation's rule from 5,000,000.00 人民币, two of any.
    for (int k = 0; k < 4; ++k)
        p.append({"C1", "300002", "310100100002", "13", 560000000 + k * 10000000, Fate::Approved,
                  k == 0 ? QList<Decision>{kPass102} : QList<Decision>{}});
    // 北方物流 (浦东支行, no landing organisation of its own) lands at 0101 as well: its
    // 跨行汇款 by its rule without start amount (T103 alone), its 对外支付 by its account's rule,
    // its large 行内转账 by the rule of its organisation.
    for (int k = 0; k < 4; ++k)
        p.append({"C3", "300003", "110100300001", "01", 1800000 + k * 2650000, Fate::Approved,
                  k == 0 ? QList<Decision>{kPass103} : QList<Decision>{}});
    // No fate given, so these are approved with no teller decisions.
    for (int k = 0; k < 3; ++k)
        p.append({"C3", "300001", "110100300001", "01", 85000000 + k * 2000000});
    for (int k = 0; k < 2; ++k)
        p.append({"C3", "300002", "110100300001", "01", 210000000 + k * 15000000});
    // 南方制造 lands at 深圳分行营业部 (0201): its in-bank 对外支付 in euros by its account's
    // rule (two of any), its large 跨行汇款 by its rule of dimension 1 (one teller, who must be
    // T201), its 行内转账 by the in-bank limit.
    for (int k = 0; k < 4; ++k) {
        const QList<Decision> decisions = k == 0 ? QList<Decision>{kPass201}
            : k == 1                             ? QList<Decision>{kPass201, kPass202}
                                                 : QList<Decision>{};
        // Carries pay type "1", which paymentBody compares with PayTypeCode::InBank to choose
        // between the two payee tables.
        p.append({"C2", "300001", "440300200002", "38", 21000000 + k * 1500000, Fate::Approved, decisions, "1"});
    }
    for (int k = 0; k < 3; ++k)
        p.append({"C2", "300003", "440300200001", "01", 320000000 + k * 15000000, Fate::Approved,
                  k == 0 ? QList<Decision>{kRefuse201} : QList<Decision>{}});
    for (int k = 0; k < 2; ++k)
        p.append({"C2", "300002", "440300200001", "01", 120000000 + k * 10000000, Fate::Approved,
                  k == 0 ? QList<Decision>{kPass202} : QList<Decision>{}});
    // Small ones that take effect at once, and every step short of approval.
    p.append({"C1", "300001", "310100100001", "01", 1280000});
    p.append({"C1", "300002", "310100100001", "01", 4650000});
    p.append({"C2", "300002", "440300200001", "01", 8800000});
    p.append({"C3", "300001", "110100300001", "01", 2300000});
    // One payment each for every fate short of approval, so each list state has an example.
    p.append({"C1", "300001", "310100100001", "01", 1500000, Fate::Submitted});
    p.append({"C1", "300003", "310100100001", "01", 3600000, Fate::Submitted});
    p.append({"C1", "300002", "310100100002", "13", 990000, Fate::Checked});
    p.append({"C1", "300001", "310100100001", "01", 720000, Fate::ReturnedAtCheck});
    p.append({"C1", "300003", "310100100001", "01", 6100000, Fate::ReturnedAtApproval});
    p.append({"C1", "300002", "310100100001", "01", 330000, Fate::Undone});
    p.append({"C1", "300001", "310100100001", "01", 2750000, Fate::Aborted});
    p.append({"C1", "300001", "310100100001", "01", 4100000, Fate::Changed});
    p.append({"C2", "300001", "440300200001", "01", 1990000, Fate::Submitted});
    p.append({"C2", "300003", "440300200001", "01", 2600000, Fate::Checked});
    return p;
}

// Screen data files as the screens write them (KvScreenData): one element per named control.
class FormWriter
{
public:
    // The form name goes into the screen data writer that every control is then added to.
    explicit FormWriter(const QString &formName) : m_xml(formName) { }
    void edit(const QString &name, const QString &text) { control(name, "edit", {{"text", text}}); }
    void memo(const QString &name, const QString &text) { control(name, "memo", {{"text", text}}); }
    void numeric(const QString &name, qint64 cents)
    {
        // The amount is written as KvAmount formats it, with "0" as the blank value.
        control(name, "numeric", {{"value", KvAmount::format(cents)}, {"blank", QStringLiteral("0")}});
    }
    // A list with its one chosen entry: a combo box (value) or a code-select edit (its text).
    void choice(const QString &name, const char *kind, const QString &code, const QString &text, const QString &shown)
    {
        // Writes a one-entry list whose index 0 selects that entry, with the code as value and
        // `shown` as the displayed text.
        control(name, kind, {{"index", QStringLiteral("0")}, {"value", code}, {"text", shown}}, {{code, text}});
    }
    // Finishes the XML and returns it gzipped as KvFiles::gzip produces it.
    QByteArray gzipped() { return KvFiles::gzip(m_xml.finish()); }

private:
    // Each control is written as begin, then its values in order, then its list items, then end.
    void control(const QString &name, const char *kind, const QList<QPair<const char *, QString>> &values,
                 const QList<QPair<QString, QString>> &items = {})
    {
        m_xml.beginControl(name, QLatin1String(kind));
        for (const auto &value : values)
            m_xml.value(QLatin1String(value.first), value.second);
        for (const auto &item : items)
            m_xml.item(item.first, item.second);
        m_xml.endControl();
    }

    KvScreenDataWriter m_xml;
};

// Serial number and accounting date together pick out one transaction row; flow steps and
// decisions name the payment by both.
struct Serial
{
    QString serialNo, trAcdt;
};

// Runs trades as the demo users would, without sessions, inside the caller's transaction.
class Demo
{
public:
    // Holds references, so `shared` and `db` must outlive the Demo. Every trade it runs is stamped
    // with the same `now`.
    Demo(const KvSharedState &shared, KvDb &db, qint64 now) : m_shared(shared), m_db(db), m_now(now) { }

    // Builds a request with the trade code and a fresh request number in the head and the fields
    // in the given order in the body. It then runs the registered handler with an in-process
    // caller and the cached user, and returns the handler's answer.
    KvAnswer run(const QString &userNo, const QString &trCode, const KvFields &fields, const QByteArray &form = {})
    {
        KvRequest request;
        request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), trCode);
        request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("req_no"), KvFiles::newRequestNumber());
        for (const auto &field : fields)
            request.doc.AppendChildNode(KvSection::Body, field.first, field.second);
        request.formData = form;
        KvAnswer answer;
        const KvCaller inProcess;
        KvTradeContext ctx{m_shared, m_db, request, inProcess, answer};
        ctx.now = m_now;
        ctx.user = user(userNo);
        // An unknown trade code ends the run through kvFail instead of calling a null handler.
        const KvTradeHandler *handler = m_shared.registry.handler(trCode);
        if (!handler)
            kvFail(KvRet::UnknownTrade, QStringLiteral("不支持的交易"), trCode);
        (*handler)(ctx);
        return answer;
    }

    // Reads the serial number and accounting date that the handler put into the answer's head.
    Serial serialOf(const KvAnswer &answer) const
    {
        return {answer.doc.GetChildNodeText(KvSection::Head, KvHostContract::SerialNo),
                answer.doc.GetChildNodeText(KvSection::Head, KvHostContract::TrAcdt)};
    }

    // Runs the FlowStep trade on that transaction with the step name and an optional message,
    // which is empty when not given.
    void step(const QString &userNo, const Serial &tx, const QString &stepName, const QString &message = {})
    {
        run(userNo, KvHostTrade::FlowStep,
            {{KvHostContract::SerialNo, tx.serialNo},
             {KvHostContract::TrAcdt, tx.trAcdt},
             {KvHostContract::Step, stepName},
             {KvHostContract::Message, message}});
    }

    // First column of the first row for one bound parameter, as text.
    QString text(const QString &sql, const QString &key) { return m_db.scalar(sql, {key}).toString(); }

private:
    // Reads a user once from users, companies and organisations, plus its roles from user_roles,
    // and caches the result by user number. A missing user ends the seed through kvFail with
    // NotFound.
    KvUser user(const QString &userNo)
    {
        auto it = m_users.find(userNo);
        if (it != m_users.end())
            return *it;
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT u.user_no, u.user_name, u.corp_code, c.corp_name, u.org_code,"
                                               " o.org_name FROM users u JOIN companies c ON c.corp_code = u.corp_code"
                                               " JOIN organisations o ON o.org_code = u.org_code WHERE u.user_no = ?"),
                                {userNo});
        const KvColumns cols(q);
        if (!q.next())
            kvFail(KvRet::NotFound, QStringLiteral("演示用户不存在"), userNo);
        KvUser u = KvUser::fromRow(q, cols);
        QSqlQuery roles = m_db.exec(QStringLiteral("SELECT role FROM user_roles WHERE user_no = ?"), {userNo});
        const KvColumns roleCols(roles);
        while (roles.next())
            u.roles << roleCols.text(roles, "role");
        // insert returns an iterator to the stored entry, and the copy returned is the cached
        // user.
        return *m_users.insert(userNo, u);
    }

    const KvSharedState &m_shared;
    KvDb &m_db;
    const qint64 m_now;
    // Cache of users already read, keyed by user number.
    QHash<QString, KvUser> m_users;
};

// The payment's request body, with a payee that fits its kind.
KvFields paymentBody(const Planned &planned, int index)
{
    // In-bank when the trade itself is the in-bank transfer or the chosen pay type is the in-bank
    // code.
    const bool inBank = QLatin1String(planned.trCode) == KvPaymentContract::InBankTransfer
        || QLatin1String(planned.payType) == KvPaymentContract::PayTypeCode::InBank;
    const Payee &payee = inBank ? kInBankPayees[index % std::size(kInBankPayees)]
                                : kOtherBankPayees[index % std::size(kOtherBankPayees)];
    using namespace KvPaymentContract;
    // The postscript is HT followed by 202400 plus the index, e.g. index 3 gives HT202403.
    return {{Acno, QString::fromLatin1(planned.acno)},
            {CurCode, QString::fromLatin1(planned.curCode)},
            {Amt, KvAmount::format(planned.cents)},
            {OppAcno, QString::fromLatin1(payee.acno)},
            {OppAcname, QString::fromUtf8(payee.name)},
            {OppCurCode, QString::fromLatin1(planned.curCode)},
            {OppBankName, QString::fromUtf8(payee.bank)},
            {Purpose, QString::fromUtf8(kPurposes[index % std::size(kPurposes)])},
            {Postscript, QStringLiteral("合同号HT%1").arg(202400 + index)},
            {PayType, QString::fromLatin1(planned.payType)}};
}

// Value of the first field with that name; an empty string when none has it.
QString valueOf(const KvFields &fields, const QString &name)
{
    for (const auto &field : fields) {
        if (field.first == name)
            return field.second;
    }
    return {};
}

} // namespace

bool KvDemoPayments::seed(const KvSharedState &shared, KvDb &db, qint64 now, QString *error)
{
    try {
        // Every trade below runs inside this transaction, which is committed only at the end of
        // the loop.
        KvDbTransaction transaction(db);
        Demo demo(shared, db, now);
        // Currency name from dictionary 12 for a currency code.
        auto currency = [&](const QString &code) {
            return demo.text(QStringLiteral("SELECT text FROM dict_items WHERE dict_no = '12' AND code = ?"), code);
        };
        // Display name of the trade from the registry, empty for a code it does not know.
        auto tradeName = [&](const QString &trCode) {
            const KvTradeInfo *trade = shared.registry.trade(trCode);
            return trade ? trade->trName : QString();
        };
        // The payment screen's controls as its maker filled them in.
        auto paymentForm = [&](const QString &trCode, const KvFields &body) {
            using namespace KvPaymentContract;
            FormWriter form(screen().FormName);
            const QString acno = valueOf(body, Acno), cur = valueOf(body, CurCode);
            const QString acname = demo.text(
                QStringLiteral("SELECT acname FROM accounts WHERE acno = ? ORDER BY cur_code"), acno);
            const QString chosen = valueOf(body, PayType);
            // The in-bank transfer always shows the in-bank code. Other trades show the chosen
            // code, or the out-of-bank code when none was chosen.
            const QString payType = trCode == InBankTransfer ? PayTypeCode::InBank
                : chosen.isEmpty()                           ? PayTypeCode::OtherBank
                                                             : chosen;
            form.edit(QStringLiteral("edtTradeCode"), trCode);
            form.edit(QStringLiteral("edtTradeName"), tradeName(trCode));
            form.choice(QStringLiteral("edtAccNo"), "codeselect", acno, acname, acno);
            form.edit(QStringLiteral("edtAccName"), acname);
            form.choice(QStringLiteral("cbbCurrType"), "combo", cur, currency(cur), currency(cur));
            qint64 cents = 0;
            // The amount is read back from the body rather than from Planned, so a changed body
            // shows its raised amount. It stays 0 when parsing fails.
            KvAmount::parse(valueOf(body, Amt), cents);
            form.numeric(QStringLiteral("edtAmount"), cents);
            form.choice(QStringLiteral("cbbTransferType"), "combo", payType,
                        payType == PayTypeCode::InBank ? QStringLiteral("行内转账") : QStringLiteral("跨行转账"),
                        payType == PayTypeCode::InBank ? QStringLiteral("行内转账") : QStringLiteral("跨行转账"));
            form.edit(QStringLiteral("edtOppAccNo"), valueOf(body, OppAcno));
            form.edit(QStringLiteral("edtOppAccName"), valueOf(body, OppAcname));
            const QString oppCur = valueOf(body, OppCurCode);
            form.choice(QStringLiteral("cbbOppCurrType"), "combo", oppCur, currency(oppCur), currency(oppCur));
            form.edit(QStringLiteral("edtOppBankName"), valueOf(body, OppBankName));
            form.edit(QStringLiteral("edtPurpose"), valueOf(body, Purpose));
            form.memo(QStringLiteral("mmoPostScript"), valueOf(body, Postscript));
            return form.gzipped();
        };
        // The processing screen's controls as the teller filled them in.
        auto decisionForm = [&](const QString &trCode, const QString &corpCode, const Serial &payment,
                                const Decision &decision) {
            // Time, request number and state of the payment as the earlier trades left them in
            // transactions.
            QSqlQuery q = db.exec(QStringLiteral("SELECT tr_time, req_no, stat FROM transactions"
                                                 " WHERE serial_no = ? AND tr_acdt = ?"),
                                  {payment.serialNo, payment.trAcdt});
            const KvColumns cols(q);
            q.next();
            const QString trTime = cols.text(q, "tr_time"), reqNo = cols.text(q, "req_no"), stat = cols.text(q, "stat");
            const QString flag = QString::fromLatin1(decision.flag);
            const QString flagText = demo.text(QStringLiteral("SELECT text FROM dict_items WHERE dict_no = '2025'"
                                                              " AND code = ?"),
                                               flag);
            FormWriter form(KvLandingContract::screen().FormName);
            form.edit(QStringLiteral("edtSerialNo"), payment.serialNo);
            form.edit(QStringLiteral("edtTradeDate"),
                      QStringLiteral("%1-%2-%3")
                          .arg(payment.trAcdt.left(4), payment.trAcdt.mid(4, 2), payment.trAcdt.mid(6, 2)));
            form.edit(QStringLiteral("edtTradeTime"),
                      QStringLiteral("%1:%2:%3").arg(trTime.left(2), trTime.mid(2, 2), trTime.mid(4, 2)));
            form.edit(QStringLiteral("edtTradeCode"), trCode);
            form.edit(QStringLiteral("edtTradeName"), tradeName(trCode));
            form.edit(QStringLiteral("edtCorpCode"), corpCode);
            form.edit(QStringLiteral("edtCorpName"),
                      demo.text(QStringLiteral("SELECT corp_name FROM companies WHERE corp_code = ?"), corpCode));
            form.edit(QStringLiteral("edtReqNo"), reqNo);
            form.edit(QStringLiteral("edtStatCode"), stat);
            // Flow order 3, sub-order 1, the same as the OldOrderNo and OldSubOrderNo sent with
            // the decision.
            form.edit(QStringLiteral("edtFlowOrderNo"), QStringLiteral("3"));
            form.edit(QStringLiteral("edtFlowSubOrderNo"), QStringLiteral("1"));
            form.choice(QStringLiteral("cbbOperFlag"), "combo", flag, flagText, flagText);
            form.memo(QStringLiteral("mmoComment"), QString::fromUtf8(decision.message));
            return form.gzipped();
        };

        // The position i feeds paymentBody, so payee, purpose and postscript follow the order of
        // plan().
        const QList<Planned> planned = plan();
        for (int i = 0; i < planned.size(); ++i) {
            const Planned &p = planned.at(i);
            const QString trCode = QString::fromLatin1(p.trCode), company = QString::fromLatin1(p.company);
            // Users are named by prefix: C1 gives C101 as maker, C102 as checker and C103 as
            // approver.
            const QString maker = company + QStringLiteral("01"), checker = company + QStringLiteral("02"),
                          approver = company + QStringLiteral("03");
            const KvFields body = paymentBody(p, i);
            // Submits the payment as the maker and keeps the serial number and date the handler
            // returned.
            const Serial payment = demo.serialOf(demo.run(maker, trCode, body, paymentForm(trCode, body)));
            switch (p.fate) {
            case Fate::Submitted:
                break;
            case Fate::Checked:
                demo.step(checker, payment, QStringLiteral("check"), QStringLiteral("复核通过"));
                break;
            case Fate::ReturnedAtCheck:
                demo.step(checker, payment, QStringLiteral("uncheck"), QStringLiteral("用途填写不完整，请补充"));
                break;
            case Fate::ReturnedAtApproval:
                demo.step(checker, payment, QStringLiteral("check"), QStringLiteral("复核通过"));
                demo.step(approver, payment, QStringLiteral("unapprove"), QStringLiteral("请核对收款账号"));
                break;
            case Fate::Undone:
                // Only undo is taken by the maker; every other step is taken by the checker or
                // approver.
                demo.step(maker, payment, QStringLiteral("undo"));
                break;
            case Fate::Aborted:
                demo.step(checker, payment, QStringLiteral("abort"), QStringLiteral("重复提交，终止"));
                break;
            case Fate::Changed: {
                // A change is a new submission of the same trade. It names the original serial
                // number and date with flow 0001, order 1/1, followed by the whole body again.
                KvFields changed = {{KvHostContract::OrgSerialNo, payment.serialNo},
                                    {KvHostContract::OrgTrAcdt, payment.trAcdt},
                                    {KvHostContract::FlowNo, QStringLiteral("0001")},
                                    {KvHostContract::OrderNo, QStringLiteral("1")},
                                    {KvHostContract::OrderSubNo, QStringLiteral("1")}};
                KvFields newBody = body;
                for (auto &field : newBody) {
                    if (field.first == KvPaymentContract::Amt)
                        field.second = KvAmount::format(p.cents + 100000);
                }
                changed << newBody;
                demo.run(maker, trCode, changed, paymentForm(trCode, newBody));
                break;
            }
            case Fate::Approved: {
                demo.step(checker, payment, QStringLiteral("check"), QStringLiteral("复核通过"));
                demo.step(approver, payment, QStringLiteral("approve"), QStringLiteral("同意"));
                // The company code is read from the maker's user row for the processing screen.
                const QString corpCode = demo.text(QStringLiteral("SELECT corp_code FROM users WHERE user_no = ?"),
                                                   maker);
                // Decisions are posted in the listed order, each by its own teller, against flow
                // order 3/1 of the payment.
                for (const Decision &d : p.decisions) {
                    const QByteArray form = decisionForm(trCode, corpCode, payment, d);
                    using namespace KvLandingContract;
                    demo.run(QString::fromLatin1(d.teller), KvLandingContract::Decision,
                             {{OldSerialNo, payment.serialNo},
                              {OldTrAcdt, payment.trAcdt},
                              {OldOrderNo, QStringLiteral("3")},
                              {OldSubOrderNo, QStringLiteral("1")},
                              {DealFlag, QString::fromLatin1(d.flag)},
                              {Message, QString::fromUtf8(d.message)}},
                             form);
                }
                break;
            }
            }
        }
        // Reached only when every planned payment ran without a KvTradeError.
        transaction.commit();
        return true;
    } catch (const KvTradeError &e) {
        // `error` may be null; the message is the error text and its cause joined by a full-width
        // colon.
        if (error)
            *error = e.text + QStringLiteral("：") + e.cause;
        return false;
    }
}

// The processing screen's part below the decision: the payment the task holds back, as the
// server keeps it ("100335"), why it landed, who decides it and the decisions taken so far.
#include "KvFormFallBankAuditingEdit.h"

#include "KvAmountWords.h"
#include "KvDecimal.h"
#include "KvExchange.h"
#include "KvLandingContract.h"
#include "KvPublic.h"
#include "KvRuleContract.h"
#include "KvScreenKit.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"
#include "TNextGrid.h"
#include "TNxColumns.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <QLabel>

namespace D = KvLandingContract::TaskDetail;

namespace {
// Below the decision, in the two columns of the fields above.
constexpr int kLeft = 90, kRight = 380, kHalf = 180, kWhole = 690;
} // namespace

// Builds the task's part of pnlPage, so pnlPage must exist first. It is laid out in two columns:
// the left starts at x 90 and the right at x 380, each 180 wide. Rows step 30 pixels down from 286
// to 466, the reason memo sits at 514 and is 44 high, and the approval line is at 568. The deals
// grid takes 600 to 720. The amount and the reason use their own read-only placer; every other
// field uses the caller's.
void TfrmFallBankAuditingEdit::BuildTaskDetail(const KvControlPlacer &field)
{
    auto *title = new QLabel(QStringLiteral("落地交易信息"), pnlPage);
    title->setObjectName(QStringLiteral("lblTaskDetail"));
    // The title starts at x 10 and is 770 wide (kLeft + kWhole - 10), so it ends at 780, the right
    // edge of the widest fields below.
    title->setGeometry(10, 258, kLeft + kWhole - 10, 22);
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; border-bottom: 1px solid #C8D4E6; }"));

    // The amount and the reason take no filter: only the server's text is shown in them.
    const KvControlPlacer shown(pnlPage, {.Height = 24, .ReadOnly = true});
    edtAmount = shown.add<TRzNumericEdit>("edtAmount", QStringLiteral("交易金额："), kLeft, 286, kHalf);
    edtAmount->setMax(9999999999999.99);
    // Blank is allowed and set at once, so the amount shows empty rather than 0 until
    // ShowTaskDetail parses a value.
    edtAmount->setAllowBlank(true);
    edtAmount->setBlank();
    edtCurrName = field.add<TRzEdit>("edtCurrName", QStringLiteral("币种："), kRight, 286, kHalf);
    // The width kRight + kHalf - kLeft is 380 + 180 - 90 = 470, so this field ends at 560, where
    // the right column ends.
    edtAmountWords = field.add<TRzEdit>("edtAmountWords", QStringLiteral("金额大写："), kLeft, 316,
                                        kRight + kHalf - kLeft);
    edtAccNo = field.add<TRzEdit>("edtAccNo", QStringLiteral("付款账号："), kLeft, 346, kHalf);
    edtAccName = field.add<TRzEdit>("edtAccName", QStringLiteral("付款户名："), kRight, 346, kHalf);
    edtOppAccNo = field.add<TRzEdit>("edtOppAccNo", QStringLiteral("收款账号："), kLeft, 376, kHalf);
    edtOppAccName = field.add<TRzEdit>("edtOppAccName", QStringLiteral("收款户名："), kRight, 376, kHalf);
    edtOppBankName = field.add<TRzEdit>("edtOppBankName", QStringLiteral("收款行名称："), kLeft, 406, kHalf);
    edtTransferType = field.add<TRzEdit>("edtTransferType", QStringLiteral("转账类型："), kRight, 406, kHalf);
    edtPurpose = field.add<TRzEdit>("edtPurpose", QStringLiteral("用途："), kLeft, 436, kRight + kHalf - kLeft);
    edtPostScript = field.add<TRzEdit>("edtPostScript", QStringLiteral("附言："), kLeft, 466, kRight + kHalf - kLeft);
    mmoFallReason = shown.add<TRzMemo>("mmoFallReason", QStringLiteral("落地原因："), kLeft, 514, kWhole, 44);
    edtFallAuth = field.add<TRzEdit>("edtFallAuth", QStringLiteral("审批要求："), kLeft, 568, kWhole);

    auto *dealsCaption = new QLabel(QStringLiteral("已有处理："), pnlPage);
    dealsCaption->setObjectName(QStringLiteral("lblDeals"));
    // The caption runs from x 10, is 77 wide and is right-aligned, so it ends at 87, three pixels
    // before the grid at kLeft.
    dealsCaption->setGeometry(10, 600, kLeft - 13, 24);
    dealsCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grdDeals = new TNextGrid(pnlPage);
    grdDeals->setObjectName(QStringLiteral("grdDeals"));
    grdDeals->setGeometry(kLeft, 600, kWhole, 120);
    grdDeals->setShowFooter(false);
    dealsCaption->setBuddy(grdDeals);
    using K = TNxCustomColumn::Kind;
    // TELLER_NAME and DEAL_STATE are rewritten in the answer rows by ShowTaskDetail before the
    // grid is filled. DEAL_FLAG is shown through dictionary "2025", the same dictionary the
    // processing-type box uses.
    const KvColumnSpec columns[] = {
        {"colDealTellerNo", K::Text, "柜员号", "TELLER_NO", KvShown::Yes, 70},
        {"colDealTellerName", K::Text, "柜员", "TELLER_NAME", KvShown::Yes, 90},
        {"colDealTime", K::Date, "处理时间", "OP_TIME", KvShown::Yes, 150},
        {"colDealFlag", K::Text, "处理类型", "DEAL_FLAG", KvShown::Yes, 70, "2025"},
        {"colDealMessage", K::Text, "处理意见", "MESSAGE", KvShown::Yes, 190},
        {"colDealState", K::Text, "状态", "DEAL_STATE", KvShown::Yes, 100},
    };
    KvAddGridColumns(grdDeals, columns);

    // Shown, never typed into: the keyboard passes them by (the grid still takes it, to scroll).
    for (QWidget *shown : std::initializer_list<QWidget *>{edtAmount, edtCurrName, edtAmountWords, edtAccNo, edtAccName,
                                                           edtOppAccNo, edtOppAccName, edtOppBankName, edtTransferType,
                                                           edtPurpose, edtPostScript, mmoFallReason, edtFallAuth})
        shown->setFocusPolicy(Qt::ClickFocus);
}

void TfrmFallBankAuditingEdit::ClearTaskDetail()
{
    // The flag drops first, so a query that fails after this point leaves the part marked as not
    // showing the server's answer.
    FTaskShown = false;
    edtAmount->setBlank();
    for (TRzEdit *edit : {edtCurrName, edtAmountWords, edtAccNo, edtAccName, edtOppAccNo, edtOppAccName, edtOppBankName,
                          edtTransferType, edtPurpose, edtPostScript, edtFallAuth})
        edit->clear();
    mmoFallReason->Clear();
    grdDeals->ClearRows();
}

int TfrmFallBankAuditingEdit::QueryTaskDetail(QString &text, QString &cause)
{
    // Clearing comes before the lookup, so a failed or throwing query leaves the part empty
    // instead of showing the previous task.
    ClearTaskDetail();
    KvExchangeSteps steps;
    steps.TradeCode = KvLandingContract::TaskDetails;
    steps.Owner = this;
    steps.WaitText = QStringLiteral("正在查询落地任务详情, 请稍候...");
    steps.LastFlag = false;
    steps.Body = [this](TKvXMLDoc &doc) {
        doc.AppendChildNode(KvSection::Body, QStringLiteral("serial_no"), edtSerialNo->text().trimmed());
        doc.AppendChildNode(KvSection::Body, QStringLiteral("tr_acdt"), TradeDateOnWire());
    };
    steps.Answer = [this](TKvXMLDoc &doc, TKvStrQuery &rows, QString &text, QString &cause) {
        // ShowTaskDetail must run before the grid is filled, because it rewrites the teller and
        // state columns of the same rows the grid then takes.
        ShowTaskDetail(doc, rows);
        // If the grid fill fails, the fields already set stay on screen, but FTaskShown stays
        // false and -1 goes back to the caller.
        if (KvFillGridFromAnswer(rows, grdDeals, text, cause) < 0)
            return -1;
        FTaskShown = true;
        return 0;
    };
    return KvRunLookup(nullptr, nullptr, steps, QStringLiteral("查询落地任务详情出错！"), text, cause);
}

void TfrmFallBankAuditingEdit::ShowTaskDetail(const TKvXMLDoc &doc, TKvStrQuery &rows)
{
    auto field = [&doc](const char *name) { return doc.GetChildNodeText(KvSection::Body, QLatin1String(name)); };
    KvDecimal amount;
    // The amount is set only when the text parses. Otherwise it stays blank from ClearTaskDetail,
    // while the capitals below are still built from the raw text.
    if (KvDecimal::parse(field(D::Amt), &amount))
        edtAmount->setDecimalValue(amount);
    edtAmountWords->setText(KvAmountWords::fromAmount(field(D::Amt)));
    // When the answer gives no currency name, the currency code is shown instead.
    edtCurrName->setText(field(D::CurName).isEmpty() ? field(D::CurCode) : field(D::CurName));
    edtAccNo->setText(field(D::Acno));
    edtAccName->setText(field(D::Acname));
    edtOppAccNo->setText(field(D::OppAcno));
    edtOppAccName->setText(field(D::OppAcname));
    edtOppBankName->setText(field(D::OppBankName));
    // The pay type code is shown as its text in dictionary "2021".
    edtTransferType->setText(KvGetPubCodeText(QStringLiteral("2021"), field(D::PayType)));
    edtPurpose->setText(field(D::Purpose));
    edtPostScript->setText(field(D::Postscript));
    // A task that no longer waits says why (decided, timed out, withdrawn by its company).
    mmoFallReason->setPlainText(field(D::EndText).isEmpty()
                                    ? field(D::ReasonText)
                                    : field(D::ReasonText) + QLatin1Char('\n') + field(D::EndText));

    // Where it waits and who decides it: "上海分行营业部（0101）；指定柜员：郑柜员（T101）、…".
    const QString mode = field(D::AuthMode);
    // When the mode is named tellers, up to three tellers are read from the numbered fields 1 to
    // 3. A teller with no number is skipped, and one with no name shows only the number. For
    // example, T101 named 郑柜员, T102 with no name and an empty third give "郑柜员（T101）、T102". Any
    // other mode shows the count: AuthNum "2" gives "2名柜员".
    QString who;
    if (mode == KvRuleContract::AuthMode::ByNamedTellers) {
        QStringList tellers;
        for (const char *n : {"1", "2", "3"}) {
            const QString no = doc.GetChildNodeText(KvSection::Body, QLatin1String(D::AuthUserNo) + QLatin1String(n));
            const QString name = doc.GetChildNodeText(KvSection::Body,
                                                      QLatin1String(D::AuthUserName) + QLatin1String(n));
            if (!no.isEmpty())
                tellers << (name.isEmpty() ? no : name + QStringLiteral("（") + no + QStringLiteral("）"));
        }
        who = tellers.join(QStringLiteral("、"));
    } else {
        who = QStringLiteral("%1名柜员").arg(field(D::AuthNum));
    }
    // All four values go into one multi-argument arg call, which substitutes them in a single
    // pass, so a "%1" inside a name is not replaced again. The mode's text comes from dictionary
    // "2022".
    edtFallAuth->setText(QStringLiteral("%1（%2）；%3：%4")
                             .arg(field(D::LandingOrgName), field(D::LandingOrgCode),
                                  KvGetPubCodeText(QStringLiteral("2022"), mode), who));
    for (QLineEdit *edit : std::initializer_list<QLineEdit *>{edtAccName, edtOppAccName, edtOppBankName, edtPurpose,
                                                              edtPostScript, edtFallAuth}) {
        // The tooltip carries the full text for fields too narrow to show it.
        edit->setCursorPosition(0); // a long text shows from its start
        edit->setToolTip(edit->text());
    }

    // A decision counts once effective; one still passing its own check and approval says where.
    for (int row = 1; row <= rows.RecordCount(); ++row) {
        namespace F = KvLandingContract::DecisionField;
        // A stand-in decided in the absent teller's name: "T103 代 郑柜员".
        if (const QString standIn = rows.GetFieldValue(QLatin1String(F::StandInNo), row); !standIn.isEmpty())
            rows.UpdateFieldValue(QStringLiteral("TELLER_NAME"), row,
                                  standIn + QStringLiteral(" 代 ")
                                      + rows.GetFieldValue(QLatin1String(F::TellerName), row));
        // A decision counts as effective only when its flag is exactly "1". Any other value,
        // including an empty one, shows "未生效" followed by the status name of its Stat field.
        const bool effective = rows.GetFieldValue(QLatin1String(F::Effective), row) == QLatin1String("1");
        rows.UpdateFieldValue(QStringLiteral("DEAL_STATE"), row,
                              effective ? QStringLiteral("已生效")
                                        : QStringLiteral("未生效（%1）")
                                              .arg(KvGetTradeStatName(rows.GetFieldValue(
                                                  QLatin1String(KvLandingContract::DecisionField::Stat), row))));
    }
}

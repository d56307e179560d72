// End to end: a company's payment lands at 上海分行营业部 and its teller decides it through the
// bank approval list and the processing screen, with the client's services, the real plug-ins
// and the in-process server; then the decision is looked up, shown from its screen data file,
// and the payment's own view is asked for. With the decision flow switched on, the decision
// goes through check and approval from the inbox.
#include "KvClientTestSupport.h"

#include "KvInboxView.h"
#include "KvMainWindow.h"
#include "KvPnlPageCtl.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"
#include "TNextGrid.h"
#include "TNxCustomColumn.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <QFile>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <utility>

namespace {

// The services as the client has them, remembering every module they were asked to open.
class RecordingServices : public KvClientServices
{
public:
    using KvClientServices::KvClientServices;

    struct Opened
    {
        QString funcCode;
        QString instanceKey;
        std::optional<TTradeSerialInfo> serial; // copied while the address was valid
        int result = 0;
    };
    QList<Opened> opened;

    int loadModule(const TModuleInfo &info) override
    {
        Opened call{info.FuncCode, info.InstanceKey, std::nullopt, 0};
        if (info.TradeSerialInfo)
            call.serial = *info.TradeSerialInfo;
        const qsizetype at = opened.size();
        opened.append(call);
        const int result = KvClientServices::loadModule(info);
        opened[at].result = result;
        return result;
    }
};

template <class T>
T *child(QWidget *screen, const char *name)
{
    return screen ? screen->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// The grid row of the list holding the payment's serial number, or -1.
int rowOf(TNextGrid *grid, const QString &serialNo)
{
    TNxCustomColumn *serial = grid->ColumnByName(QStringLiteral("colSerialNo"));
    for (int row = 0; row < grid->RowCount(); ++row) {
        if (grid->Cell(serial, row) == serialNo)
            return row;
    }
    return -1;
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A serial's fields in one list, to compare two serials whole.
QStringList fieldsOf(const TTradeSerialInfo &s)
{
    return {s.SerialNo,  s.TradeDate, s.TradeTime, s.FlowNo,   s.OrderNo,  s.SubOrderNo, s.TradeCode,
            s.TradeName, s.Stat,      s.ReqNo,     s.CorpCode, s.CorpName, s.PrintFlag};
}

// A line to the server that fails while `down` is set, and runs `meanwhile` while a request
// is on its way, as a transport's event loop would run timers and queued calls.
class SwitchedTransport : public IKvTransport
{
public:
    explicit SwitchedTransport(IKvTransport *to) : m_to(to) { }
    bool exchange(const QByteArray &request, QByteArray &answer, QString &error) override
    {
        if (down) {
            error = QStringLiteral("connection refused");
            return false;
        }
        ++onTheWay;
        mostAtOnce = qMax(mostAtOnce, onTheWay);
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        const bool ok = m_to->exchange(request, answer, error);
        --onTheWay;
        return ok;
    }
    bool down = false;
    std::function<void()> meanwhile;
    int onTheWay = 0;
    int mostAtOnce = 0;

private:
    IKvTransport *m_to;
};
} // namespace

class LandingFlowTest : public ClientTest
{
protected:
    std::unique_ptr<KvClientServices> createServices() override
    {
        auto created = std::make_unique<RecordingServices>(*session, plugins);
        recording = created.get();
        return created;
    }

    // C101 pays 1,500,000.00 out of bank from 华东贸易's account, its screen data along;
    // C102 checks it, C103 approves it. The rule of 华东贸易's
    // out-of-bank payments from 1,000,000.00 lands it at 0101 for T101 and T102.
    void landPayment()
    {
        login(QStringLiteral("C101"));
        paymentReqNo = KvFiles::newRequestNumber(); // names its screen data
        const KvAnswer submitted = submitShown(QStringLiteral("300001"),
                                               {{"acno", "310100100001"},
                                                {"cur_code", "01"},
                                                {"amt", "1500000.00"},
                                                {"opp_acno", "440300200001"},
                                                {"opp_acname", "南方制造股份有限公司"},
                                                {"opp_cur_code", "01"},
                                                {"opp_bank_name", "深圳分行营业部"},
                                                {"purpose", "设备采购款"},
                                                {"postscript", ""},
                                                {"pay_type", "2"}},
                                               paymentReqNo);
        ASSERT_TRUE(submitted.ok()) << submitted.errorText() << submitted.errorCause();
        paymentSerial = submitted.doc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"));
        paymentDate = submitted.doc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_acdt"));
        ASSERT_FALSE(paymentSerial.isEmpty());

        for (const auto &[user, step] : {std::pair{"C102", "check"}, {"C103", "approve"}}) {
            login(QLatin1String(user));
            const KvAnswer answer = session->trade(KvHostTrade::FlowStep,
                                                   {{"serial_no", paymentSerial},
                                                    {"tr_acdt", paymentDate},
                                                    {"step", QLatin1String(step)},
                                                    {"message", ""}});
            ASSERT_TRUE(answer.ok()) << step << ": " << answer.errorText() << answer.errorCause();
            if (QLatin1String(step) == QLatin1String("approve")) {
                ASSERT_EQ(answer.doc.GetChildNodeText(KvSection::Head, QStringLiteral("jnl_stat")),
                          QStringLiteral("5"));
            }
        }
    }

    // T101's list of waiting tasks, turned to its last page, where the newest task stands.
    TfrmModuleBase *openWaitingTasks()
    {
        EXPECT_EQ(services->openFunction(QStringLiteral("100325")), 0);
        TfrmModuleBase *list = lastScreen();
        if (auto *pages = child<KvPnlPageCtl>(list, "pnlPageCtrl"))
            pages->lastButton()->click();
        return list;
    }

    // Opens the payment's task from the list and decides it with the processing type at
    // `typeIndex` (0 同意) and `comment`; returns the decision's serial number.
    QString decide(TfrmModuleBase *list, int typeIndex, const QString &comment)
    {
        auto *grid = child<TNextGrid>(list, "grdList");
        const int row = grid ? rowOf(grid, paymentSerial) : -1;
        EXPECT_GE(row, 0) << "the task is not listed";
        if (row < 0)
            return QString();
        grid->SelectRow(row);
        list->tbnAdd->click();
        QPointer<TfrmModuleBase> edit = lastScreen();
        EXPECT_TRUE(edit && edit != list);
        if (!edit || edit == list)
            return QString();
        return decideOn(edit, typeIndex, comment);
    }

    // Decides the payment's task on the processing screen `edit` as it opened.
    QString decideOn(QPointer<TfrmModuleBase> edit, int typeIndex, const QString &comment)
    {
        EXPECT_EQ(edit->FModuleInfo.FuncCode, QStringLiteral("1003251"));
        EXPECT_EQ(child<TRzEdit>(edit, "edtSerialNo")->text(), paymentSerial);
        EXPECT_EQ(child<TRzEdit>(edit, "edtCorpName")->text(), QStringLiteral("华东贸易有限公司"));
        child<TRzComboBox>(edit, "cbbOperFlag")->setItemIndex(typeIndex);
        child<TRzMemo>(edit, "mmoComment")->setPlainText(comment);
        answers = {KV_ID_YES, KV_ID_NO}; // submit; no voucher now
        edit->tbnSubmit->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        const QString decision = edit ? edit->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"))
                                      : QString();
        flush();
        EXPECT_TRUE(edit.isNull()) << "the processing screen stays open";
        return decision;
    }

    RecordingServices *recording = nullptr;
    QString paymentSerial;
    QString paymentDate;
    QString paymentReqNo;
};

TEST_F(LandingFlowTest, TellerDecidesALandedPaymentAndFindsTheDecisionAndThePaymentAgain)
{
    landPayment();
    if (HasFatalFailure())
        return;

    login(QStringLiteral("T101"));
    QPointer<TfrmModuleBase> list = openWaitingTasks();
    ASSERT_TRUE(list);
    auto *grid = child<TNextGrid>(list, "grdList");
    ASSERT_NE(grid, nullptr);
    const int listed = grid->RowCount();
    const int answered = list->FStrQuery.RecordCount();
    ASSERT_GE(rowOf(grid, paymentSerial), 0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));

    const QString decision = decide(list, 0, QStringLiteral("核实无误，同意落地"));
    ASSERT_FALSE(decision.isEmpty());
    // T102 must still agree: the payment keeps waiting, and the result says so.
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last().text.section(QStringLiteral("\r\n\r\n"), 1),
              QStringLiteral("流水号：%1，交易状态：待落地审批").arg(paymentSerial));
    // The row went without a new query: the answer the list holds still has it.
    EXPECT_EQ(grid->RowCount(), listed - 1);
    EXPECT_EQ(rowOf(grid, paymentSerial), -1);
    EXPECT_EQ(list->FStrQuery.RecordCount(), answered);
    ASSERT_GE(recording->opened.size(), 2);
    EXPECT_EQ(recording->opened.at(1).funcCode, QStringLiteral("1003251"));

    // The teller's inbox offers the finished decision's view, which prints its voucher.
    {
        KvInboxView inbox(*session, *services);
        ASSERT_TRUE(inbox.refresh());
        int viewRow = -1;
        for (int r = 0; r < inbox.rows().size(); ++r) {
            if (inbox.rows().at(r).SerialNo == decision && inbox.rows().at(r).Action == QLatin1String("view"))
                viewRow = r;
        }
        ASSERT_GE(viewRow, 0);
        EXPECT_EQ(inbox.rows().at(viewRow).FuncCode, QStringLiteral("100325V"));
        services->pdfOutputPath = dir.filePath(QStringLiteral("decision.pdf"));
        EXPECT_EQ(inbox.open(viewRow, true), -1); // printed without showing a screen
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        QFile pdf(services->pdfOutputPath);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
        ASSERT_TRUE(recording->opened.last().serial.has_value());
        EXPECT_EQ(recording->opened.last().serial->PrintFlag, QStringLiteral("1"));
        flush();
    }

    // The decisions taken at 0101 list it, newest first.
    ASSERT_EQ(services->openFunction(QStringLiteral("100329")), 0);
    QPointer<TfrmModuleBase> decisions = lastScreen();
    ASSERT_TRUE(decisions);
    decisions->tbnQuery->click();
    auto *decided = child<TNextGrid>(decisions, "grdList");
    const int row = rowOf(decided, paymentSerial);
    ASSERT_GE(row, 0);
    EXPECT_EQ(decided->DisplayText(decided->ColumnByName(QStringLiteral("colDealSerialNo")), row), decision);
    EXPECT_EQ(decided->DisplayText(decided->ColumnByName(QStringLiteral("colDealFlagName")), row),
              QStringLiteral("同意"));
    EXPECT_EQ(decided->DisplayText(decided->ColumnByName(QStringLiteral("colMessage")), row),
              QStringLiteral("核实无误，同意落地"));

    // 流程: the payment's flow, its landing and the teller's decision named.
    QStringList flow;
    services->dialogRunner = [&flow](QDialog *dialog) {
        const auto *steps = dialog->findChild<TNextGrid *>(QStringLiteral("grdFlow"));
        for (int r = 0; steps && r < steps->RowCount(); ++r)
            flow << QString(steps->Cell(1, r) + QLatin1Char(' ') + steps->Cell(2, r).section(QLatin1Char(' '), 0, 0))
                        .trimmed();
        return int(QDialog::Accepted);
    };
    decided->SelectRow(row);
    decisions->tbnFlow->click();
    services->dialogRunner = nullptr;
    EXPECT_EQ(flow, QStringList({"提交 C101", "复核 C102", "审批 C103", "落地", "落地同意 T101"}));

    // 详情: the decision as submitted, from its screen data file.
    decided->SelectRow(row);
    decisions->tbnEdit->click();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    QPointer<TfrmModuleBase> view = lastScreen();
    ASSERT_TRUE(view && view != decisions);
    EXPECT_EQ(view->FModuleInfo.FuncCode, QStringLiteral("100325V"));
    EXPECT_EQ(view->FTradeSerialInfo.SerialNo, decision);
    EXPECT_EQ(child<TRzEdit>(view, "edtSerialNo")->text(), paymentSerial);
    EXPECT_EQ(child<TRzComboBox>(view, "cbbOperFlag")->currentText(), QStringLiteral("同意"));
    EXPECT_EQ(child<TRzMemo>(view, "mmoComment")->toPlainText(), QStringLiteral("核实无误，同意落地"));
    EXPECT_FALSE(view->tbnSubmit->isVisibleTo(view));

    // 原流水查看: the payment's own view, with the payment's record.
    const qsizetype before = recording->opened.size();
    prompts.clear();
    child<QPushButton>(view, "btnSerialInfoView")->click();
    ASSERT_EQ(recording->opened.size(), before + 1);
    const RecordingServices::Opened &payment = recording->opened.last();
    EXPECT_EQ(payment.funcCode, QStringLiteral("300001V"));
    EXPECT_EQ(payment.instanceKey, paymentDate + paymentSerial);
    ASSERT_TRUE(payment.serial.has_value());
    EXPECT_EQ(payment.serial->SerialNo, paymentSerial);
    EXPECT_EQ(payment.serial->TradeDate, paymentDate);
    EXPECT_EQ(payment.serial->TradeCode, QStringLiteral("300001"));
    EXPECT_EQ(payment.serial->CorpCode, QStringLiteral("10000001"));
    EXPECT_EQ(payment.serial->ReqNo, paymentReqNo);
    if (plugins.pluginFor(QStringLiteral("300001V"))) {
        EXPECT_EQ(payment.result, 0);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    } else {
        // No payment plug-in loaded: the host says so, and that is all that goes wrong.
        EXPECT_EQ(errors(),
                  QStringList({QStringLiteral("功能号“300001V”没有对应的功能模块！ / "
                                              "已加载的插件都不提供该功能号。")}));
    }
}

// The teller sees what he decides, as the server keeps it, and must choose himself.
TEST_F(LandingFlowTest, ProcessingScreenShowsThePaymentAndTheDecisionsSoFarWithNothingChosen)
{
    landPayment();
    if (HasFatalFailure())
        return;

    for (const char *teller : {"T101", "T102"}) {
        SCOPED_TRACE(teller);
        login(QLatin1String(teller));
        TfrmModuleBase *list = openWaitingTasks();
        auto *grid = child<TNextGrid>(list, "grdList");
        ASSERT_NE(grid, nullptr);
        const int row = rowOf(grid, paymentSerial);
        ASSERT_GE(row, 0);
        grid->SelectRow(row);
        list->tbnAdd->click();
        QPointer<TfrmModuleBase> edit = lastScreen();
        ASSERT_TRUE(edit && edit != list);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        const QStringList shown = {
            child<TRzEdit>(edit, "edtAmount")->text(),      child<TRzEdit>(edit, "edtAmountWords")->text(),
            child<TRzEdit>(edit, "edtCurrName")->text(),    child<TRzEdit>(edit, "edtAccNo")->text(),
            child<TRzEdit>(edit, "edtOppAccNo")->text(),    child<TRzEdit>(edit, "edtOppAccName")->text(),
            child<TRzEdit>(edit, "edtOppBankName")->text(), child<TRzEdit>(edit, "edtPurpose")->text(),
            child<TRzEdit>(edit, "edtFallAuth")->text()};
        EXPECT_EQ(shown,
                  QStringList({"1,500,000.00", "壹佰伍拾万元整", "人民币", "310100100001", "440300200001",
                               "南方制造股份有限公司", "深圳分行营业部", "设备采购款",
                               "上海分行营业部（0101）；指定柜员：郑柜员（T101）、钱柜员（T102）"}));
        // The rule that landed it, the bank's, named by its names.
        const QString reason = child<TRzMemo>(edit, "mmoFallReason")->toPlainText();
        EXPECT_TRUE(reason.startsWith(QStringLiteral("银行规则"))) << reason;
        EXPECT_TRUE(reason.contains(QStringLiteral("华东贸易有限公司"))) << reason;
        auto *operFlag = child<TRzComboBox>(edit, "cbbOperFlag");
        EXPECT_EQ(operFlag->ItemIndex(), -1);
        EXPECT_EQ(child<TRzMemo>(edit, "mmoComment")->toPlainText(), QStringLiteral("不同意"));
        auto *deals = child<TNextGrid>(edit, "grdDeals");
        ASSERT_NE(deals, nullptr);

        if (QLatin1String(teller) == QLatin1String("T101")) {
            EXPECT_EQ(deals->RowCount(), 0);
            // Submit and Yes without a choice pass nothing.
            answers = {KV_ID_YES};
            edit->tbnSubmit->click();
            EXPECT_EQ(prompts.last().text, QStringLiteral("请先选择处理类型！"));
            operFlag->setItemIndex(0);
            child<TRzMemo>(edit, "mmoComment")->setPlainText(QStringLiteral("收款方核实无误"));
            answers = {KV_ID_YES, KV_ID_NO};
            edit->tbnSubmit->click();
            EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
            flush();
            EXPECT_TRUE(edit.isNull());
        } else {
            // T101's decision, as the server recorded it.
            ASSERT_EQ(deals->RowCount(), 1);
            QStringList cells;
            for (const char *column :
                 {"colDealTellerNo", "colDealTellerName", "colDealFlag", "colDealMessage", "colDealState"})
                cells << deals->DisplayText(deals->ColumnByName(QLatin1String(column)), 0);
            EXPECT_EQ(cells, QStringList({"T101", "郑柜员", "同意", "收款方核实无误", "已生效"}));
        }
    }
}

TEST_F(LandingFlowTest, CheckedDecisionIsCheckedAndApprovedFromTheInbox)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("decision_flow"));
        db.setDatabaseName(dir.filePath(QStringLiteral("kvdemo.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery on(db);
        ASSERT_TRUE(on.exec(QStringLiteral("UPDATE sys_config SET value = '1' WHERE name = 'decision_flow'")));
        ASSERT_EQ(on.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("decision_flow"));
    landPayment();
    if (HasFatalFailure())
        return;

    login(QStringLiteral("T101"));
    TfrmModuleBase *list = openWaitingTasks();
    ASSERT_NE(list, nullptr);
    const QString decision = decide(list, 1, QStringLiteral("收款人信息不符"));
    ASSERT_FALSE(decision.isEmpty());
    EXPECT_TRUE(prompts.last().text.endsWith(QStringLiteral("交易状态：待落地审批"))) << prompts.last().text;

    // Its check and its approval open from the inbox of the bank's checker and approver.
    for (const auto &[user, action, code, button] : {std::tuple{"P002", "check", "100326", &TfrmModuleBase::tbnCheck},
                                                     {"P003", "approve", "100327", &TfrmModuleBase::tbnAuditing}}) {
        SCOPED_TRACE(user);
        login(QLatin1String(user));
        KvInboxView inbox(*session, *services);
        ASSERT_TRUE(inbox.refresh());
        int row = -1;
        for (int r = 0; r < inbox.rows().size(); ++r) {
            if (inbox.rows().at(r).SerialNo == decision && inbox.rows().at(r).Action == QLatin1String(action))
                row = r;
        }
        ASSERT_GE(row, 0) << "no " << action << " row for the decision";
        EXPECT_EQ(inbox.rows().at(row).FuncCode, QLatin1String(code));
        ASSERT_EQ(inbox.open(row), 0);
        QPointer<TfrmModuleBase> step = lastScreen();
        ASSERT_TRUE(step);
        EXPECT_EQ(child<TRzEdit>(step, "edtSerialNo")->text(), paymentSerial);
        EXPECT_EQ(child<TRzMemo>(step, "mmoComment")->toPlainText(), QStringLiteral("收款人信息不符"));
        answers = {KV_ID_YES, KV_ID_NO};
        (step->*button)->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        flush();
        EXPECT_TRUE(step.isNull());
    }
    // Approved, the refusal counts: the payment is refused at landing.
    EXPECT_EQ(prompts.last().text.section(QStringLiteral("\r\n\r\n"), 1),
              QStringLiteral("流水号：%1，交易状态：落地拒绝").arg(paymentSerial));
}

TEST_F(LandingFlowTest, ATaskOpensFromTheInboxAsFromTheTaskListAndIsDecidedThere)
{
    landPayment();
    if (HasFatalFailure())
        return;
    login(QStringLiteral("T101"));

    // What the task list hands the processing screen.
    TfrmModuleBase *list = openWaitingTasks();
    auto *grid = child<TNextGrid>(list, "grdList");
    const int listed = grid ? rowOf(grid, paymentSerial) : -1;
    ASSERT_GE(listed, 0);
    grid->SelectRow(listed);
    list->tbnAdd->click();
    ASSERT_TRUE(recording->opened.last().serial.has_value());
    const TTradeSerialInfo fromList = *recording->opened.last().serial;
    QPointer<TfrmModuleBase> edit = lastScreen();
    ASSERT_TRUE(edit && edit != list);
    edit->close();
    flush();

    KvInboxView inbox(*session, *services);
    const int row = inboxRow(inbox, paymentSerial, QStringLiteral("decide"));
    ASSERT_GE(row, 0);
    const KvInboxRow task = inbox.rows().at(row);
    EXPECT_EQ(KvInboxView::actionText(task.Action), QStringLiteral("落地处理"));
    EXPECT_EQ(task.Amount, QStringLiteral("1500000.00"));
    EXPECT_EQ(task.CurName, QStringLiteral("人民币"));
    const int waiting = inbox.waitingCount(); // the demo data's tasks besides
    ASSERT_EQ(inbox.open(row), 0);
    EXPECT_EQ(recording->opened.last().funcCode, QStringLiteral("1003251"));
    ASSERT_TRUE(recording->opened.last().serial.has_value());
    EXPECT_EQ(fieldsOf(*recording->opened.last().serial), fieldsOf(fromList));

    ASSERT_FALSE(decideOn(lastScreen(), 0, QStringLiteral("核实无误，同意落地")).isEmpty());
    // Decided by T101, it no longer waits for T101 (T102 still decides it).
    EXPECT_EQ(inboxRow(inbox, paymentSerial, QStringLiteral("decide")), -1);
    EXPECT_EQ(inbox.waitingCount(), waiting - 1);
}

TEST_F(LandingFlowTest, TheInboxRefreshesByItselfTellsOfNewTasksAndRecoversFromAFailedRefresh)
{
    SwitchedTransport line(connection.transport());
    KvClientSession teller(&line);
    QString text, cause;
    ASSERT_TRUE(teller.login(QStringLiteral("T101"), QStringLiteral("123456"), text, cause)) << text << cause;
    KvMainWindow window(teller, *services, plugins, QStringLiteral("test"));
    window.show();
    KvInboxView *inbox = window.inbox();
    const int waiting = inbox->waitingCount(); // the demo data's tasks
    EXPECT_EQ(window.inboxState()->text(), QStringLiteral("待办 %1 笔").arg(waiting));
    const QString title = window.windowTitle().section(QStringLiteral("（"), 0, 0);
    inbox->setRefreshInterval(20);

    // A payment lands at 0101 for T101 while the window waits.
    landPayment();
    ASSERT_FALSE(HasFatalFailure());
    const QString first = paymentSerial;
    ASSERT_TRUE(QTest::qWaitFor([&]() { return inbox->waitingCount() == waiting + 1; }, 5000));
    const QString count = QStringLiteral("待办 %1 笔").arg(waiting + 1);
    EXPECT_EQ(window.inboxState()->text(), count);
    EXPECT_EQ(window.windowTitle(), title + QStringLiteral("（") + count + QStringLiteral("）"));
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("新到待办 1 笔，见下方“待办交易”"));
    EXPECT_TRUE(prompts.isEmpty()) << "a message box was shown";

    // The teller has chosen the first task when a second one arrives on top of it.
    const int chosen = inboxRow(*inbox, first, QStringLiteral("decide"));
    ASSERT_GE(chosen, 0);
    inbox->grid()->SelectRow(chosen);
    landPayment();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return inbox->waitingCount() == waiting + 2; }, 5000));
    ASSERT_GE(inbox->currentRow(), 0);
    EXPECT_EQ(inbox->rows().at(inbox->currentRow()).SerialNo, first);

    // The server cannot be reached: the status bar says so, and once it can, the inbox is back.
    line.down = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() { return window.inboxState()->text().startsWith(QStringLiteral("待办刷新失败")); }, 5000));
    EXPECT_TRUE(window.inboxState()->text().contains(QStringLiteral("与服务器通讯失败")));
    EXPECT_EQ(inbox->waitingCount(), waiting + 2) << "what was listed stays";
    line.down = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() { return window.inboxState()->text() == QStringLiteral("待办 %1 笔").arg(waiting + 2); }, 5000));
    EXPECT_EQ(inbox->rows().at(inbox->currentRow()).SerialNo, first);
    EXPECT_TRUE(prompts.isEmpty());

    // A refresh due while another request is on its way waits for it, and comes a moment later.
    inbox->setRefreshInterval(0);
    QSignalSpy later(inbox, &KvInboxView::refreshed);
    bool refreshedMeanwhile = true;
    line.meanwhile = [&]() { refreshedMeanwhile = inbox->refresh(); };
    EXPECT_TRUE(teller.trade(KvHostTrade::Dictionaries).ok());
    EXPECT_FALSE(refreshedMeanwhile);
    EXPECT_EQ(line.mostAtOnce, 1);
    EXPECT_TRUE(later.isEmpty());
    EXPECT_TRUE(later.wait(5000));
}

// End to end: a teller names a stand-in on the stand-in screen; the bank's checker and approver
// pass it from their inbox, each seeing what was submitted; the stand-in then decides the
// absent teller's task on the in-process server with its demo data. A supervisor reassigns a
// task chosen in the bank approval list.
#include "KvClientTestSupport.h"

#include "KvInboxView.h"
#include "TNextGrid.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"

#include <QPointer>
#include <QToolButton>

// Adds two helpers to ClientTest, using its session, services, queued answers and last opened
// screen.
class StandInFlowTest : public ClientTest
{
protected:
    // Finds the serial number's row for one action in the logged-in user's inbox, opens it and
    // clicks the button given as a member pointer, so one helper serves both the check and the
    // approve step.
    void runStep(const QString &serialNo, const QString &action, const QString &funcCode,
                 QToolButton *TfrmModuleBase::*button)
    {
        KvInboxView inbox(*session, *services);
        // A negative row means the inbox holds no row for this serial number and action.
        const int row = inboxRow(inbox, serialNo, action);
        ASSERT_GE(row, 0) << "no " << action << " row for " << serialNo;
        // The row's function code tells which step it is: 100341 for the check, 100342 for the
        // approval.
        EXPECT_EQ(inbox.rows().at(row).FuncCode, funcCode);
        ASSERT_EQ(inbox.open(row), 0);
        QPointer<TfrmModuleBase> screen = lastScreen();
        ASSERT_TRUE(screen);
        // The saved screen shows what the teller submitted.
        EXPECT_EQ(screen->findChild<TRzEdit *>(QStringLiteral("edtStandInNo"))->text(), QStringLiteral("T103"));
        EXPECT_EQ(screen->findChild<TRzDateEdit *>(QStringLiteral("dteEndDate"))->Date(), lastDay());
        // Set just before the click, the same pair the teller's submit uses.
        answers = {KV_ID_YES, KV_ID_NO};
        (screen->*button)->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        // Runs deletions posted with deleteLater now; the QPointer turns null only if the screen
        // was deleted, so the check that follows sees whether the step closed it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(screen.isNull()) << "the screen stays open after " << action;
    }
    // The demo server's accounting date is the calendar's.
    static QDate lastDay() { return QDate::currentDate().addDays(4); }
    // Records a non-fatal failure with the error text and cause, yet still returns the answer so
    // the caller can go on.
    KvAnswer trade(const QString &trCode, const KvFields &body)
    {
        const KvAnswer answer = session->trade(trCode, body);
        EXPECT_TRUE(answer.ok()) << answer.errorText() << " / " << answer.errorCause();
        return answer;
    }
};

TEST_F(StandInFlowTest, AStandInNamedOnItsScreenIsCheckedApprovedAndHolds)
{
    login(QStringLiteral("T101"));
    ASSERT_EQ(services->openFunction(QStringLiteral("100340")), 0);
    TfrmModuleBase *screen = lastScreen();
    ASSERT_TRUE(screen);
    auto *teller = screen->findChild<TRzEdit *>(QStringLiteral("edtTellerNo"));
    ASSERT_TRUE(teller);
    EXPECT_EQ(teller->text(), QStringLiteral("T101")); // the user's own by default
    screen->findChild<TRzEdit *>(QStringLiteral("edtStandInNo"))->setText(QStringLiteral("T103"));
    screen->findChild<TRzDateEdit *>(QStringLiteral("dteEndDate"))->setDate(lastDay());
    answers = {KV_ID_YES, KV_ID_NO};
    screen->tbnSubmit->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    // The serial number is read from the screen's document head after submission and is what the
    // inbox rows are matched by.
    const QString serialNo = screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"));
    ASSERT_FALSE(serialNo.isEmpty());

    // Each step logs in as the user whose inbox must hold it: P002 checks, P003 approves.
    login(QStringLiteral("P002"));
    runStep(serialNo, QStringLiteral("check"), QStringLiteral("100341"), &TfrmModuleBase::tbnCheck);
    login(QStringLiteral("P003"));
    runStep(serialNo, QStringLiteral("approve"), QStringLiteral("100342"), &TfrmModuleBase::tbnAuditing);

    // In force: of the demo tasks that name T101 alone beside T102, T103 now decides one in
    // T101's name.
    login(QStringLiteral("T101"));
    // Result rows are numbered from 1 up to RecordCount, both here and in the details read later.
    const KvAnswer own = trade(QStringLiteral("100329"), {{QStringLiteral("qry_type"), QStringLiteral("0")}});
    QString task, taskDate;
    // The loop ends at the first task that matches, since task is then no longer empty.
    for (int row = 1; row <= own.rows.RecordCount() && task.isEmpty(); ++row) {
        const QString serial = own.rows.GetFieldValue(QStringLiteral("SERIAL_NO"), row);
        const QString date = own.rows.GetFieldValue(QStringLiteral("TR_ACDT"), row);
        const KvAnswer details = trade(QStringLiteral("100335"),
                                       {{QStringLiteral("serial_no"), serial}, {QStringLiteral("tr_acdt"), date}});
        auto field = [&](const char *name) {
            return details.doc.GetChildNodeText(KvSection::Body, QLatin1String(name));
        };
        // A task is taken only if it names exactly two deciders, T101 first and T102 second, with
        // no third.
        if (field("auth_mode") == QLatin1String("2") && field("auth_userno1") == QLatin1String("T101")
            && field("auth_userno2") == QLatin1String("T102") && field("auth_userno3").isEmpty())
            std::tie(task, taskDate) = std::make_pair(serial, date);
    }
    ASSERT_FALSE(task.isEmpty()) << "no demo task names T101 and T102";
    login(QStringLiteral("T103"));
    const KvAnswer decided = submitShown(QStringLiteral("100325"),
                                         {{QStringLiteral("old_serial_no"), task},
                                          {QStringLiteral("old_tr_acdt"), taskDate},
                                          {QStringLiteral("old_order_no"), QStringLiteral("3")},
                                          {QStringLiteral("old_sub_order_no"), QStringLiteral("1")},
                                          {QStringLiteral("deal_flag"), QStringLiteral("1")},
                                          {QStringLiteral("message"), QStringLiteral("同意")}});
    ASSERT_TRUE(decided.ok()) << decided.errorText() << " / " << decided.errorCause();
    const KvAnswer details = trade(QStringLiteral("100335"),
                                   {{QStringLiteral("serial_no"), task}, {QStringLiteral("tr_acdt"), taskDate}});
    const int last = details.rows.RecordCount();
    ASSERT_GT(last, 0);
    EXPECT_EQ(details.rows.GetFieldValue(QStringLiteral("teller_no"), last), QStringLiteral("T101"));
    EXPECT_EQ(details.rows.GetFieldValue(QStringLiteral("standin_no"), last), QStringLiteral("T103"));
}

// A supervisor's bank approval list ("100329") lists the tasks waiting at his organisation and
// opens 改派 on the one selected: the reassignment screen names that task, the supervisor types
// only who decides and why. A teller's list stays as it was.
TEST_F(StandInFlowTest, ASupervisorReassignsATaskChosenInTheBankApprovalList)
{
    // A teller's list shows edit but not add, as before.
    login(QStringLiteral("T101"));
    ASSERT_EQ(services->openFunction(QStringLiteral("100329")), 0);
    TfrmModuleBase *decisions = lastScreen();
    ASSERT_TRUE(decisions);
    EXPECT_FALSE(decisions->tbnAdd->isVisibleTo(decisions));
    EXPECT_TRUE(decisions->tbnEdit->isVisibleTo(decisions));

    login(QStringLiteral("S101"));
    ASSERT_EQ(services->openFunction(QStringLiteral("100329")), 0);
    TfrmModuleBase *list = lastScreen();
    ASSERT_TRUE(list && list != decisions);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    // For a supervisor the add button becomes the reassign button and edit is hidden.
    EXPECT_EQ(list->tbnAdd->text(), QStringLiteral("改派(&R)"));
    EXPECT_TRUE(list->tbnAdd->isVisibleTo(list));
    EXPECT_FALSE(list->tbnEdit->isVisibleTo(list));
    auto *grid = list->findChild<TNextGrid *>(QStringLiteral("grdList"));
    ASSERT_TRUE(grid);
    // Row 1 is selected and read, so the grid must hold more than one row.
    ASSERT_GT(grid->RowCount(), 1) << "the demo data has tasks waiting at 0101";
    grid->SelectRow(1);
    const QString task = grid->Cell(grid->ColumnByName(QStringLiteral("colSerialNo")), 1);
    const QDate taskDate = grid->CellAsDate(grid->ColumnByName(QStringLiteral("colTradeDate")), 1);
    // Clicking with a row selected opens the reassignment screen already filled with that row's
    // serial number and date.
    list->tbnAdd->click();

    TfrmModuleBase *screen = lastScreen();
    ASSERT_TRUE(screen && screen != list);
    EXPECT_EQ(screen->objectName(), QStringLiteral("frmFallReassign"));
    EXPECT_EQ(screen->findChild<TRzEdit *>(QStringLiteral("edtSerialNo"))->text(), task);
    EXPECT_EQ(screen->findChild<TRzDateEdit *>(QStringLiteral("dteTradeDate"))->Date(), taskDate);
    // Only who decides and the reason are typed: two deciders, T101 and T103.
    screen->findChild<TRzEdit *>(QStringLiteral("edtAuthNum"))->setText(QStringLiteral("2"));
    screen->findChild<TRzEdit *>(QStringLiteral("edtAuthUserNo1"))->setText(QStringLiteral("T101"));
    screen->findChild<TRzEdit *>(QStringLiteral("edtAuthUserNo2"))->setText(QStringLiteral("T103"));
    screen->findChild<TRzMemo *>(QStringLiteral("mmoReason"))->setPlainText(QStringLiteral("钱柜员休假"));
    answers = {KV_ID_YES, KV_ID_NO};
    screen->tbnSubmit->click();
    ASSERT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));

    // The server holds the reassignment of the task chosen.
    const QString serialNo = screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"));
    const QString trAcdt = screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_acdt"));
    // 900013 looks up the stored submission by serial number and accounting date; its rows are
    // name and value pairs, joined here as "name=value" so single fields can be checked with
    // contains.
    const KvAnswer stored = trade(QStringLiteral("900013"),
                                  {{QStringLiteral("serial_no"), serialNo}, {QStringLiteral("tr_acdt"), trAcdt}});
    QStringList fields;
    for (int row = 1; row <= stored.rows.RecordCount(); ++row)
        fields << stored.rows.GetFieldValue(QStringLiteral("name"), row) + QLatin1Char('=')
                + stored.rows.GetFieldValue(QStringLiteral("value"), row);
    // The stored trade code shows the reassignment was submitted as 100343.
    EXPECT_EQ(stored.doc.GetChildNodeText(KvSection::Body, QStringLiteral("tr_code")), QStringLiteral("100343"));
    EXPECT_TRUE(fields.contains(QStringLiteral("old_serial_no=") + task)) << fields.join(QLatin1Char(';'));
    // The date is compared in the yyyyMMdd form the server stores.
    EXPECT_TRUE(fields.contains(QStringLiteral("old_tr_acdt=") + taskDate.toString(QStringLiteral("yyyyMMdd"))));
}

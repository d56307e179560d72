// End to end: the client's services, the real plug-ins and the in-process server on a fresh
// database, driven through the limit screen as the users of the demo bank would.
#include "KvClientTestSupport.h"

#include "KvInboxView.h"
#include "KvProtocol.h"
#include "TNextGrid.h"
#include "TRzNumericEdit.h"

#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QPointer>
#include <QToolButton>

namespace {

// Finds a numeric edit anywhere under the screen by object name, or nullptr when none has that
// name.
TRzNumericEdit *edit(QWidget *screen, const char *name)
{
    return screen->findChild<TRzNumericEdit *>(QString::fromLatin1(name));
}

// Delivers pending deferred deletions, so a screen that closed itself with deleteLater is
// destroyed and a QPointer to it reads null.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class LimitFlowTest : public ClientTest
{
protected:
    // Opens the limit screen as the current user, sets both limits and submits; returns the
    // transaction's serial number and accounting date.
    QPair<QString, QString> submitLimits(double inbank, double outbank)
    {
        // 542009 is the limit change screen, opened as the user logged in last.
        EXPECT_EQ(services->openFunction(QStringLiteral("542009")), 0);
        TfrmModuleBase *screen = lastScreen();
        if (!screen)
            return {};
        // Remembered so runStep can check that the checker's and approver's screens show the value
        // the maker submitted.
        submittedInbank = inbank;
        edit(screen, "edtInPayLimit")->setValue(inbank);
        edit(screen, "edtOutPayLimit")->setValue(outbank);
        // One Yes confirms the submit.
        answers = {KV_ID_YES};
        screen->tbnSubmit->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        // Both values come from the screen's own document after the submit. The pair is empty when
        // the screen did not open.
        return {screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no")),
                screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_acdt"))};
    }

    // Opens the inbox row and presses the flow button, confirming; the screen closes itself.
    void runStep(const QString &serialNo, const QString &action, const QString &funcCode,
                 QToolButton *TfrmModuleBase::*button, QList<int> replies)
    {
        // The inbox is built afresh for the user logged in last, so it lists only that user's
        // rows.
        KvInboxView inbox(*session, *services);
        const int row = inboxRow(inbox, serialNo, action);
        ASSERT_GE(row, 0) << "no " << action << " row for " << serialNo;
        EXPECT_EQ(inbox.rows().at(row).FuncCode, funcCode);
        ASSERT_EQ(inbox.open(row), 0);
        QPointer<TfrmModuleBase> screen = lastScreen();
        ASSERT_TRUE(screen);
        // The saved screen data shows what the maker submitted.
        EXPECT_DOUBLE_EQ(edit(screen, "edtInPayLimit")->Value(), submittedInbank);
        answers = replies;
        (screen->*button)->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        // Only after the deferred deletion is delivered does a null QPointer prove the screen
        // closed itself.
        flush();
        EXPECT_TRUE(screen.isNull()) << "the screen stays open after " << action;
    }

    double submittedInbank = 0;

    // Returns the limits as the server's text from the body of trade 542007, so comparisons use
    // its formatting, for example "2345678.90".
    QPair<QString, QString> limitsInForce()
    {
        const KvAnswer answer = session->trade(QStringLiteral("542007"));
        EXPECT_TRUE(answer.ok()) << answer.errorText();
        return {answer.doc.GetChildNodeText(KvSection::Body, QStringLiteral("inbank_amt")),
                answer.doc.GetChildNodeText(KvSection::Body, QStringLiteral("outbank_amt"))};
    }
};

namespace {
// The text of a printed PDF, as poppler's pdftotext reads it.
QString pdfText(const QString &fileName)
{
    // Runs the external pdftotext, writing UTF-8 to standard output ("-"). After 30 seconds
    // without finishing the text is empty, and every contains check on it then fails.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), fileName, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}
} // namespace

TEST_F(LimitFlowTest, ChangeMadeCheckedAndApprovedByThreeUsersIsInForceAndPrintsItsVoucher)
{
    login(QStringLiteral("P001"));
    const QPair<QString, QString> before = limitsInForce();
    // 2345678.9 in-bank and 800000 out-of-bank. The serial and date identify the transaction in
    // every later step.
    const auto [serialNo, trAcdt] = submitLimits(2345678.9, 800000);
    ASSERT_FALSE(serialNo.isEmpty());
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(prompts.last().text.contains(serialNo)) << prompts.last().text;
    EXPECT_EQ(limitsInForce(), before) << "in force before approval";

    login(QStringLiteral("P002"));
    runStep(serialNo, QStringLiteral("check"), QStringLiteral("542109"), &TfrmModuleBase::tbnCheck, {KV_ID_YES});
    EXPECT_EQ(limitsInForce(), before) << "in force before approval";

    login(QStringLiteral("P003"));
    // Confirm the step and take the voucher the result message offers: it shows the status the
    // approval reached, not the one the approver opened.
    services->pdfOutputPath = dir.filePath(QStringLiteral("approved.pdf"));
    // The first Yes confirms the approval; the second takes the voucher, written to pdfOutputPath.
    runStep(serialNo, QStringLiteral("approve"), QStringLiteral("542209"), &TfrmModuleBase::tbnAuditing,
            {KV_ID_YES, KV_ID_YES});
    // Only after the approval do the limits change, formatted by the server with two decimals.
    EXPECT_EQ(limitsInForce(), qMakePair(QStringLiteral("2345678.90"), QStringLiteral("800000.00")));
    const QString approvedVoucher = pdfText(services->pdfOutputPath);
    EXPECT_TRUE(approvedVoucher.contains(QStringLiteral("交易成功"))) << qPrintable(approvedVoucher);
    EXPECT_FALSE(approvedVoucher.contains(QStringLiteral("待审批"))) << qPrintable(approvedVoucher);
    EXPECT_TRUE(approvedVoucher.contains(QStringLiteral("2,345,678.90"))) << qPrintable(approvedVoucher);
    // Every value under its caption, and the transaction with who made, checked and approved it.
    for (const char *expected : {"行内落地限额", "行外落地限额", "542009", "P001", "P002", "P003"})
        EXPECT_TRUE(approvedVoucher.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                           << qPrintable(approvedVoucher);
    // Captions appear on the voucher; the field's internal name does not.
    EXPECT_FALSE(approvedVoucher.contains(QStringLiteral("InPayLimit"))) << qPrintable(approvedVoucher);

    // The query screen shows the new limits.
    ASSERT_EQ(services->openFunction(QStringLiteral("542007")), 0);
    ASSERT_TRUE(lastScreen());
    EXPECT_EQ(lastScreen()->FModuleInfo.FuncCode, QStringLiteral("542007"));
    EXPECT_DOUBLE_EQ(edit(lastScreen(), "edtInPayLimit")->Value(), 2345678.9);
    EXPECT_DOUBLE_EQ(edit(lastScreen(), "edtOutPayLimit")->Value(), 800000.0);

    // The maker prints the voucher from the view step of the finished transaction.
    login(QStringLiteral("P001"));
    KvInboxView inbox(*session, *services);
    const int row = inboxRow(inbox, serialNo, QStringLiteral("view"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(inbox.rows().at(row).FuncCode, QStringLiteral("542009V"));
    EXPECT_EQ(inbox.rows().at(row).Stat, QStringLiteral("9"));
    services->pdfOutputPath = dir.filePath(QStringLiteral("voucher.pdf"));
    // With the second argument true and pdfOutputPath set, opening the view row writes the voucher
    // to that file, which is checked below.
    inbox.open(row, true);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    // The flow view lists every step with the user who took it.
    QStringList flow;
    // Column 1 holds the step name. Only the first space-separated word of column 2, the user
    // code, is kept, giving for example "提交 P001".
    services->dialogRunner = [&flow](QDialog *dialog) {
        const auto *grid = dialog->findChild<TNextGrid *>(QStringLiteral("grdFlow"));
        for (int r = 0; grid && r < grid->RowCount(); ++r)
            flow << grid->Cell(1, r) + QLatin1Char(' ') + grid->Cell(2, r).section(QLatin1Char(' '), 0, 0);
        return int(QDialog::Accepted);
    };
    TTradeSerialInfo serial;
    serial.SerialNo = serialNo;
    serial.TradeDate = trAcdt;
    // The flow view needs only the serial number and the trade date.
    EXPECT_EQ(services->showFlowView(serial), 0);
    EXPECT_EQ(flow,
              QStringList({QStringLiteral("提交 P001"), QStringLiteral("复核 P002"), QStringLiteral("审批 P003")}));

    QFile pdf(services->pdfOutputPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    // For the archive: the program writes the same voucher without a window; a transaction
    // that is not finished has none.
    const QString archived = dir.filePath(QStringLiteral("archived.pdf"));
    // A second change is submitted but never checked or approved, so it stays unfinished.
    const auto [pending, pendingDate] = submitLimits(1000, 2000);
    ASSERT_FALSE(pending.isEmpty());
    struct Case
    {
        QString serial, date;
        int exitCode;
    };
    for (const Case &c : {Case{serialNo, trAcdt, 0}, Case{pending, pendingDate, 1}}) {
        // The file is removed before each run so its presence reflects that run alone.
        QFile::remove(archived);
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The password reaches the child program through the environment, not on its command line.
        environment.insert(QStringLiteral("KV_PASSWORD"), QStringLiteral("123456"));
        client.setProcessEnvironment(environment);
        // The child gets the test's data folder, so it reads the same database. It also gets the
        // voucher as "serial:date".
        client.start(QStringLiteral(KV_TEST_CLIENT_PROGRAM),
                     {QStringLiteral("--data"), dir.path(), QStringLiteral("--plugins"),
                      QStringLiteral(KV_TEST_PLUGIN_DIR), QStringLiteral("--user"), QStringLiteral("P001"),
                      QStringLiteral("--voucher"), c.serial + QLatin1Char(':') + c.date, QStringLiteral("--pdf"),
                      archived});
        ASSERT_TRUE(client.waitForFinished(60000));
        const QString err = QString::fromUtf8(client.readAllStandardError());
        EXPECT_EQ(client.exitCode(), c.exitCode) << qPrintable(err);
        if (c.exitCode == 0) {
            const QString text = pdfText(archived);
            EXPECT_TRUE(text.contains(QStringLiteral("交易成功")) && text.contains(QStringLiteral("行内落地限额"))
                        && text.contains(serialNo))
                << qPrintable(text);
        } else {
            // An unfinished transaction makes the program exit with 1, say 尚未完成 on standard error
            // and write no file.
            EXPECT_TRUE(err.contains(QStringLiteral("尚未完成"))) << qPrintable(err);
            EXPECT_FALSE(QFile::exists(archived));
        }
    }
}

TEST_F(LimitFlowTest, MakerApprovingOwnChangeIsRefusedWithTheServersText)
{
    // P004 holds all three roles, so only the server's own-submission rule can stop it.
    login(QStringLiteral("P004")); // maker, checker and approver
    const QPair<QString, QString> before = limitsInForce();
    const auto [serialNo, trAcdt] = submitLimits(5000, 6000);
    ASSERT_FALSE(serialNo.isEmpty());

    login(QStringLiteral("P002"));
    runStep(serialNo, QStringLiteral("check"), QStringLiteral("542109"), &TfrmModuleBase::tbnCheck, {KV_ID_YES});

    login(QStringLiteral("P004"));
    KvInboxView inbox(*session, *services);
    EXPECT_EQ(inboxRow(inbox, serialNo, QStringLiteral("approve")), -1)
        << "the inbox offers the maker its own approval";
    // The inbox gives the maker no approval row, so the approval screen is opened directly by
    // code, serial and date.
    ASSERT_EQ(services->openTransaction(QStringLiteral("542209"), serialNo, trAcdt), 0);
    ASSERT_TRUE(lastScreen());
    answers = {KV_ID_YES};
    lastScreen()->tbnAuditing->click();
    // Exactly one error, carrying the server's text, and the limits in force are unchanged.
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().startsWith(QStringLiteral("不能审批本人提交的交易"))) << errors().first();
    EXPECT_EQ(limitsInForce(), before);
}

TEST_F(LimitFlowTest, CodeNoPluginServesOpensNothingAndSaysSo)
{
    login(QStringLiteral("P001"));
    // Codes that differ from 542009 by a suffix, by case or by a trailing space, and one that
    // matches nothing.
    for (const char *code : {"542009X", "542009v", "542009 ", "999999"}) {
        // Cleared for each code so the error count below belongs to that code alone.
        prompts.clear();
        TModuleInfo info;
        info.FuncCode = QString::fromLatin1(code);
        EXPECT_EQ(services->loadModule(info), -1) << code;
        ASSERT_EQ(errors().size(), 1) << code;
        EXPECT_TRUE(errors().first().contains(QString::fromLatin1(code))) << errors().first();
        // A failed load leaves no screen docked.
        EXPECT_TRUE(services->dockedScreens().isEmpty()) << code;
    }
}

TEST_F(LimitFlowTest, EndedSessionAsksForThePasswordAndTheOpenScreenCarriesOn)
{
    login(QStringLiteral("P001"));
    ASSERT_EQ(services->openFunction(QStringLiteral("542009")), 0);
    QPointer<TfrmModuleBase> screen = lastScreen();
    ASSERT_TRUE(screen);
    edit(screen, "edtInPayLimit")->setValue(3456);
    edit(screen, "edtOutPayLimit")->setValue(7890);

    // The server ends the session behind the client's back (an idle limit, an administrator).
    auto endSession = [this] {
        KvRequest request;
        request.doc.AddSection(KvSection::Head);
        request.doc.AppendChildNode(KvSection::Head, QStringLiteral("tr_code"), KvHostTrade::LogOut);
        request.doc.AppendChildNode(KvSection::Head, QStringLiteral("session"), session->sessionToken());
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(connection.transport()->exchange(KvWire::encodeRequest(request), bytes, error)) << error;
    };
    endSession();

    // Declining the re-login: the step fails with the server's word and nothing is lost.
    int asked = 0;
    QString password;
    // Each re-login request counts a call and offers the current password. It is empty on the
    // first try, which declines the re-login.
    services->reloginHook = [&] {
        ++asked;
        return password;
    };
    answers = {KV_ID_YES};
    screen->tbnSubmit->click();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains(QStringLiteral("会话"))) << errors().first();
    // The screen survives the failed submit with the values typed into it.
    ASSERT_TRUE(screen);
    EXPECT_DOUBLE_EQ(edit(screen, "edtInPayLimit")->Value(), 3456);

    // The right password: the same screen submits its values as if nothing had happened.
    prompts.clear();
    password = QStringLiteral("123456");
    const QString ended = session->sessionToken();
    answers = {KV_ID_YES};
    screen->tbnSubmit->click();
    // The second submit asks again. With the right password it runs under a new token from the
    // same screen.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
    EXPECT_NE(session->sessionToken(), ended);
    ASSERT_TRUE(screen);
    const QString serialNo = screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no"));
    EXPECT_FALSE(serialNo.isEmpty());
    KvInboxView inbox(*session, *services);
    // The new change is listed under P001's "change" action, so it was submitted as the same user.
    EXPECT_GE(inboxRow(inbox, serialNo, QStringLiteral("change")), 0) << "the change waits under the same user";
}

// End to end: the client's services, the real Landvet plug-in and the in-process server on a
// fresh database, driven through the rule list and its edit dialog as the bank's users would:
// a batch made, checked and approved is in force; a returned batch is changed and goes through.
#include "KvClientTestSupport.h"

#include "KvPickDialog.h"
#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TNxCustomColumn.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzNumericEdit.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include <functional>

namespace {

template <class T>
T *control(QWidget *form, const char *name)
{
    T *found = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void choose(QWidget *form, const char *combo, const QString &value)
{
    auto *box = control<TRzComboBox>(form, combo);
    ASSERT_TRUE(box && box->selectByValue(value)) << combo << " " << value;
    Q_EMIT box->activated(box->ItemIndex());
}

void pick(QWidget *form, const char *edit, const QString &code)
{
    auto *select = control<TKvCodeSelect>(form, edit);
    ASSERT_NE(select, nullptr);
    const int index = select->IndexOfCode(code);
    ASSERT_GE(index, 0) << edit << ": " << code << " not in " << select->Codes().join(QLatin1Char(','));
    select->SetItemIndex(index);
    Q_EMIT select->OnMatchClick();
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The grid columns that hold what a rule stores, in the order the tests spell a rule:
// dimension|organisation|company|trade|transfer type|account|currency|amount|landing
// organisation|mode|count|teller 1|teller 2|teller 3, "*" for all.
const QStringList kStoredColumns = {"colFallTypeCode",     "colOrgCode",        "colCorpCode",    "colTradeCode",
                                    "colTransferTypeCode", "colAccNo",          "colCurrCode",    "colAmount",
                                    "colFallOrganCode",    "colActionModeCode", "colActionCount", "colUserCode1",
                                    "colUserCode2",        "colUserCode3"};
} // namespace

class RuleFlowTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rule edit dialog runs here instead of in a modal loop of its own.
        services->modalRunner = [this](TfrmModuleBase *form) {
            form->show(); // start-up runs, lookups included
            if (onDialog)
                onDialog(form);
            else
                ADD_FAILURE() << "the edit dialog opened unexpectedly";
            onDialog = nullptr;
            return form->ModalResult();
        };
        // Company selection: the company named in `company`.
        services->dialogRunner = [this](QDialog *dialog) {
            auto *pickDialog = qobject_cast<KvPickDialog *>(dialog);
            if (!pickDialog || company.isEmpty())
                return int(QDialog::Rejected);
            EXPECT_EQ(pickDialog->setFilter(company), 1) << company;
            return pickDialog->pickListed(0) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }

    // Presses a toolbar button of the screen whose edit dialog `act` fills and confirms.
    void withDialog(QToolButton *button, std::function<void(TfrmModuleBase *dialog)> act)
    {
        onDialog = [act](TfrmModuleBase *dialog) {
            act(dialog);
            control<QPushButton>(dialog, "btnSave")->click();
            EXPECT_EQ(dialog->ModalResult(), KV_MR_OK) << "the dialog refused to confirm";
        };
        button->click();
        EXPECT_FALSE(onDialog) << "the edit dialog did not open";
        onDialog = nullptr;
    }

    // The row of the grid whose cells hold the values, -1 if none.
    static int findRow(TfrmModuleBase *screen, const QList<QPair<const char *, QString>> &cells)
    {
        auto *grid = control<TNextGrid>(screen, "grdList");
        for (int row = 0; grid && row < grid->RowCount(); ++row) {
            bool all = true;
            for (const auto &cell : cells)
                all = all && grid->Cell(grid->ColumnByName(QLatin1String(cell.first)), row) == cell.second;
            if (all)
                return row;
        }
        return -1;
    }

    // The rules the screen's grid shows, as stored ("|"-joined, amounts as numbers).
    static QSet<QString> shownRules(TfrmModuleBase *screen)
    {
        QSet<QString> rules;
        auto *grid = control<TNextGrid>(screen, "grdList");
        for (int row = 0; grid && row < grid->RowCount(); ++row) {
            QStringList values;
            for (const QString &name : kStoredColumns) {
                QString value = grid->Cell(grid->ColumnByName(name), row);
                if (name == QLatin1String("colAmount"))
                    value = QString::number(value.toDouble(), 'f', 2);
                if (value == QStringLiteral("全部") || value == QStringLiteral("ALL"))
                    value = QStringLiteral("*");
                values << value;
            }
            rules.insert(values.join(QLatin1Char('|')));
        }
        return rules;
    }

    // Queries the rules in force through "100320" as the current user.
    QSet<QString> rulesInForce()
    {
        EXPECT_EQ(services->openFunction(QStringLiteral("100320")), 0);
        TfrmModuleBase *query = lastScreen();
        if (!query)
            return {};
        EXPECT_EQ(query->FActionKind, KvActionKind::Query);
        query->tbnQuery->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        const QSet<QString> rules = shownRules(query);
        query->close();
        flush();
        return rules;
    }

    // Opens the inbox row and presses the step's button, confirming; the screen closes itself.
    // `look` sees the step's screen as it opens, before the step is taken.
    void runStep(const QString &serialNo, const QString &action, const QString &funcCode,
                 QToolButton *TfrmModuleBase::*button, QList<int> replies, int shownRows,
                 const std::function<void(TfrmModuleBase *)> &look = {})
    {
        KvInboxView inbox(*session, *services);
        const int row = inboxRow(inbox, serialNo, action);
        ASSERT_GE(row, 0) << "no " << action << " row for " << serialNo;
        EXPECT_EQ(inbox.rows().at(row).FuncCode, funcCode);
        ASSERT_EQ(inbox.open(row), 0);
        QPointer<TfrmModuleBase> screen = lastScreen();
        ASSERT_TRUE(screen);
        // The stored batch shows exactly the rows that were submitted.
        EXPECT_EQ(control<TNextGrid>(screen, "grdList")->RowCount(), shownRows);
        if (look)
            look(screen);
        answers = replies;
        (screen->*button)->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        flush();
        EXPECT_TRUE(screen.isNull()) << "the screen stays open after " << action;
    }

    // Submits the screen's batch, confirming; returns the transaction's serial number and
    // accounting date as the answer gave them (taken while the result is shown: a new batch's
    // list queries again right after, which replaces the answer).
    QPair<QString, QString> submit(TfrmModuleBase *screen)
    {
        QPair<QString, QString> serial;
        const auto hook = services->promptHook;
        services->promptHook = [&](const KvPrompt &prompt) {
            if (prompt.kind == KvPrompt::Information && serial.first.isEmpty())
                serial = {screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("serial_no")),
                          screen->FXMLDoc.GetChildNodeText(KvSection::Head, QStringLiteral("tr_acdt"))};
            return hook(prompt);
        };
        answers = {KV_ID_YES};
        screen->tbnSubmit->click();
        services->promptHook = hook;
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));
        EXPECT_FALSE(serial.first.isEmpty()) << "no result shown";
        EXPECT_TRUE(prompts.last().text.contains(serial.first)) << prompts.last().text;
        return serial;
    }

    std::function<void(TfrmModuleBase *)> onDialog;
    QString company;
};

TEST_F(RuleFlowTest, BatchMadeCheckedAndApprovedIsInForceExactly)
{
    login(QStringLiteral("P001"));
    const QSet<QString> before = rulesInForce();
    ASSERT_EQ(before.size(), 9) << "the demo rules";

    ASSERT_EQ(services->openFunction(QStringLiteral("100321")), 0);
    QPointer<TfrmModuleBase> list = lastScreen();
    ASSERT_TRUE(list);
    list->tbnQuery->click();
    ASSERT_EQ(control<TNextGrid>(list, "grdList")->RowCount(), 9);

    // A rule for one company's trade: 南方制造's in-bank transfers land at 深圳分行营业部.
    withDialog(list->tbnAdd, [this](TfrmModuleBase *d) {
        choose(d, "cbbFallType", QStringLiteral("1"));
        company = QStringLiteral("10000002");
        control<TRzButtonEdit>(d, "edtCorpName")->clickAltBtn();
        pick(d, "edtTradeCode", QStringLiteral("300002"));
        control<TRzNumericEdit>(d, "edtStartAmount")->setValue(250000);
        pick(d, "edtFallOrgName", QStringLiteral("0201"));
        choose(d, "cbbActionMode", QStringLiteral("1"));
        control<TRzEdit>(d, "edtActionCount")->setText(QStringLiteral("1"));
    });
    // A rule on one account: 华东贸易's HKD account, decided by a named teller.
    withDialog(list->tbnAdd, [this](TfrmModuleBase *d) {
        choose(d, "cbbFallType", QStringLiteral("2"));
        company = QStringLiteral("10000001");
        control<TRzButtonEdit>(d, "edtCorpName")->clickAltBtn();
        pick(d, "edtTradeCode", QStringLiteral("300001"));
        choose(d, "cbbTransferType", QStringLiteral("1"));
        pick(d, "edtAccNo", QStringLiteral("310100100002"));
        EXPECT_EQ(control<TRzComboBox>(d, "cbbCurrType")->Value(), QStringLiteral("13"));
        control<TRzNumericEdit>(d, "edtStartAmount")->setValue(80000);
        pick(d, "edtFallOrgName", QStringLiteral("0101"));
        choose(d, "cbbActionMode", QStringLiteral("2"));
        pick(d, "edtUserCode1", QStringLiteral("T101"));
    });
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n'));

    // Change 南方制造's rule for every trade: a higher start amount and two tellers.
    auto *grid = control<TNextGrid>(list, "grdList");
    const int changed = findRow(list,
                                {{"colFallTypeCode", "1"}, {"colCorpCode", "10000002"}, {"colTradeCode", "全部"}});
    ASSERT_GE(changed, 0);
    grid->SelectRow(changed);
    withDialog(list->tbnEdit, [](TfrmModuleBase *d) {
        control<TRzNumericEdit>(d, "edtStartAmount")->setValue(3500000);
        control<TRzEdit>(d, "edtActionCount")->setText(QStringLiteral("2"));
    });
    // Delete 北方物流's account rule.
    const int deleted = findRow(list, {{"colFallTypeCode", "2"}, {"colCorpCode", "10000003"}});
    ASSERT_GE(deleted, 0);
    grid->SelectRow(deleted);
    answers = {KV_ID_YES};
    list->tbnDelete->click();

    const auto [serialNo, trAcdt] = submit(list);
    ASSERT_FALSE(serialNo.isEmpty());
    EXPECT_EQ(grid->RowCount(), 9) << "the list queries again: nothing is in force yet";
    list->close();
    flush();
    EXPECT_EQ(rulesInForce(), before);

    // The checker sees each rule in force beside the batch's values, read from the server.
    login(QStringLiteral("P002"));
    runStep(serialNo, QStringLiteral("check"), QStringLiteral("100322"), &TfrmModuleBase::tbnCheck, {KV_ID_YES}, 4,
            [this](TfrmModuleBase *screen) {
                auto *grid = control<TNextGrid>(screen, "grdList");
                const TNxCustomColumn *inForce = grid->ColumnByName(QStringLiteral("colInForce"));
                ASSERT_TRUE(inForce && inForce->Visible());
                const TNxCustomColumn *change = grid->ColumnByName(QStringLiteral("colChange"));
                QStringList shown;
                for (int row = 0; row < grid->RowCount(); ++row)
                    shown << grid->Cell(change, row).section(QStringLiteral("、"), 0, 0) + QLatin1Char('|')
                            + grid->Cell(inForce, row).section(QStringLiteral("、"), 0, 0);
                shown.sort();
                EXPECT_EQ(
                    shown,
                    QStringList({"删除|起始金额800,000.00", "起始金额250,000.00|无（本次新增）",
                                 "起始金额3,500,000.00|起始金额3,000,000.00", "起始金额80,000.00|无（本次新增）"}));
                screen->window()->resize(1280, 480);
                keepScreenshot(screen->window(), "rule-check-screen.png");
            });
    login(QStringLiteral("P003"));
    services->pdfOutputPath = dir.filePath(QStringLiteral("rules.pdf"));
    runStep(serialNo, QStringLiteral("approve"), QStringLiteral("100323"), &TfrmModuleBase::tbnAuditing,
            {KV_ID_YES, KV_ID_YES}, 4);
    QFile voucher(services->pdfOutputPath);
    ASSERT_TRUE(voucher.open(QIODevice::ReadOnly)) << "the approval's voucher";
    EXPECT_TRUE(voucher.read(5) == "%PDF-");

    login(QStringLiteral("P001"));
    QSet<QString> expected = before;
    ASSERT_TRUE(expected.remove("1|0201|10000002|*|0|*|*|3000000.00|0201|1|1|T201||"));
    ASSERT_TRUE(expected.remove("2|0102|10000003|300001|0|110100300001|01|800000.00|0101|1|1|||"));
    expected.insert("1|0201|10000002|*|0|*|*|3500000.00|0201|1|2|T201||");
    expected.insert("1|0201|10000002|300002|0|*|*|250000.00|0201|1|1|||");
    expected.insert("2|0101|10000001|300001|1|310100100002|13|80000.00|0101|2|1|T101||");
    EXPECT_EQ(rulesInForce(), expected);
}

TEST_F(RuleFlowTest, ReturnedBatchIsChangedThroughTheChangeStepAndGoesThrough)
{
    login(QStringLiteral("P001"));
    ASSERT_EQ(services->openFunction(QStringLiteral("100321")), 0);
    QPointer<TfrmModuleBase> list = lastScreen();
    ASSERT_TRUE(list);
    list->tbnQuery->click();
    // 华东贸易's cross-bank remittances (a trade without start amount) land at 0101.
    withDialog(list->tbnAdd, [this](TfrmModuleBase *d) {
        choose(d, "cbbFallType", QStringLiteral("1"));
        company = QStringLiteral("10000001");
        control<TRzButtonEdit>(d, "edtCorpName")->clickAltBtn();
        pick(d, "edtTradeCode", QStringLiteral("300003"));
        EXPECT_FALSE(control<TRzNumericEdit>(d, "edtStartAmount")->isEnabled());
        pick(d, "edtFallOrgName", QStringLiteral("0101"));
        choose(d, "cbbActionMode", QStringLiteral("1"));
        control<TRzEdit>(d, "edtActionCount")->setText(QStringLiteral("1"));
    });
    const auto [first, firstDate] = submit(list);
    ASSERT_FALSE(first.isEmpty());
    list->close();
    flush();

    login(QStringLiteral("P002"));
    runStep(first, QStringLiteral("check"), QStringLiteral("100322"), &TfrmModuleBase::tbnUnCheck, {KV_ID_YES}, 1);

    // The maker changes the returned batch: two tellers instead of one.
    login(QStringLiteral("P001"));
    KvInboxView inbox(*session, *services);
    const int row = inboxRow(inbox, first, QStringLiteral("change"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(inbox.rows().at(row).FuncCode, QStringLiteral("100321E"));
    ASSERT_EQ(inbox.open(row), 0);
    QPointer<TfrmModuleBase> change = lastScreen();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->FActionKind, KvActionKind::Change);
    auto *grid = control<TNextGrid>(change, "grdList");
    ASSERT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->Cell(grid->ColumnByName("colControlFlag"), 0), QStringLiteral("31"));
    grid->SelectRow(0);
    withDialog(change->tbnEdit,
               [](TfrmModuleBase *d) { control<TRzEdit>(d, "edtActionCount")->setText(QStringLiteral("2")); });
    const auto [second, secondDate] = submit(change);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    flush();
    EXPECT_TRUE(change.isNull()) << "the change step closes after submitting";

    login(QStringLiteral("P002"));
    runStep(second, QStringLiteral("check"), QStringLiteral("100322"), &TfrmModuleBase::tbnCheck, {KV_ID_YES}, 1);
    login(QStringLiteral("P003"));
    runStep(second, QStringLiteral("approve"), QStringLiteral("100323"), &TfrmModuleBase::tbnAuditing,
            {KV_ID_YES, KV_ID_NO}, 1);

    login(QStringLiteral("P001"));
    EXPECT_TRUE(rulesInForce().contains("1|0101|10000001|300003|0|*|*|0.00|0101|1|2|||"));
    const KvAnswer earlier = session->trade(
        QStringLiteral("900013"), {{QStringLiteral("serial_no"), first}, {QStringLiteral("tr_acdt"), firstDate}});
    EXPECT_EQ(earlier.doc.GetChildNodeText(KvSection::Body, QStringLiteral("stat")),
              QStringLiteral("6")); // superseded by the change
}

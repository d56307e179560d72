// The client's own dialogs through the host services, driven as a user would.
#include "KvClientTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTableView>

#include "KvColumnDialog.h"
#include "KvPickDialog.h"

TEST_F(ClientTest, CompanySelectionFiltersTheServersListAndHandsBackThePick)
{
    login(QStringLiteral("P001"));
    int listed = -1;
    // The runner stands in for running the dialog: selectCorporation hands it the dialog it built
    // and takes the returned int as that dialog's result.
    services->dialogRunner = [&listed](QDialog *dialog) {
        auto *pick = qobject_cast<KvPickDialog *>(dialog);
        // Any dialog other than the pick list is rejected here.
        if (!pick)
            return int(QDialog::Rejected);
        // Typed into the filter box (an organisation code), then Enter picks the row listed.
        pick->show();
        auto *filter = pick->findChild<QLineEdit *>(QStringLiteral("edtFilter"));
        QTest::keyClicks(filter, QStringLiteral("0101"));
        // The count is read after typing and before Enter, so it counts the rows the filter 0101
        // leaves. The test expects exactly one, 华东贸易's.
        listed = pick->listedCount();
        QTest::keyClick(filter, Qt::Key_Return);
        // The result after Enter is what selectCorporation sees. The assertion below expects it to
        // end in 0 with all three fields of the pick filled in.
        return pick->result();
    };
    KvCorpSelection chosen;
    ASSERT_EQ(services->selectCorporation(chosen, false, -1), 0);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(chosen.CorpCode, QStringLiteral("10000001"));
    EXPECT_EQ(chosen.CorpName, QStringLiteral("华东贸易有限公司"));
    EXPECT_EQ(chosen.OrganCode, QStringLiteral("0101"));

    // A rejected organ dialog must make selectOrgan return a negative value and leave the
    // selection's organisation code empty.
    services->dialogRunner = [](QDialog *) { return int(QDialog::Rejected); };
    KvOrganSelection organ;
    EXPECT_LT(services->selectOrgan(organ, false, true), 0);
    EXPECT_TRUE(organ.OrganCode.isEmpty());
}

TEST_F(ClientTest, ColumnSettingsAreKeptPerKeyAndGridName)
{
    // Each entry holds name, caption, visible, width and position, in that order. The positions
    // start in offered order, 0 to 2.
    const KvColumnSettings offered = {{QStringLiteral("colA"), QStringLiteral("甲"), true, 80, 0},
                                      {QStringLiteral("colB"), QStringLiteral("乙"), true, 90, 1},
                                      {QStringLiteral("colC"), QStringLiteral("丙"), true, 100, 2}};
    services->dialogRunner = [](QDialog *dialog) {
        auto *columns = qobject_cast<KvColumnDialog *>(dialog);
        // Row 1 is 乙.
        columns->list()->item(1)->setCheckState(Qt::Unchecked); // hide 乙
        columns->list()->setCurrentRow(2);
        // With row 2 current, moving by -1 swaps 丙 above 乙, and 丙 stays the current row for the
        // width box.
        columns->moveCurrent(-1);           // 丙 before 乙
        columns->widthBox()->setValue(150); // 丙 150 wide
        return int(QDialog::Accepted);
    };
    KvColumnSettings edited = offered;
    ASSERT_EQ(services->editColumnSettings(QStringLiteral("Test/Key"), QStringLiteral("grdData"), edited), 0);

    // The settings are read back from storage rather than from the edited copy, so this checks
    // what was saved under the key and grid name.
    KvColumnSettings stored;
    ASSERT_TRUE(services->loadColumnSettings(QStringLiteral("Test/Key"), QStringLiteral("grdData"), stored));
    ASSERT_EQ(stored.size(), 3);
    QStringList shape;
    for (const KvColumnSetting &column : std::as_const(stored))
        shape << QStringLiteral("%1:%2:%3:%4")
                     .arg(column.Name)
                     .arg(column.Visible)
                     .arg(column.Width)
                     .arg(column.Position);
    // Traced: colA keeps position 0. 丙, moved up, takes position 1 with width 150. 乙, unchecked,
    // drops to 2 and keeps its 90. Visible prints as 1 or 0.
    EXPECT_EQ(shape.join(QLatin1Char(' ')), QStringLiteral("colA:1:80:0 colC:1:150:1 colB:0:90:2"));

    KvColumnSettings other;
    // The same key with another grid name has nothing stored, so the load reports false.
    EXPECT_FALSE(services->loadColumnSettings(QStringLiteral("Test/Key"), QStringLiteral("grdOther"), other));

    // Cancelling changes nothing, neither the settings in hand nor the stored ones.
    services->dialogRunner = [](QDialog *dialog) {
        qobject_cast<KvColumnDialog *>(dialog)->list()->item(0)->setCheckState(Qt::Unchecked);
        return int(QDialog::Rejected);
    };
    // The dialog unchecks the first column and then rejects. Neither this copy nor the stored
    // settings may show the change.
    KvColumnSettings untouched = stored;
    EXPECT_LT(services->editColumnSettings(QStringLiteral("Test/Key"), QStringLiteral("grdData"), untouched), 0);
    EXPECT_TRUE(untouched.first().Visible);
    KvColumnSettings again;
    ASSERT_TRUE(services->loadColumnSettings(QStringLiteral("Test/Key"), QStringLiteral("grdData"), again));
    EXPECT_TRUE(again.first().Visible);
}

TEST_F(ClientTest, ExportWritesTheFormatTheFileNameAsksFor)
{
    KvGridText grid;
    grid.Captions = {QStringLiteral("企业"), QStringLiteral("金额")};
    grid.Rows = {{QStringLiteral("华东贸易"), QStringLiteral("1,000.00")}};
    // given: the screen's name; picked: the user's (relative to the test folder).
    const struct
    {
        const char *given;
        const char *picked;
        const char *written;
        // Each case runs in the test folder: an optional name from the screen, the name the
        // chooser returns, the file expected on disk, and its expected first bytes. For the Excel
        // cases these are "PK", since xlsx files are zip archives.
        QByteArray start;
    } cases[] = {
        {"", "报表.xls", "报表.xlsx", "PK"},
        {"", "报表二", "报表二.xlsx", "PK"}, // the dialog offers Excel first
        {"", "报表三.csv", "报表三.csv", "\xEF\xBB\xBF"},
        {"清单", nullptr, "清单.csv", "\xEF\xBB\xBF"}, // a screen's name without suffix stays CSV
    };
    QString suggested;
    for (const auto &c : cases) {
        // The chooser is rebuilt for each case so it returns that case's picked name. It records
        // the name it was offered.
        services->exportFileChooser = [&](const QString &offered) {
            suggested = offered;
            return dir.filePath(QString::fromUtf8(c.picked));
        };
        // An empty given name becomes a null QString, which makes the export ask the chooser. The
        // fourth case supplies no picked name because its given name decides the file.
        const QString given = *c.given ? dir.filePath(QString::fromUtf8(c.given)) : QString();
        QString text, cause;
        ASSERT_EQ(services->exportGrid(grid, given, QStringLiteral("额度"), false, false, text, cause), 0)
            << c.written << ": " << text << cause;
        QFile file(dir.filePath(QString::fromUtf8(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written;
        EXPECT_EQ(file.read(c.start.size()), c.start) << c.written;
    }
    // The last suggestion the chooser received is the title 额度 with the .xlsx suffix.
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/额度.xlsx"))) << suggested;
    // A picked .xls name is written as .xlsx, never under the name picked.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("报表.xls"))));

    // Cancelling the file dialog writes nothing and is no failure for the screen to report.
    services->exportFileChooser = [](const QString &) { return QString(); };
    QString text, cause;
    // An empty name from the chooser counts as cancelling: the result is 0 and no message text is
    // set.
    EXPECT_EQ(services->exportGrid(grid, QString(), QStringLiteral("额度"), false, false, text, cause), 0);
    EXPECT_TRUE(text.isEmpty());

    // The folder 无此目录 does not exist, so writing fails. The export then returns a negative value
    // with a fixed message, and the cause starts with the path in native separators.
    services->exportFileChooser = [this](const QString &) {
        return dir.filePath(QStringLiteral("无此目录/报表.xlsx"));
    };
    EXPECT_LT(services->exportGrid(grid, QString(), QStringLiteral("额度"), false, false, text, cause), 0);
    EXPECT_EQ(text, QStringLiteral("导出文件出错！"));
    EXPECT_TRUE(cause.startsWith(QDir::toNativeSeparators(dir.filePath(QStringLiteral("无此目录/报表.xlsx")))))
        << cause;
}

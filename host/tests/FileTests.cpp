// Files through the temporary folder: screen data files, received and unpacked files, the
// default encoding.
#include "KvFiles.h"
#include "KvFormData.h"
#include "KvPublic.h"
#include "KvScriptedHost.h"
#include "TestScreen.h"

#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzDateEdit.h"
#include "TRzMemo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A form with one control of every kind a screen data file keeps.
struct DataForm : QWidget
{
    // Each control gets an object name, which the saved data refers to controls by (a control
    // element with a name attribute, as in the malformed input below).
    DataForm()
    {
        setObjectName(QStringLiteral("frmData"));
        auto make = [this](auto *w, const char *name) {
            w->setObjectName(QLatin1String(name));
            return w;
        };
        edit = make(new TRzEdit(this), "edtName");
        button = make(new TRzButtonEdit(this), "edtCorpName");
        number = make(new TRzNumericEdit(this), "edtAmount");
        // Without allowing blank, the blank round trip below could not be shown.
        number->setAllowBlank(true);
        date = make(new TRzDateEdit(this), "dteStart");
        combo = make(new TRzComboBox(this), "cbbType");
        // cbbType has fixed items, but cbbCurr is left empty here and only gets its item in
        // fill(), so a restored target has to rebuild the item text as well as the value.
        combo->AddItemValue(QStringLiteral("同意"), QStringLiteral("1"));
        combo->AddItemValue(QStringLiteral("拒绝"), QStringLiteral("2"));
        dynamicCombo = make(new TRzComboBox(this), "cbbCurr");
        select = make(new TKvCodeSelect(this), "edtTradeCode");
        memo = make(new TRzMemo(this), "mmoComment");
        check = make(new QCheckBox(this), "chkAll");
        grid = make(new TNextGrid(this), "grdList");
        // colMark has a default value of -1, so a row added on restore must take the saved marks,
        // not the default.
        grid->AddColumn<TNxTextColumn>(QStringLiteral("colMark"))->setDefaultValue(QStringLiteral("-1"));
        grid->AddColumn<TNxNumberColumn>(QStringLiteral("colAmount"));
    }
    TRzEdit *edit;
    TRzButtonEdit *button;
    TRzNumericEdit *number;
    TRzDateEdit *date;
    TRzComboBox *combo;
    TRzComboBox *dynamicCombo;
    TKvCodeSelect *select;
    TRzMemo *memo;
    QCheckBox *check;
    TNextGrid *grid;

    // The values stress the saving: XML special characters and quotes, a leap day, CRLF line
    // breaks with text that already looks like an entity, a code select whose first item is blank,
    // and two grid rows.
    void fill()
    {
        edit->setText(QStringLiteral("A&B <x> \"q\""));
        button->setText(QStringLiteral("甲公司"));
        button->setCode(QStringLiteral("C01"));
        number->setValue(1234.5);
        date->setDate(QDate(2024, 2, 29));
        combo->setItemIndex(1);
        dynamicCombo->AddItemValue(QStringLiteral("人民币"), QStringLiteral("01"));
        dynamicCombo->setItemIndex(0);
        select->AddItem(QString(), QString());
        select->AddItem(QStringLiteral("100321"), QStringLiteral("规则"));
        select->SetItemIndex(1);
        memo->setPlainText(QStringLiteral("第一行\r\n第二行 <b>&amp;"));
        check->setChecked(true);
        for (const char *mark : {"31", "33"}) {
            const int row = grid->AddRow();
            grid->SetCell(0, row, QLatin1String(mark));
            grid->SetCell(1, row, QStringLiteral("10.5"));
        }
    }
    // Flattens every visible value into one list so a single comparison checks all controls; a
    // blank number shows as "blank" and each grid row as "mark/amount".
    QStringList state() const
    {
        QStringList s = {edit->text(),
                         button->text(),
                         button->Code(),
                         number->IsBlank() ? QStringLiteral("blank") : QString::number(number->Value()),
                         date->Date().toString(Qt::ISODate),
                         combo->Value(),
                         dynamicCombo->Value(),
                         dynamicCombo->currentText(),
                         QString::number(select->GetItemIndex()),
                         select->Codes().join(QLatin1Char(',')),
                         select->text(),
                         memo->toPlainText(),
                         check->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
        for (int row = 0; row < grid->RowCount(); ++row)
            s << grid->Cell(0, row) + QLatin1Char('/') + grid->Cell(1, row);
        return s;
    }
};

TEST(ScreenData, EveryKindOfControlSurvivesTheRoundTrip)
{
    DataForm source;
    source.fill();
    DataForm target;
    QString error;
    ASSERT_TRUE(KvFormData::restore(&target, KvFormData::save(&source), &error)) << qPrintable(error);
    EXPECT_EQ(target.state(), source.state());
    EXPECT_EQ(target.grid->RowCount(), 2);

    // A blank number saved from one form has to clear the 5 already in the target, not be skipped.
    DataForm blank;
    blank.number->setBlank();
    DataForm restored;
    restored.number->setValue(5);
    ASSERT_TRUE(KvFormData::restore(&restored, KvFormData::save(&blank)));
    EXPECT_TRUE(restored.number->IsBlank());
}

// Replaces the saved amount with non-finite or unreadable text; "1e999" overflows to infinity.
// Restore still succeeds, but the edit keeps its 7.
TEST(ScreenData, AmountThatIsNotAFiniteNumberLeavesTheEditAsItWas)
{
    DataForm source;
    source.number->setValue(1234.5);
    const QByteArray saved = KvFormData::save(&source);
    ASSERT_TRUE(saved.contains("1234.5"));
    for (const char *bad : {"nan", "inf", "-inf", "1e999", "abc"}) {
        DataForm target;
        target.number->setValue(7);
        ASSERT_TRUE(KvFormData::restore(&target, QByteArray(saved).replace("1234.5", bad)));
        EXPECT_DOUBLE_EQ(target.number->Value(), 7) << bad;
    }
}

// An unterminated element fails with an error text, and a well-formed document with a different
// root is refused too.
TEST(ScreenData, MalformedFileIsRefused)
{
    DataForm target;
    QString error;
    EXPECT_FALSE(KvFormData::restore(&target, "<form><control name=\"edtName\"", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(KvFormData::restore(&target, "<other/>", &error));
}

// Submitting a screen captures both its screen data and the req_no the file is stored under.
TEST(ScreenData, SubmittedScreenIsRestoredFromTheServersFile)
{
    loadTestDictionaries();
    KvScriptedHost host;
    TfrmTestScreen submitted(testModule(QStringLiteral("999009")), 1);
    submitted.setAttribute(Qt::WA_DeleteOnClose, false);
    submitted.edtName->setText(QStringLiteral("甲公司\t<乙>"));
    submitted.edtAmount->setValue(88.25);
    submitted.tbnSubmit->click();
    ASSERT_EQ(host.requests.size(), 1);
    const QString reqNo = host.requests[0].headValue(QStringLiteral("req_no"));
    // The server copy is gzipped under C01/<req_no>.xml.gz, the path KvLoadFormDataFromXML asks
    // the host for.
    host.serverFiles.insert(QStringLiteral("C01/") + reqNo + QStringLiteral(".xml.gz"),
                            KvFiles::gzip(host.requests[0].formXml));

    TTradeSerialInfo serial = earlierSerial();
    TfrmTestScreen viewer(testModule(QStringLiteral("999009V")), 5);
    viewer.setAttribute(Qt::WA_DeleteOnClose, false);
    viewer.FTradeSerialInfo = serial;
    QString text;
    // The viewer opens under 999009V with kind 5; a 0 result means the file was fetched, unpacked
    // and applied.
    ASSERT_EQ(KvLoadFormDataFromXML(&viewer, reqNo, text, QString(), true, false), 0) << qPrintable(text);
    EXPECT_EQ(viewer.edtName->text(), QStringLiteral("甲公司\t<乙>"));
    EXPECT_DOUBLE_EQ(viewer.edtAmount->Value(), 88.25);
    EXPECT_EQ(host.fetchedFiles, QStringList{QStringLiteral("C01/") + reqNo + QStringLiteral(".xml.gz")});
    // The unpacked .xml stays in the temp folder and the downloaded .gz is removed.
    EXPECT_TRUE(QFileInfo::exists(KvGetTempPath() + reqNo + QStringLiteral(".xml")));
    EXPECT_FALSE(QFileInfo::exists(KvGetTempPath() + reqNo + QStringLiteral(".xml.gz")));

    // Missing on the server, or a request number that is not a file name.
    EXPECT_EQ(KvLoadFormDataFromXML(&viewer, QStringLiteral("R404"), text), -1);
    EXPECT_FALSE(text.isEmpty());
    // "../x" is refused without a fetch, so only req_no and R404 have been requested.
    EXPECT_EQ(KvLoadFormDataFromXML(&viewer, QStringLiteral("../x"), text), -1);
    EXPECT_EQ(host.fetchedFiles.size(), 2);

    // A small archive that unpacks to more than any screen's data is not unpacked.
    host.serverFiles.insert(QStringLiteral("C01/RBOMB.xml.gz"),
                            KvFiles::gzip(QByteArray(KvFiles::MaxFormDataBytes + 1, ' ')));
    EXPECT_EQ(KvLoadFormDataFromXML(&viewer, QStringLiteral("RBOMB"), text), -1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("解压缩文件出错"))) << qPrintable(text);
    EXPECT_FALSE(QFileInfo::exists(KvGetTempPath() + QStringLiteral("RBOMB.xml")));
}

// KvDeCompressFile writes name.gz as name in the target folder.
TEST(Files, DeCompressWritesOnlyInsideTheFolder)
{
    QTemporaryDir source, target;
    // Writes the bytes into the source folder and returns the file's full path.
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(source.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray xml = "<form/>";
    EXPECT_TRUE(KvDeCompressFile(put(QStringLiteral("R1.xml.gz"), KvFiles::gzip(xml)), target.path()));
    QFile out(target.filePath(QStringLiteral("R1.xml")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), xml);

    // Refused inputs: no .gz suffix, a name that would unpack to "..", corrupt data and a missing
    // source; a missing target folder is refused below.
    const QString refused[] = {
        put(QStringLiteral("R2.xml"), KvFiles::gzip(xml)),        // not a .gz file
        put(QStringLiteral("...gz"), KvFiles::gzip(xml)),         // would unpack to ".."
        put(QStringLiteral("R3.xml.gz"), QByteArray("not gzip")), // corrupt
        source.filePath(QStringLiteral("absent.xml.gz")),
    };
    for (const QString &file : refused)
        EXPECT_FALSE(KvDeCompressFile(file, target.path())) << qPrintable(file);
    EXPECT_FALSE(KvDeCompressFile(put(QStringLiteral("R4.xml.gz"), KvFiles::gzip(xml)),
                                  target.filePath(QStringLiteral("no-such-folder"))));
    // After all the refusals the target folder still holds only the one good file.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("R1.xml")});
}

// KvRecvFile refuses, without asking the host, a remote path with ".." or an absolute path and a
// local path outside the temp folder.
TEST(Files, ReceiveRefusesNamesThatLeaveTheTempFolder)
{
    KvScriptedHost host;
    host.serverFiles.insert(QStringLiteral("C01/R1.xml.gz"), QByteArray("data"));
    const QString temp = KvGetTempPath();
    struct Case
    {
        QString remote;
        QString local;
        int result;
    };
    const Case cases[] = {
        {QStringLiteral("C01/R1.xml.gz"), temp + QStringLiteral("R1.xml.gz"), 0},
        {QStringLiteral("C01/../../etc/passwd"), temp + QStringLiteral("x"), -1},
        {QStringLiteral("/etc/passwd"), temp + QStringLiteral("x"), -1},
        {QStringLiteral("C01/R1.xml.gz"), temp + QStringLiteral("../R1.xml.gz"), -1},
        {QStringLiteral("C01/R1.xml.gz"), QDir::tempPath() + QStringLiteral("/R1.xml.gz"), -1},
        {QStringLiteral("C01/R9.xml.gz"), temp + QStringLiteral("R9.xml.gz"), -1},
    };
    for (const Case &c : cases) {
        QString text;
        EXPECT_EQ(KvRecvFile(c.remote, c.local, text), c.result) << qPrintable(c.remote + " " + c.local);
        // The text is empty exactly when the result is 0.
        EXPECT_EQ(text.isEmpty(), c.result == 0);
    }
    // Only the good path and R9 reach the host; R9 then fails because serverFiles has no such
    // entry.
    EXPECT_EQ(host.fetchedFiles, (QStringList{QStringLiteral("C01/R1.xml.gz"), QStringLiteral("C01/R9.xml.gz")}));
    QFile got(temp + QStringLiteral("R1.xml.gz"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), QByteArray("data"));
}

TEST(Files, DefaultTempFolderIsOursAloneEvenWhenItsNameWasTaken)
{
    // The default folder sits in the shared temporary folder under a name anyone can guess.
    const QByteArray savedUser = qgetenv("USER");
    QTemporaryDir planted; // where another local user would like our files to go
    ASSERT_TRUE(planted.isValid());
    // The process id keeps the user names, and so the folder names, unique between test runs.
    const QString stem = QStringLiteral("kvtest%1").arg(QCoreApplication::applicationPid());
    struct Case
    {
        const char *user;
        bool linkPlanted;
    };
    const Case cases[] = {{"-fresh", false}, {"-linked", true}};
    for (const Case &c : cases) {
        const QString user = stem + QLatin1String(c.user);
        const QString usual = QDir::tempPath() + QStringLiteral("/kvclient-") + user;
        if (c.linkPlanted) {
            // The planted case puts a symbolic link to a folder we do not own at the usual name
            // before the path is asked for.
            ASSERT_TRUE(QFile::link(planted.path(), usual));
        }
        qputenv("USER", user.toUtf8());

        // With no services installed, KvGetTempPath falls back to kvclient-<USER> under the system
        // temporary folder.
        ASSERT_EQ(KvServices(), nullptr); // a program without services of its own
        const QString path = KvGetTempPath();

        // The path ends with a separator, so chopped(1) leaves the folder itself.
        const QFileInfo folder(path.chopped(1));
        EXPECT_TRUE(folder.isDir()) << qPrintable(path);
        EXPECT_FALSE(folder.isSymLink()) << qPrintable(path);
        EXPECT_FALSE(folder.canonicalFilePath().startsWith(QFileInfo(planted.path()).canonicalFilePath()))
            << qPrintable(path);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // No group or other permission bit may be set.
        EXPECT_EQ(folder.permissions() & others, QFileDevice::Permissions()) << qPrintable(path);

        // Removes the link and the folder so the next case, and later runs, start fresh.
        if (c.linkPlanted)
            QFile::remove(usual);
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
    qputenv("USER", savedUser);
}

// With a host installed, KvGetTempPath is the host's own temp folder, ending in '/'.
TEST(Files, TempPathEndsWithASeparatorAndDefaultEncodingIsUtf8WithBom)
{
    KvScriptedHost host;
    EXPECT_TRUE(KvGetTempPath().endsWith(QLatin1Char('/')));
    EXPECT_EQ(KvGetTempPath(), host.tempFolder());
    // Encoding 0 is UTF-8 with the three-byte byte order mark put in front of the encoded text.
    const KvTextEncoding encoding = KvDefaultEncoding(0);
    EXPECT_EQ(encoding.preamble(), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(encoding.encodeWithPreamble(QStringLiteral("全部|")),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("全部|").toUtf8());
}
} // namespace

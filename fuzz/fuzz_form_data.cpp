// Screen data files, read into a screen with one control of every kind they keep. Whatever a
// file leaves on the screen, saved and restored on a fresh screen, saves to the same file.

#include "KvFormData.h"
#include "KvFuzzCheck.h"

#include "TKvCodeSelect.h"
#include "TNextGrid.h"
#include "TRzButtonEdit.h"
#include "TRzComboBox.h"
#include "TRzDateEdit.h"
#include "TRzEdit.h"
#include "TRzMemo.h"
#include "TRzNumericEdit.h"

#include <QApplication>
#include <QCheckBox>

namespace {
// A widget holding one control of each kind a screen data file keeps, each under a fixed object
// name; every Screen is built the same way, so the second screen in a run starts exactly like the
// first did.
struct Screen : QWidget
{
    Screen()
    {
        setObjectName(QStringLiteral("frmFuzz"));
        auto make = [](auto *w, const char *name) {
            w->setObjectName(QLatin1String(name));
            return w;
        };
        make(new TRzEdit(this), "edtName");
        make(new TRzButtonEdit(this), "edtCorpName");
        // The numeric edit is allowed to stay blank here, so a file that leaves it empty still has
        // something to save and restore.
        make(new TRzNumericEdit(this), "edtAmount")->setAllowBlank(true);
        make(new TRzDateEdit(this), "dteStart");
        // Only cbbType gets items (values "1" and "2"); cbbCurr is left without any, so both a
        // listed and an unlisted combo box are exercised.
        auto *fixed = make(new TRzComboBox(this), "cbbType");
        fixed->AddItemValue(QStringLiteral("同意"), QStringLiteral("1"));
        fixed->AddItemValue(QStringLiteral("拒绝"), QStringLiteral("2"));
        make(new TRzComboBox(this), "cbbCurr");
        make(new TKvCodeSelect(this), "edtTradeCode");
        make(new TRzMemo(this), "mmoComment");
        make(new QCheckBox(this), "chkAll");
        auto *grid = make(new TNextGrid(this), "grdList");
        // colMark gets a default of "-1" while colAmount has none, so both cases reach save and
        // restore.
        grid->AddColumn<TNxTextColumn>(QStringLiteral("colMark"))->setDefaultValue(QStringLiteral("-1"));
        grid->AddColumn<TNxNumberColumn>(QStringLiteral("colAmount"));
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The offscreen platform must be set before QApplication is built, so widgets can be created
    // with no display; the static application then lives for the whole fuzzing run.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Screen first;
    // Whether this restore succeeds is ignored: whatever it leaves on the screen, even after a
    // refusal, is what gets saved and checked.
    KvFormData::restore(&first, kvFuzzBytes(data, size));
    const QByteArray saved = KvFormData::save(&first);
    // A fresh screen, so the second restore cannot lean on anything the first one left behind.
    Screen second;
    KV_FUZZ_CHECK(KvFormData::restore(&second, saved), "a screen data file we saved does not restore");
    KV_FUZZ_CHECK(KvFormData::save(&second) == saved, "a restored screen saves differently");
    return 0;
}

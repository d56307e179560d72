// The dialogs of the host services: organisation and company selection, column settings and
// the flow view.
#include "KvClientServices.h"

#include "KvClientSession.h"
#include "KvColumnDialog.h"
#include "KvColumnStore.h"
#include "KvHostContract.h"
#include "KvPickDialog.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TNextGrid.h"
#include "TNxColumns.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Answer rows are 1-based, so the loop runs from 1 to RecordCount. Each row becomes one list
// ordered like fields, and that order must match the column headers the pick dialog receives.
QList<QStringList> table(const KvAnswer &answer, const QStringList &fields)
{
    QList<QStringList> rows;
    for (int row = 1; row <= answer.rows.RecordCount(); ++row) {
        QStringList values;
        for (const QString &field : fields)
            values << answer.rows.GetFieldValue(field, row);
        rows.append(values);
    }
    return rows;
}

} // namespace

// Returns -1 when the query fails, the dialog is cancelled or nothing is chosen. Otherwise it
// returns 0 with code and name taken from columns 0 and 1. Both bool parameters are ignored.
int KvClientServices::selectOrgan(KvOrganSelection &chosen, bool, bool)
{
    KvAnswer answer;
    if (!rows(KvHostTrade::Organisations, {}, answer))
        return -1;
    KvPickDialog dialog(QStringLiteral("选择机构"), {QStringLiteral("机构号"), QStringLiteral("机构名称")},
                        table(answer, {QStringLiteral("org_code"), QStringLiteral("org_name")}), dialogParent());
    if (runDialog(&dialog) != QDialog::Accepted || dialog.chosen().isEmpty())
        return -1;
    chosen.OrganCode = dialog.chosen().value(0);
    chosen.OrganName = dialog.chosen().value(1);
    return 0;
}

// Columns 0–3 of the chosen row map in order to company number, company name, organisation code
// and organisation name. Extra is cleared so no earlier value survives. The failure cases are the
// same as in selectOrgan.
int KvClientServices::selectCorporation(KvCorpSelection &chosen, bool, int)
{
    KvAnswer answer;
    if (!rows(KvHostTrade::Companies, {}, answer))
        return -1;
    KvPickDialog dialog(
        QStringLiteral("选择企业"),
        {QStringLiteral("企业号"), QStringLiteral("企业名称"), QStringLiteral("机构号"), QStringLiteral("机构名称")},
        table(answer,
              {QStringLiteral("vlt_corp_no"), QStringLiteral("corp_cn_name"), QStringLiteral("org_code"),
               QStringLiteral("org_name")}),
        dialogParent());
    if (runDialog(&dialog) != QDialog::Accepted || dialog.chosen().isEmpty())
        return -1;
    chosen.CorpCode = dialog.chosen().value(0);
    chosen.CorpName = dialog.chosen().value(1);
    chosen.OrganCode = dialog.chosen().value(2);
    chosen.OrganName = dialog.chosen().value(3);
    chosen.Extra.clear();
    return 0;
}

bool KvClientServices::loadColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings)
{
    return KvColumnStore::load(key, gridName, settings);
}

// Settings are changed and saved only on Accepted; a cancel returns -1 and leaves the caller's
// settings as they were.
int KvClientServices::editColumnSettings(const QString &key, const QString &gridName, KvColumnSettings &settings)
{
    KvColumnDialog dialog(gridName, settings, dialogParent());
    if (runDialog(&dialog) != QDialog::Accepted)
        return -1;
    settings = dialog.settings();
    KvColumnStore::save(key, gridName, settings);
    return 0;
}

// Returns -1 only when the flow query fails. Once the dialog has been shown, it returns 0 however
// it was closed.
int KvClientServices::showFlowView(const TTradeSerialInfo &serial)
{
    KvAnswer answer;
    if (!rows(KvHostTrade::FlowView,
              {{QStringLiteral("serial_no"), serial.SerialNo}, {QStringLiteral("tr_acdt"), serial.TradeDate}}, answer))
        return -1;
    QDialog dialog(dialogParent());
    dialog.setObjectName(QStringLiteral("KvFlowViewDialog"));
    dialog.setWindowTitle(QStringLiteral("流程信息"));
    // A grid like the screens' (context menu: export, column settings); dates and times all
    // in one form, "yyyy-MM-dd HH:mm:ss".
    auto *grid = new TNextGrid(&dialog);
    grid->setObjectName(QStringLiteral("grdFlow"));
    grid->setShowFooter(false);
    using K = TNxCustomColumn::Kind;
    // The six columns must stay in the order of the cells list built per row below.
    const KvColumnSpec columns[] = {
        {"colOrderNo", K::Text, "步骤", "", KvShown::Yes, 50},
        {"colStep", K::Text, "操作", "", KvShown::Yes, 80},
        {"colUser", K::Text, "操作员", "", KvShown::Yes, 110},
        {"colOpTime", K::Date, "操作时间", "", KvShown::Yes, 150, nullptr, "yyyy-MM-dd HH:mm:ss"},
        {"colStat", K::Text, "交易状态", "", KvShown::Yes, 90},
        {"colMessage", K::Text, "意见", "", KvShown::Yes, 200},
    };
    KvAddGridColumns(grid, columns);
    for (int row = 1; row <= answer.rows.RecordCount(); ++row) {
        auto value = [&](const char *name) { return answer.rows.GetFieldValue(QString::fromLatin1(name), row); };
        const QString step = value("step");
        // A step without a caption is shown as its raw value.
        const QString stepCaption = KvHostContract::FlowStep::caption(step);
        // Trimming removes the joining space when either part is empty, so an empty user number
        // with the name "Li" shows "Li".
        const QString user = value("user_no") + QLatin1Char(' ') + value("user_name");
        // The server's stat_name is preferred; only when it is empty is the name looked up from
        // the stat code.
        const QString stat = value("stat_name").isEmpty() ? KvGetTradeStatName(value("stat")) : value("stat_name");
        const QStringList cells = {
            value("order_no"), stepCaption.isEmpty() ? step : stepCaption, user.trimmed(), value("op_time"), stat,
            value("message")};
        // AddRow returns the new row's index, which SetCell takes after the column index.
        const int r = grid->AddRow();
        for (int c = 0; c < cells.size(); ++c)
            grid->SetCell(c, r, cells.at(c));
    }
    // The default column set is applied after the rows are filled, keyed by the dialog's and the
    // grid's object names.
    KvLoadGridColumnDefaultSet(QStringLiteral("KvFlowViewDialog"), grid->objectName(), grid);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    // A valid yyyyMMdd trade date is shown with dashes; anything else is shown unchanged. The
    // trade label falls back to the trade code when the name is empty.
    const QDate date = QDate::fromString(serial.TradeDate, QStringLiteral("yyyyMMdd"));
    layout->addWidget(new QLabel(
        QStringLiteral("流水号：%1    会计日期：%2    交易：%3")
            .arg(serial.SerialNo, date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : serial.TradeDate,
                 serial.TradeName.isEmpty() ? serial.TradeCode : serial.TradeName),
        &dialog));
    layout->addWidget(grid, 1);
    layout->addWidget(buttons);
    dialog.resize(720, 320);
    // The dialog's result is ignored; only Close exists.
    runDialog(&dialog);
    return 0;
}

#include "KvInboxView.h"

#include "KvClientServices.h"
#include "KvClientSession.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TNextGrid.h"
#include "TNxColumns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KvInboxView::KvInboxView(KvClientSession &session, KvClientServices &services, QWidget *parent)
    : QWidget(parent), m_session(session), m_services(services)
{
    setObjectName(QStringLiteral("KvInboxView"));
    auto *refresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
    refresh->setObjectName(QStringLiteral("btnInboxRefresh"));
    m_open = new QPushButton(QStringLiteral("打开(&O)"), this);
    m_open->setObjectName(QStringLiteral("btnInboxOpen"));
    m_print = new QPushButton(QStringLiteral("打印凭证"), this);
    m_print->setObjectName(QStringLiteral("btnInboxPrint"));
    m_flow = new QPushButton(QStringLiteral("流程"), this);
    m_flow->setObjectName(QStringLiteral("btnInboxFlow"));
    m_status = new QLabel(this);

    // A grid like every screen's, so it has their context menu (export, column settings).
    m_grid = new TNextGrid(this);
    m_grid->setObjectName(QStringLiteral("grdInbox"));
    m_grid->setShowFooter(false);
    using K = TNxCustomColumn::Kind;
    const KvColumnSpec columns[] = {
        {"colAction", K::Text, "待办", "", KvShown::Yes, 60},
        {"colSerialNo", K::Text, "流水号", "", KvShown::Yes, 100},
        {"colTradeDate", K::Date, "会计日期", "", KvShown::Yes, 90},
        {"colTradeName", K::Text, "交易", "", KvShown::Yes, 170},
        {"colStatName", K::Text, "状态", "", KvShown::Yes, 80},
        {"colMaker", K::Text, "提交人", "", KvShown::Yes, 100},
        {"colCorpName", K::Text, "企业", "", KvShown::Yes, 160},
        {"colFuncCode", K::Text, "功能号", "", KvShown::Yes, 80},
    };
    KvAddGridColumns(m_grid, columns);
    m_grid->setTabKeyNavigation(false);
    KvLoadGridColumnDefaultSet(QStringLiteral("KvInboxView"), m_grid->objectName(), m_grid);

    connect(refresh, &QPushButton::clicked, this, &KvInboxView::refresh);
    connect(m_open, &QPushButton::clicked, this, [this]() { open(currentRow()); });
    connect(m_print, &QPushButton::clicked, this, [this]() { open(currentRow(), true); });
    connect(m_flow, &QPushButton::clicked, this, [this]() {
        const int row = currentRow();
        if (row < 0)
            return;
        m_services.showFlowView(m_rows.at(row));
    });
    // Enter on a row and a double click both activate it.
    connect(m_grid, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { open(index.row()); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &KvInboxView::updateButtons);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(m_open);
    buttons->addWidget(m_print);
    buttons->addWidget(m_flow);
    buttons->addStretch(1);
    buttons->addWidget(m_status);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    updateButtons();
}

QString KvInboxView::actionText(const QString &action)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("check"), QStringLiteral("复核")}, {QStringLiteral("approve"), QStringLiteral("审批")},
        {QStringLiteral("send"), QStringLiteral("发送")},  {QStringLiteral("change"), QStringLiteral("修改")},
        {QStringLiteral("undo"), QStringLiteral("撤销")},  {QStringLiteral("view"), QStringLiteral("查看")}};
    return texts.value(action, action);
}

bool KvInboxView::refresh()
{
    const KvAnswer answer = m_session.trade(KvHostTrade::Inbox);
    if (!answer.ok()) {
        // Shown in the view, not in a box: the inbox refreshes on its own after every step.
        m_status->setText(QStringLiteral("待办刷新失败：") + answer.errorText());
        m_status->setToolTip(answer.errorCause());
        return false;
    }
    m_rows.clear();
    for (int r = 1; r <= answer.rows.RecordCount(); ++r) {
        auto value = [&](const QString &name) { return answer.rows.GetFieldValue(name, r); };
        KvInboxRow row;
        static_cast<TTradeSerialInfo &>(row) = KvTradeSerialFromFields(value);
        row.StatName = value(QStringLiteral("stat_name"));
        if (row.StatName.isEmpty())
            row.StatName = KvGetTradeStatName(row.Stat);
        row.MakerNo = value(QStringLiteral("maker_no"));
        row.MakerName = value(QStringLiteral("maker_name"));
        row.Action = value(QStringLiteral("action"));
        row.FuncCode = value(QStringLiteral("func_code"));
        m_rows.append(row);
    }
    const int selected = m_grid->SelectedRow();
    m_grid->ClearRows();
    for (const KvInboxRow &row : std::as_const(m_rows)) {
        const int r = m_grid->AddRow();
        const QStringList cells = {actionText(row.Action),
                                   row.SerialNo,
                                   row.TradeDate,
                                   row.TradeName.isEmpty() ? row.TradeCode : row.TradeName,
                                   row.StatName,
                                   QString(row.MakerNo + QLatin1Char(' ') + row.MakerName).trimmed(),
                                   row.CorpName.isEmpty() ? row.CorpCode : row.CorpName,
                                   row.FuncCode};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->SetCell(c, r, cells.at(c));
    }
    if (selected >= 0 && selected < m_grid->RowCount())
        m_grid->SelectRow(selected);
    m_status->setText(QStringLiteral("共 %1 笔").arg(m_rows.size()));
    m_status->setToolTip(QString());
    updateButtons();
    return true;
}

int KvInboxView::currentRow() const
{
    return m_grid->SelectedRow();
}

void KvInboxView::updateButtons()
{
    const int row = currentRow();
    const bool any = row >= 0 && row < m_rows.size();
    m_open->setEnabled(any);
    m_flow->setEnabled(any);
    // A voucher exists only for a completed transaction whose function prints one.
    m_print->setEnabled(any && m_rows.at(row).Action == QLatin1String("view")
                        && m_rows.at(row).Stat == QLatin1String("9") && KvIsNeedPrintVoucher(m_rows.at(row).FuncCode));
}

int KvInboxView::open(int row, bool printOnly)
{
    if (row < 0 || row >= m_rows.size())
        return -1;
    const KvInboxRow chosen = m_rows.at(row); // a refresh during the screen's start rebuilds m_rows
    return m_services.openTransaction(chosen.FuncCode, chosen.SerialNo, chosen.TradeDate, printOnly);
}

#include "KvInboxView.h"

#include "KvClientServices.h"
#include "KvClientSession.h"
#include "KvHostContract.h"
#include "KvInboxContract.h"
#include "KvProtocol.h"
#include "KvPublic.h"
#include "KvScreenKit.h"
#include "TNextGrid.h"
#include "TNxColumns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// A failed refresh is tried again after this long at most, a refresh that found the session
// busy with another request after a moment.
constexpr int kRetryMs = 15000;
constexpr int kBusyRetryMs = 1000;

QString keyOf(const KvInboxRow &row)
{
    return row.TradeDate + QLatin1Char('/') + row.SerialNo;
}
} // namespace

bool KvInboxRow::waiting() const
{
    return Action == KvHostContract::FlowStep::Check || Action == KvHostContract::FlowStep::Approve
        || Action == KvInboxContract::Decide || Action == KvHostContract::FlowStep::Send;
}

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
        {"colAmount", K::Number, "金额", "", KvShown::Yes, 110, nullptr, ",0.00"},
        {"colCurName", K::Text, "币种", "", KvShown::Yes, 60},
        {"colSubmitTime", K::Date, "提交时间", "", KvShown::Yes, 140},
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

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &KvInboxView::refresh);
    setRefreshInterval(storedRefreshSeconds() * 1000);
}

int KvInboxView::storedRefreshSeconds()
{
    bool ok = false;
    const int seconds = QSettings().value(QStringLiteral("inbox/refreshSeconds"), 60).toInt(&ok);
    // A day at most, so that the interval in milliseconds stays in range.
    return ok && seconds >= 0 && seconds <= 86400 ? seconds : 60;
}

void KvInboxView::setRefreshInterval(int milliseconds)
{
    m_intervalMs = qMax(0, milliseconds);
    scheduleNext(m_intervalMs);
}

void KvInboxView::scheduleNext(int milliseconds)
{
    if (m_intervalMs > 0)
        m_timer.start(qMin(milliseconds, m_intervalMs));
    else
        m_timer.stop();
}

QString KvInboxView::actionText(const QString &action)
{
    if (action == KvInboxContract::Decide)
        return QStringLiteral("落地处理");
    const QString caption = KvHostContract::FlowStep::caption(action);
    return caption.isEmpty() ? action : caption;
}

bool KvInboxView::refresh()
{
    // Never in the middle of another exchange (a transport waits for its answer in an event
    // loop of its own, where this timer and the refresh after a step still run): a moment
    // later instead, whatever the interval.
    if (m_session.busy()) {
        m_timer.start(kBusyRetryMs);
        return false;
    }
    // An ended session is not renewed from here: that would put a log-in dialog in front of the
    // user's typing. The refresh says so and the user's next step logs in again.
    const KvAnswer answer = m_session.tradeWithoutRenewal(KvHostTrade::Inbox);
    if (!answer.ok()) {
        // Shown in the view, not in a box: the inbox refreshes on its own.
        m_status->setText(QStringLiteral("待办刷新失败：") + answer.errorText());
        m_status->setToolTip(answer.errorCause());
        scheduleNext(kRetryMs);
        Q_EMIT refreshFailed(answer.errorText(), answer.errorCause());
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
        row.Amount = value(KvInboxContract::Amt);
        row.CurCode = value(KvInboxContract::CurCode);
        row.CurName = value(KvInboxContract::CurName);
        row.SubmitTime = value(KvInboxContract::SubmitTime);
        m_rows.append(row);
    }
    showRows();
    m_status->setText(QStringLiteral("共 %1 笔").arg(m_rows.size()));
    m_status->setToolTip(QString());
    updateButtons();

    QSet<QString> waiting;
    for (const KvInboxRow &row : std::as_const(m_rows)) {
        if (row.waiting())
            waiting.insert(keyOf(row));
    }
    int arrived = 0;
    if (m_waiting) {
        for (const QString &key : std::as_const(waiting))
            arrived += m_waiting->contains(key) ? 0 : 1;
    }
    m_waiting = waiting;
    scheduleNext(m_intervalMs);
    Q_EMIT refreshed(int(waiting.size()), arrived);
    return true;
}

void KvInboxView::showRows()
{
    QList<QStringList> shown;
    for (const KvInboxRow &row : std::as_const(m_rows))
        shown << QStringList{actionText(row.Action),
                             row.SerialNo,
                             row.TradeDate,
                             row.TradeName.isEmpty() ? row.TradeCode : row.TradeName,
                             row.Amount,
                             row.CurName.isEmpty() ? row.CurCode : row.CurName,
                             row.SubmitTime,
                             row.StatName,
                             QString(row.MakerNo + QLatin1Char(' ') + row.MakerName).trimmed(),
                             row.CorpName.isEmpty() ? row.CorpCode : row.CorpName,
                             row.FuncCode};
    // Unchanged, the grid is left alone: the user may be reading or choosing in it.
    if (shown == m_shown)
        return;
    // The selected row and the scroll position follow the transaction and action, not the row
    // number: new work arrives at the top.
    const int selected = m_grid->SelectedRow();
    const QStringList chosen = selected >= 0 && selected < m_shown.size() ? m_shown.at(selected) : QStringList();
    const int scrolled = m_grid->verticalScrollBar()->value();
    m_shown = shown;
    m_grid->ClearRows();
    int again = -1;
    for (const QStringList &cells : std::as_const(m_shown)) {
        const int r = m_grid->AddRow();
        for (int c = 0; c < cells.size(); ++c)
            m_grid->SetCell(c, r, cells.at(c));
        if (again < 0 && !chosen.isEmpty() && cells.at(0) == chosen.at(0) && cells.at(1) == chosen.at(1)
            && cells.at(2) == chosen.at(2))
            again = r;
    }
    if (again >= 0)
        m_grid->SelectRow(again);
    m_grid->verticalScrollBar()->setValue(scrolled);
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
    m_print->setEnabled(any && m_rows.at(row).Action == KvHostContract::FlowStep::View
                        && m_rows.at(row).Stat == QLatin1String("9") && KvIsNeedPrintVoucher(m_rows.at(row).FuncCode));
}

int KvInboxView::open(int row, bool printOnly)
{
    if (row < 0 || row >= m_rows.size())
        return -1;
    const KvInboxRow chosen = m_rows.at(row); // a refresh during the screen's start rebuilds m_rows
    if (chosen.Action == KvInboxContract::Decide) {
        // A landing task opens the processing screen on the task as the task list hands it
        // over: the payment's serial at its landing step, no flow of its own yet.
        TTradeSerialInfo task = chosen;
        task.FlowNo.clear();
        TModuleInfo info;
        info.FuncCode = chosen.FuncCode;
        info.TradeSerialInfo = &task;
        return m_services.loadModule(info);
    }
    return m_services.openTransaction(chosen.FuncCode, chosen.SerialNo, chosen.TradeDate, printOnly);
}

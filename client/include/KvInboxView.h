#pragma once

// The transaction inbox: what waits for the current user's step (check, approval, a landing
// task's decision) and the user's own transactions that may be sent, changed or undone, or
// viewed once ended (KvHostTrade::Inbox). Each row opens with its function code. It asks the
// server again by itself every so often (refreshInterval) and says what waits and what arrived.

#include "KvClientExport.h"
#include "KvTypes.h"

#include <QList>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class TNextGrid;
class KvClientServices;
class KvClientSession;

// One listed transaction: its serial and what the inbox shows beside it.
struct KVCLIENT_EXPORT KvInboxRow : TTradeSerialInfo
{
    QString StatName;
    QString MakerNo;
    QString MakerName;
    QString Action;   // check, approve, decide, send, change, undo, view
    QString FuncCode; // the function code that opens the step
    QString Amount;   // "0.00"; empty for a transaction that moves none
    QString CurCode;  // dictionary "12"
    QString CurName;
    QString SubmitTime; // yyyyMMddHHmmss

    // Whether it waits for the user's own step: a check, an approval, a task's decision, or a
    // transaction returned to its maker.
    bool waiting() const;
};

class KVCLIENT_EXPORT KvInboxView : public QWidget
{
    Q_OBJECT
public:
    KvInboxView(KvClientSession &session, KvClientServices &services, QWidget *parent = nullptr);

    // Asks the server again; false with the reason shown in the view when it cannot. The
    // selected transaction stays selected. While another request is on its way it asks
    // nothing and returns false: it asks a moment later by itself.
    bool refresh();
    const QList<KvInboxRow> &rows() const { return m_rows; }
    // The transactions waiting for the user's step, each once, as the last refresh found them.
    int waitingCount() const { return m_waiting ? int(m_waiting->size()) : 0; }

    // How often it asks by itself (0: never); after a failure it tries again sooner. The
    // default comes from the setting "inbox/refreshSeconds" (60).
    void setRefreshInterval(int milliseconds);
    int refreshInterval() const { return m_intervalMs; }
    static int storedRefreshSeconds();
    // Opens a listed row with its flow function code; `printOnly` prints its voucher.
    int open(int row, bool printOnly = false);
    int currentRow() const;
    TNextGrid *grid() const { return m_grid; }
    static QString actionText(const QString &action);

Q_SIGNALS:
    // A refresh succeeded: `waiting` transactions wait for the user, `arrived` of them were not
    // waiting at the refresh before (none at the first).
    void refreshed(int waiting, int arrived);
    // A refresh failed; the next one comes by itself.
    void refreshFailed(const QString &text, const QString &cause);

private:
    void updateButtons();
    void scheduleNext(int milliseconds);
    void showRows();

    KvClientSession &m_session;
    KvClientServices &m_services;
    QList<KvInboxRow> m_rows;
    QList<QStringList> m_shown; // the grid's cells, row by row
    std::optional<QSet<QString>> m_waiting;
    QTimer m_timer;
    int m_intervalMs = 0;
    TNextGrid *m_grid;
    QLabel *m_status;
    QPushButton *m_open;
    QPushButton *m_print;
    QPushButton *m_flow;
};

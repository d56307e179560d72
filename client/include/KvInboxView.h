#pragma once

// The transaction inbox: what waits for the current user's step (check, approval) and the
// user's own transactions that may be sent, changed or undone, or viewed once ended (KvHostTrade::Inbox).
// Each row opens with its flow function code.

#include "KvClientExport.h"
#include "KvTypes.h"

#include <QList>
#include <QWidget>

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
    QString Action;   // check, approve, send, change, undo, view
    QString FuncCode; // the flow function code that opens the step
};

class KVCLIENT_EXPORT KvInboxView : public QWidget
{
    Q_OBJECT
public:
    KvInboxView(KvClientSession &session, KvClientServices &services, QWidget *parent = nullptr);

    // Asks the server again; false with the reason shown in the view when it cannot.
    bool refresh();
    const QList<KvInboxRow> &rows() const { return m_rows; }
    // Opens a listed row with its flow function code; `printOnly` prints its voucher.
    int open(int row, bool printOnly = false);
    int currentRow() const;
    TNextGrid *grid() const { return m_grid; }
    static QString actionText(const QString &action);

private:
    void updateButtons();

    KvClientSession &m_session;
    KvClientServices &m_services;
    QList<KvInboxRow> m_rows;
    TNextGrid *m_grid;
    QLabel *m_status;
    QPushButton *m_open;
    QPushButton *m_print;
    QPushButton *m_flow;
};

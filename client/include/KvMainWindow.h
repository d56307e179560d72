#pragma once

// The main window: the function codes of the loaded plug-ins grouped by package, a box to
// type a code, screens docked in closable tabs, and the transaction inbox.

#include "KvClientExport.h"

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class KvClientServices;
class KvClientSession;
class KvInboxView;
class KvPluginRegistry;
class TfrmModuleBase;

class KVCLIENT_EXPORT KvMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    KvMainWindow(KvClientSession &session, KvClientServices &services, const KvPluginRegistry &plugins,
                 const QString &serverText, QWidget *parent = nullptr);
    ~KvMainWindow() override;

    QTabWidget *tabs() const { return m_tabs; }
    KvInboxView *inbox() const { return m_inbox; }
    QTreeWidget *functions() const { return m_functions; }
    // Puts a screen into a tab of its own (see tabTitle) and applies the stored column
    // layouts of its grids.
    void dock(TfrmModuleBase *screen);
    // Closes the tab's screen through its close check; false when the screen refused.
    bool closeTab(int index);
    // The tab's text: the function's name by its step and its code ("对外支付落地限额设置 -
    // 复核 542109"), and " #serial" for a stored transaction.
    QString tabTitle(const TfrmModuleBase *screen) const;
    // What the status bar says of the inbox: the count waiting, or why the last refresh failed.
    QLabel *inboxState() const { return m_inboxState; }
    // The help topic of the screen in front: the screen holding `from` (the keyboard focus
    // when null; a screen's own dialog included), else the screen of the current tab, else
    // the client's.
    QString helpTopicInFront(const QWidget *from = nullptr) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    // F1 in a dialog, which the main window's own shortcut does not reach.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFunctions(const KvPluginRegistry &plugins);
    void openTyped();
    void filterGridInFront();
    void inboxRefreshed(int waiting, int arrived);
    void inboxFailed(const QString &text, const QString &cause);
    // Where the user's window layout is kept ("MainWindow/<user>/geometry").
    QString windowKey(const QString &what) const;

    KvClientSession &m_session;
    KvClientServices &m_services;
    QTabWidget *m_tabs;
    QTreeWidget *m_functions;
    QLineEdit *m_code;
    KvInboxView *m_inbox;
    QLabel *m_inboxState;
    QString m_title;
};

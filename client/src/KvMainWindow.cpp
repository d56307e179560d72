#include "KvMainWindow.h"

#include "KvBaseForms.h"
#include "KvClientServices.h"
#include "KvClientSession.h"
#include "KvDictionary.h"
#include "KvInboxView.h"
#include "KvPluginRegistry.h"
#include "TNextGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStackedWidget>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int CodeRole = Qt::UserRole;
}

KvMainWindow::KvMainWindow(KvClientSession &session, KvClientServices &services, const KvPluginRegistry &plugins,
                           const QString &serverText, QWidget *parent)
    : QMainWindow(parent), m_session(session), m_services(services)
{
    setObjectName(QStringLiteral("KvMainWindow"));
    m_title = QStringLiteral("落地审批管理 - %1 %2").arg(session.userNo(), session.userName());
    setWindowTitle(m_title);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabScreens"));
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_tabs->setDocumentMode(true);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &KvMainWindow::closeTab);
    // With no screen open the work area says how to open one instead of staying blank.
    auto *central = new QStackedWidget(this);
    auto *welcome = new QLabel(QStringLiteral("双击左侧功能，或在功能号框中输入功能号后按回车，打开交易界面。\n"
                                              "待办交易列在下方：选中后按回车或双击打开。"),
                               central);
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setStyleSheet(QStringLiteral("color: #606060"));
    central->addWidget(welcome);
    central->addWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, central, [central, welcome, this]() {
        central->setCurrentWidget(m_tabs->count() > 0 ? static_cast<QWidget *>(m_tabs) : welcome);
    });
    setCentralWidget(central);

    // Function codes, with the box to type one.
    auto *left = new QWidget(this);
    m_code = new QLineEdit(left);
    m_code->setObjectName(QStringLiteral("edtFuncCode"));
    m_code->setPlaceholderText(QStringLiteral("输入功能号，回车打开"));
    m_code->setClearButtonEnabled(true);
    connect(m_code, &QLineEdit::returnPressed, this, &KvMainWindow::openTyped);
    m_functions = new QTreeWidget(left);
    m_functions->setObjectName(QStringLiteral("treFunctions"));
    m_functions->setHeaderLabels({QStringLiteral("功能"), QStringLiteral("功能号")});
    m_functions->header()->setStretchLastSection(false);
    m_functions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(m_functions, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        const QString code = item->data(0, CodeRole).toString();
        if (!code.isEmpty())
            m_services.openFunction(code);
    });
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    leftLayout->addWidget(m_code);
    leftLayout->addWidget(m_functions, 1);
    auto *functionsDock = new QDockWidget(QStringLiteral("功能"), this);
    functionsDock->setObjectName(QStringLiteral("dockFunctions"));
    functionsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    functionsDock->setWidget(left);
    left->setMinimumWidth(330);
    addDockWidget(Qt::LeftDockWidgetArea, functionsDock);
    buildFunctions(plugins);

    m_inbox = new KvInboxView(session, services, this);
    auto *inboxDock = new QDockWidget(QStringLiteral("待办交易"), this);
    inboxDock->setObjectName(QStringLiteral("dockInbox"));
    inboxDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    inboxDock->setWidget(m_inbox);
    addDockWidget(Qt::BottomDockWidgetArea, inboxDock);
    connect(&services, &KvClientServices::transactionsChanged, m_inbox, &KvInboxView::refresh);

    // Alt+S belongs to the screens' 提交(&S); the menu takes a letter no toolbar button uses.
    auto *system = menuBar()->addMenu(QStringLiteral("系统(&T)"));
    auto *refresh = system->addAction(QStringLiteral("刷新待办(&R)"), m_inbox, &KvInboxView::refresh);
    refresh->setShortcut(QKeySequence::Refresh);
    auto *find = system->addAction(QStringLiteral("输入功能号(&F)"), this, [this]() {
        m_code->setFocus();
        m_code->selectAll();
    });
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // Ctrl+W and Ctrl+F4 close the open screen as its tab's close button does, asking first.
    auto *closeScreen = system->addAction(QStringLiteral("关闭当前界面(&W)"), this, [this]() {
        if (m_tabs->count() > 0)
            closeTab(m_tabs->currentIndex());
    });
    closeScreen->setObjectName(QStringLiteral("actCloseScreen"));
    closeScreen->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
    system->addSeparator();
    system->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close);

    // Ctrl+F: the quick filter of the grid in front (a grid with the focus takes it itself).
    auto *filter = system->addAction(QStringLiteral("筛选列表(&L)"), this, &KvMainWindow::filterGridInFront);
    filter->setObjectName(QStringLiteral("actFilterGrid"));
    filter->setShortcut(QKeySequence::Find);

    // F1: the help of the screen in front, from anywhere in the window; dialogs pass theirs
    // through the filter below.
    auto *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    auto *screenHelp = help->addAction(QStringLiteral("当前界面的帮助(&H)"), this,
                                       [this]() { m_services.showHelp(helpTopicInFront()); });
    screenHelp->setObjectName(QStringLiteral("actScreenHelp"));
    screenHelp->setShortcut(QKeySequence::HelpContents);
    qApp->installEventFilter(this);
    help->addAction(QStringLiteral("客户端使用说明(&C)"), this,
                    [this]() { m_services.showHelp(QStringLiteral("KvClient")); });

    const QString org = gKvSysConfig.OrganName.isEmpty() ? gKvSysConfig.OrganCode : gKvSysConfig.OrganName;
    statusBar()->addWidget(new QLabel(QStringLiteral("用户：%1 %2　企业：%3　机构：%4　会计日期：%5")
                                          .arg(session.userNo(), session.userName(), gKvSysConfig.CorpName, org,
                                               gKvSysConfig.AccountDate.toString(QStringLiteral("yyyy-MM-dd")))));
    m_inboxState = new QLabel(this);
    m_inboxState->setObjectName(QStringLiteral("lblInboxState"));
    statusBar()->addPermanentWidget(m_inboxState);
    statusBar()->addPermanentWidget(new QLabel(serverText));
    connect(m_inbox, &KvInboxView::refreshed, this, &KvMainWindow::inboxRefreshed);
    connect(m_inbox, &KvInboxView::refreshFailed, this, &KvMainWindow::inboxFailed);

    services.setMainForm(this);
    services.dockHandler = [this](TfrmModuleBase *screen) { dock(screen); };
    resize(1280, 800);
    // Each user's window comes back as that user left it: size, place, maximised, docks.
    const QSettings settings;
    restoreGeometry(settings.value(windowKey(QStringLiteral("geometry"))).toByteArray());
    restoreState(settings.value(windowKey(QStringLiteral("state"))).toByteArray());
    m_inbox->refresh();
}

KvMainWindow::~KvMainWindow()
{
    qApp->removeEventFilter(this);
    m_services.dockHandler = nullptr;
    m_services.setMainForm(nullptr);
}

void KvMainWindow::buildFunctions(const KvPluginRegistry &plugins)
{
    for (const KvPluginInfo &plugin : plugins.plugins()) {
        QList<QTreeWidgetItem *> items;
        for (const QString &code : plugin.Codes) {
            const KvFunctionInfo *function = m_session.function(code);
            // Only what the user's roles open, as the server said at log-in.
            if (m_session.rightsKnown() && (!function || !function->Allowed))
                continue;
            QString name = function ? function->Name : KvDictionary::moduleName(code);
            if (name.isEmpty())
                name = code;
            auto *item = new QTreeWidgetItem({name, code});
            item->setData(0, CodeRole, code);
            item->setToolTip(0, QStringLiteral("%1（功能号%2）").arg(name, code));
            // A step that needs its transaction is listed, dimmed, with where it opens from.
            if (function && !function->OpenedFrom.isEmpty()) {
                const QString from = function->OpenedFrom == QLatin1String("inbox")
                    ? QStringLiteral("在“待办交易”中选中交易后打开")
                    : QStringLiteral("在功能号%1的界面中选中任务后打开").arg(function->OpenedFrom);
                for (int column : {0, 1})
                    item->setForeground(column, QBrush(QColor(0x80, 0x80, 0x80)));
                item->setToolTip(0, item->toolTip(0) + QStringLiteral("\n") + from);
                item->setToolTip(1, from);
            }
            items << item;
        }
        if (items.isEmpty())
            continue; // nothing of this package for this user
        auto *group = new QTreeWidgetItem(m_functions, {plugin.FileDescription});
        group->setToolTip(0, QStringLiteral("%1 %2").arg(QFileInfo(plugin.FilePath).fileName(), plugin.FileVersion));
        group->addChildren(items);
        group->setExpanded(true);
    }
    if (!plugins.failures().isEmpty()) {
        auto *failed = new QTreeWidgetItem(m_functions, {QStringLiteral("未能加载的插件")});
        failed->setForeground(0, QBrush(Qt::darkRed));
        for (const KvPluginFailure &failure : plugins.failures()) {
            auto *item = new QTreeWidgetItem(failed, {QFileInfo(failure.FilePath).fileName()});
            item->setToolTip(0, failure.Reason);
            new QTreeWidgetItem(item, {failure.Reason});
        }
        failed->setExpanded(true);
    }
    m_functions->resizeColumnToContents(1);
}

void KvMainWindow::inboxRefreshed(int waiting, int arrived)
{
    const QString count = QStringLiteral("待办 %1 笔").arg(waiting);
    m_inboxState->setText(count);
    m_inboxState->setToolTip(QString());
    m_inboxState->setStyleSheet(QString());
    setWindowTitle(waiting > 0 ? QStringLiteral("%1（%2）").arg(m_title, count) : m_title);
    // New work is told where the eye passes, without taking the keyboard from anyone: a
    // message in the status bar that goes by itself, and the task bar entry marked while the
    // window is in the background.
    if (arrived > 0) {
        statusBar()->showMessage(QStringLiteral("新到待办 %1 笔，见下方“待办交易”").arg(arrived), 15000);
        QApplication::alert(this);
    }
}

void KvMainWindow::inboxFailed(const QString &text, const QString &cause)
{
    m_inboxState->setText(QStringLiteral("待办刷新失败：%1，稍后自动重试").arg(text));
    m_inboxState->setToolTip(cause.isEmpty() ? text : text + QLatin1Char('\n') + cause);
    m_inboxState->setStyleSheet(QStringLiteral("color: #b00000"));
}

void KvMainWindow::openTyped()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty())
        return;
    if (m_services.openFunction(code) >= 0)
        m_code->clear();
}

QString KvMainWindow::tabTitle(const TfrmModuleBase *screen) const
{
    // The screen's caption (a screen may name itself while it starts), the step it takes and
    // its code, so that two steps of one screen tell apart; a stored transaction's serial
    // number besides, so that two transactions do.
    const QString code = screen->FModuleInfo.FuncCode;
    const KvFunctionInfo *function = m_session.function(code);
    QString caption = screen->windowTitle();
    if (caption.isEmpty())
        caption = function ? function->Name : screen->FModuleInfo.ModuleName;
    if (function) {
        const qsizetype dash = function->Name.lastIndexOf(QStringLiteral(" - "));
        const QString step = dash < 0 ? QString() : function->Name.mid(dash);
        if (!step.isEmpty() && !caption.endsWith(step))
            caption += step;
    }
    QString title = code.isEmpty() ? caption : QStringLiteral("%1 %2").arg(caption, code);
    if (!screen->FTradeSerialInfo.SerialNo.isEmpty() && screen->FActionKind != KvActionKind::New
        && screen->FActionKind != KvActionKind::Query)
        title += QStringLiteral(" #") + screen->FTradeSerialInfo.SerialNo;
    return title;
}

void KvMainWindow::dock(TfrmModuleBase *screen)
{
    const int index = m_tabs->addTab(screen, tabTitle(screen));
    m_tabs->setTabToolTip(index,
                          QStringLiteral("%1\n功能号：%2").arg(screen->windowTitle(), screen->FModuleInfo.FuncCode));
    connect(screen, &QWidget::windowTitleChanged, this, [this, screen](const QString &) {
        const int at = m_tabs->indexOf(screen);
        if (at >= 0)
            m_tabs->setTabText(at, tabTitle(screen));
    });
    // Showing the tab shows the screen, which runs its Init.
    m_tabs->setCurrentIndex(index);
    screen->show();
    // Init may have renamed the screen already while the tab was being added (the first tab
    // is shown at once), before the connection above existed.
    if (const int at = m_tabs->indexOf(screen); at >= 0)
        m_tabs->setTabText(at, tabTitle(screen));
    KvClientServices::applyStoredColumns(screen);
    // Init may have chosen the control to start in; keep that choice, else take the screen.
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !screen->isAncestorOf(focused)) {
        QWidget *chosen = screen->focusWidget();
        (chosen ? chosen : screen)->setFocus();
    }
}

bool KvMainWindow::closeTab(int index)
{
    QWidget *page = m_tabs->widget(index);
    if (!page)
        return true;
    // The screen's close check decides (it may ask to submit first); a docked screen deletes
    // itself once closed, which removes its tab.
    if (!page->close())
        return false;
    const int still = m_tabs->indexOf(page);
    if (still >= 0)
        m_tabs->removeTab(still);
    return true;
}

void KvMainWindow::closeEvent(QCloseEvent *event)
{
    // Every open screen gets its close check; one refusal keeps the program running.
    while (m_tabs->count() > 0) {
        if (!closeTab(m_tabs->count() - 1)) {
            event->ignore();
            return;
        }
    }
    QSettings settings;
    settings.setValue(windowKey(QStringLiteral("geometry")), saveGeometry());
    settings.setValue(windowKey(QStringLiteral("state")), saveState());
    event->accept();
}

QString KvMainWindow::windowKey(const QString &what) const
{
    QString user = m_session.userNo();
    user.replace(QLatin1Char('/'), QLatin1Char('_'));
    user.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("MainWindow/") + (user.isEmpty() ? QStringLiteral("_") : user) + QLatin1Char('/') + what;
}

QString KvMainWindow::helpTopicInFront(const QWidget *from) const
{
    for (const QWidget *w = from ? from : QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (const auto *screen = qobject_cast<const TfrmModuleBase *>(w))
            return screen->HelpTopic();
    }
    if (auto *screen = qobject_cast<TfrmModuleBase *>(m_tabs->currentWidget()))
        return screen->HelpTopic();
    return QStringLiteral("KvClient");
}

bool KvMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The first widget the key reaches takes it (it goes no further), in a window other than
    // this one, whose action has F1.
    const auto *widget = event->type() == QEvent::KeyPress ? qobject_cast<QWidget *>(watched) : nullptr;
    if (widget && static_cast<QKeyEvent *>(event)->matches(QKeySequence::HelpContents)) {
        const QWidget *window = widget->window();
        if (window != this && window != m_services.helpWindow()) {
            m_services.showHelp(helpTopicInFront(widget));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void KvMainWindow::filterGridInFront()
{
    // The grid holding the focus, else the first grid shown in the current tab, else the inbox.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<TNextGrid *>(w)) {
            grid->ShowFilter();
            return;
        }
    }
    if (QWidget *screen = m_tabs->currentWidget()) {
        for (TNextGrid *grid : screen->findChildren<TNextGrid *>()) {
            if (grid->isVisible()) {
                grid->ShowFilter();
                return;
            }
        }
    }
    m_inbox->grid()->ShowFilter();
}

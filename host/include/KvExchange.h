#pragma once

// The trade request exchange, written once: wait window, head, trade code, body, submit,
// answer, release. TfrmModuleBase's QueryData/SubmitData use it; screens call it directly for
// their own lookups (code lists of code-select edits) and extra queries.
//
// Every exchange returns 0 or -1 and fills the error pair (text, cause), cleared on entry.
// Nothing here shows a message box: the caller shows KvMessageError(text, cause).

#include "KvPublicExport.h"
#include "KvTypes.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QWidget;
class TKvXMLDoc;
class TKvStrQuery;
class TNextGrid;

// The exchange's own texts.
namespace KvText {
inline const QString WaitText = QStringLiteral("正在准备交易数据, 请稍候...");
inline const QString WaitInitError = QStringLiteral("加载系统等待窗体出错！");
inline const QString WaitFreeError = QStringLiteral("释放系统等待窗体出错！");
inline const QString HeadInitError = QStringLiteral("初始化报文头出错！");
inline const QString GridFillError = QStringLiteral("加载表格数据出错！");
inline const QString SubmitQuestion = QStringLiteral("您确定要提交该交易吗？");
inline const QString ResultVoucherQuestion = QStringLiteral(
    "%s提交成功，是否打印凭证？\r\n\r\n流水号：%s，交易状态：%s");
inline const QString ResultInfo = QStringLiteral("%s提交成功！\r\n\r\n流水号：%s，交易状态：%s");
inline const QString ResultInfoVerifyLater = QStringLiteral("%s提交成功，请稍后查证！\r\n\r\n流水号：%s，交易状态：%s");
inline const QString DataChangedQuestion = QStringLiteral("数据已经改变，是否提交？");
inline const QString VoucherPrintError = QStringLiteral("打印%s凭证出错！");
inline const QString VoucherLoadError = QStringLiteral("加载%s凭证打印窗体出错！");
inline const QString FormLoadError = QStringLiteral("加载%s窗体出错！");
} // namespace KvText

// Replaces each "%s" of `pattern` by the next argument, in order (the host's Format).
KVPUBLIC_EXPORT QString KvFormat(const QString &pattern, const QStringList &args);

// The wait window for one exchange, released when the guard goes out of scope, on every path,
// exceptions included. A failed show sets text "加载系统等待窗体出错！" and the host's cause
// (shown() is false; nothing is released then). A failed release sets text
// "释放系统等待窗体出错！" and the host's cause; a successful release touches neither.
class KVPUBLIC_EXPORT KvWaitWindowGuard
{
public:
    // Screen exchange: owner = main form, flags false, false, 0, 0, false. Lookups pass the
    // screen (or the main form), their own text and `lookup` = true (flags true, false, …).
    KvWaitWindowGuard(QWidget *owner, const QString &text, QString &errorText, QString &errorCause,
                      bool lookup = false);
    ~KvWaitWindowGuard();
    KvWaitWindowGuard(const KvWaitWindowGuard &) = delete;
    KvWaitWindowGuard &operator=(const KvWaitWindowGuard &) = delete;

    bool shown() const { return m_shown; }
    // Releases now (idempotent); false when the release failed.
    bool release();

private:
    QString &m_text;
    QString &m_cause;
    bool m_shown = false;
};

// What an exchange the user cancelled returns (KvRetCode::Cancelled answered): not an error
// to show, the text is "已取消".
inline constexpr int KvCancelled = -2;

// The steps of one exchange. Only Body and Answer are usually given.
struct KVPUBLIC_EXPORT KvExchangeSteps
{
    QString TradeCode;        // head/tr_code; empty leaves the head as prepared
    QWidget *Owner = nullptr; // wait window owner; null = the main form
    QString WaitText = KvText::WaitText;
    bool LookupFlags = false; // wait window flags of a lookup
    // Lookups only: false runs it without a wait window. For a lookup the user did not ask
    // for and that runs while they type (a hint refreshed after a pause): a wait window
    // would take the keyboard from the edit being typed in.
    bool WaitWindow = true;
    // A query that may take long: the wait window offers 取消. A cancelled exchange returns
    // KvCancelled with nothing of an answer taken, so the screen shows what it showed before.
    bool Cancellable = false;
    QWidget *Form = nullptr; // the screen for submissions (its data file travels)
    bool LastFlag = true;    // last Boolean of KvSubmitTrade (false for lookups)
    // Own steps right after KvInitXMLHead (negative with text/cause stops the exchange).
    std::function<int(TKvXMLDoc &doc, QString &text, QString &cause)> AfterHead;
    // Appends the body fields in order.
    std::function<void(TKvXMLDoc &doc)> Body;
    // Reads a successful answer (negative with text/cause fails the exchange).
    std::function<int(TKvXMLDoc &doc, TKvStrQuery &rows, QString &text, QString &cause)> Answer;
};

// The screen exchange (a screen's query, and the submission of the kinds that build a
// request): wait window, KvInitXMLHead ("初始化报文头出错！"), AfterHead, tr_code, Body,
// KvSubmitTrade, Answer, release; KvCancelled when the user cancelled it. Exceptions are not caught: the wait window is released and
// the exception reaches the caller.
KVPUBLIC_EXPORT int KvRunExchange(TKvXMLDoc &doc, TKvStrQuery &query, const KvExchangeSteps &steps, QString &text,
                                  QString &cause);

// The lookup (the code list of a code-select edit). With `doc`/`query` null a document and result set of its own are used
// and destroyed before the wait window is released. Any exception gives `errorText` and the
// exception's message as cause (overriding a release error); the result is then -1. With
// steps.WaitWindow false no wait window is shown or released.
KVPUBLIC_EXPORT int KvRunLookup(TKvXMLDoc *doc, TKvStrQuery *query, const KvExchangeSteps &steps,
                                const QString &errorText, QString &text, QString &cause);

// Answer step that loads all rows into a grid: KvDataQueryToDataGrid(query, grid, true, true,
// cause); failure gives "加载表格数据出错！".
KVPUBLIC_EXPORT int KvFillGridFromAnswer(TKvStrQuery &query, TNextGrid *grid, QString &text, QString &cause);

// Tells the user how an exchange that returned `result` (negative) ended: the error box of
// `text` and `cause`, or, when the user cancelled it, that it was cancelled.
KVPUBLIC_EXPORT void KvMessageExchangeFailure(int result, const QString &text, const QString &cause);

// The message of an exception for an error cause (UTF-8 what(); empty for unknown ones).
KVPUBLIC_EXPORT QString KvExceptionMessage(std::exception_ptr error);

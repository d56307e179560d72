// The trade request exchange shared by every screen: the screen exchange and the lookup.
#include "KvExchange.h"

#include "KvPublic.h"
#include "KvServices.h"

#include "TKvStrQuery.h"
#include "TKvXMLDoc.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Steps 4 to 7 of the exchange, run while the wait window is up.
int runSteps(TKvXMLDoc &doc, TKvStrQuery &query, const KvExchangeSteps &steps, QWidget *form, bool lastFlag,
             QString &text, QString &cause)
{
    // The order matters: the head is initialised first, AfterHead may then adjust it, and a
    // non-empty TradeCode is written after that, so it overrides any tr_code the hook set.
    if (KvInitXMLHead(doc, cause) < 0) {
        text = KvText::HeadInitError;
        return -1;
    }
    // A failing hook's negative result is reported as -1; text and cause are whatever the hook
    // left in them.
    if (steps.AfterHead && steps.AfterHead(doc, text, cause) < 0)
        return -1;
    if (!steps.TradeCode.isEmpty())
        doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), steps.TradeCode);
    if (steps.Body)
        steps.Body(doc);
    if (const int submitted = KvSubmitTrade(doc, query, text, cause, nullptr, true, form, lastFlag); submitted < 0)
        return submitted; // KvCancelled too
    if (steps.Answer && steps.Answer(doc, query, text, cause) < 0)
        return -1;
    return 0;
}
} // namespace

// Holds references to the caller's text and cause, which must outlive the guard. A failed init
// leaves the guard not shown, with both strings set.
KvWaitWindowGuard::KvWaitWindowGuard(QWidget *owner, const QString &text, QString &errorText, QString &errorCause,
                                     bool lookup)
    : m_text(errorText), m_cause(errorCause)
{
    QString cause;
    if (KvMessageProcessInit(owner, text, cause, lookup, false, 0, 0, false) < 0) {
        m_text = KvText::WaitInitError;
        m_cause = cause;
        return;
    }
    m_shown = true;
}

KvWaitWindowGuard::~KvWaitWindowGuard()
{
    try {
        release();
    } catch (...) {
        // A destructor may run during unwinding; the exception in flight is the one to report.
    }
}

bool KvWaitWindowGuard::release()
{
    if (!m_shown)
        return true;
    // Cleared before freeing, so a second call, such as the destructor after an explicit release,
    // does nothing even when the first call failed.
    m_shown = false;
    QString cause;
    int result = -1;
    try {
        result = KvMessageProcessFree(cause);
    } catch (...) {
        // A release that throws has failed like one that reports it.
        cause = KvExceptionMessage(std::current_exception());
    }
    if (result < 0) {
        m_text = KvText::WaitFreeError;
        m_cause = cause;
        return false;
    }
    return true;
}

int KvRunExchange(TKvXMLDoc &doc, TKvStrQuery &query, const KvExchangeSteps &steps, QString &text, QString &cause)
{
    // Cleared first, so messages from an earlier exchange do not survive into a successful one.
    text.clear();
    cause.clear();
    KvWaitWindowGuard wait(steps.Owner ? steps.Owner : KvApplicationMainForm(), steps.WaitText, text, cause,
                           steps.LookupFlags);
    if (!wait.shown())
        return -1;
    // The cancel offer is made only once the wait window is up.
    if (steps.Cancellable)
        KvServices()->processOfferCancel();
    return runSteps(doc, query, steps, steps.Form, steps.LastFlag, text, cause);
}

int KvRunLookup(TKvXMLDoc *doc, TKvStrQuery *query, const KvExchangeSteps &steps, const QString &errorText,
                QString &text, QString &cause)
{
    text.clear();
    cause.clear();
    try {
        std::optional<KvWaitWindowGuard> wait;
        if (steps.WaitWindow) {
            // A lookup that opens a wait window always does so in lookup mode; without WaitWindow,
            // no window is shown at all.
            wait.emplace(steps.Owner ? steps.Owner : KvApplicationMainForm(), steps.WaitText, text, cause, true);
            if (!wait->shown())
                return -1;
        }
        // Declared after the guard: a lookup's own document and result set are gone before the
        // wait window is released, on every path.
        std::unique_ptr<TKvXMLDoc> ownDoc;
        std::unique_ptr<TKvStrQuery> ownQuery;
        // A missing document or result set is replaced by a local one that lives only for this
        // call, so the caller sees its contents only through the Answer hook.
        if (!doc) {
            ownDoc = std::make_unique<TKvXMLDoc>(QString(), QString(), QString(), QString());
            doc = ownDoc.get();
        }
        if (!query) {
            ownQuery = std::make_unique<TKvStrQuery>();
            query = ownQuery.get();
        }
        // Lookups always submit with no form and LastFlag false, whatever steps holds.
        return runSteps(*doc, *query, steps, nullptr, false, text, cause);
    } catch (...) {
        // Any exception, whether from the guard, the steps or the allocations, becomes errorText,
        // with the exception's message as the cause.
        text = errorText;
        cause = KvExceptionMessage(std::current_exception());
        return -1;
    }
}

int KvFillGridFromAnswer(TKvStrQuery &query, TNextGrid *grid, QString &text, QString &cause)
{
    if (KvDataQueryToDataGrid(query, grid, true, true, cause) < 0) {
        text = KvText::GridFillError;
        return -1;
    }
    return 0;
}

void KvMessageExchangeFailure(int result, const QString &text, const QString &cause)
{
    // A cancel shows an information message instead of an error, and text and cause are ignored
    // then.
    if (result == KvCancelled)
        KvMessageInformation(QStringLiteral("已取消，显示的内容未改变。"), 0, false);
    else
        KvMessageError(text, cause);
}

QString KvExceptionMessage(std::exception_ptr error)
{
    try {
        // A null pointer skips the rethrow and yields an empty string. A std::exception gives
        // what() read as UTF-8, a thrown QString is returned as is, and anything else gives a
        // fixed text.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &message) {
        return message;
    } catch (...) {
        return QStringLiteral("未知异常");
    }
    return QString();
}

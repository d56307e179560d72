// The loader shared by every docked screen (see KvDockedLoader.h).
#include "KvDockedLoader.h"

#include "KvExchange.h"
#include "KvPublic.h"
#include "KvServices.h"

#include <QPointer>
#include <QToolButton>

namespace {
// Only these action kinds get the opener's trade serial copied into the screen; every other kind
// does not.
bool carriesSerial(TActionKind kind)
{
    switch (kind) {
    case KvActionKind::View:
    case KvActionKind::Check:
    case KvActionKind::Approve:
    case KvActionKind::Change:
    case KvActionKind::Send:
    case KvActionKind::Undo:
        return true;
    default:
        return false;
    }
}
} // namespace

int KvRunDockedLoader(const TModuleInfo &info, TActionKind kind, const KvScreenFactory &create,
                      const KvDockedLoaderOptions &options)
{
    const TModuleInfo copy = info;
    // Guarded pointer: if the screen is deleted during RunInit or the close click, the later
    // checks see null instead of a dangling address.
    QPointer<TfrmModuleBase> screen;
    bool shown = false;
    try {
        screen = create(copy, kind);
        if (!screen)
            throw std::runtime_error("screen not created");
        if (options.AfterCreate)
            options.AfterCreate(screen);
        if (options.CopySerial && copy.TradeSerialInfo && carriesSerial(kind))
            screen->FTradeSerialInfo = *copy.TradeSerialInfo;
        // The record belongs to whoever opened the screen and may be gone once this returns;
        // the screen keeps its own copies, never the address.
        screen->FModuleInfo.TradeSerialInfo = nullptr;

        // A print-only screen is initialised without being shown, reports any init error, and is
        // closed at once. This path returns -1 in every case.
        if (options.PrintOnly && screen->IsPrintOnly()) {
            screen->RunInit(false);
            if (screen && !screen->FInitError.isEmpty())
                KvMessageError(KvFormat(KvText::VoucherLoadError, {copy.ModuleName}), screen->FInitError);
            if (screen) {
                screen->FBusy = false;
                screen->tbnClose->click();
            }
            return -1;
        }

        if (auto *services = KvServices())
            services->showDocked(screen);
        else
            screen->show();
        shown = true;
        if (screen) {
            // An exception raised during initialisation is held by the screen and rethrown here,
            // so it reaches the same error report as a failed create.
            if (std::exception_ptr error = screen->TakeInitException())
                std::rethrow_exception(error);
            if (options.RefreshReadOnly)
                KvRefreshFormControlReadOnly(screen, gKvSysParam.ReadOnlyColor);
        }
        return 0;
    } catch (...) {
        KvMessageError(KvFormat(options.LoadErrorText, {copy.ModuleName}),
                       KvExceptionMessage(std::current_exception()));
        // Only a screen that was never shown is deleted here; once shown, it is not deleted by
        // this function even when a later step fails.
        if (screen && !shown)
            screen->deleteLater();
        return -1;
    }
}

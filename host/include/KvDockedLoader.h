#pragma once

// The loader every docked screen shares:
//
//   QPointer<TfrmPayFallLimitSet> frmPayFallLimitSet;
//   int LoadPayFallLimitSet(const TModuleInfo &info, TActionKind kind)
//   {
//       return KvLoadDockedScreen<TfrmPayFallLimitSet>(info, kind, frmPayFallLimitSet);
//   }
//
// 1. Copy the module information; create the screen from the copy and the kind; store it in
//    the global (use a QPointer: a closed docked screen is destroyed).
// 2. Options.AfterCreate runs (the processing screen copies its task record for kind New).
// 3. With a serial in the module information and kind View, Check, Approve, Change, Send or
//    Undo the serial is copied into FTradeSerialInfo.
// 4. Print-only mode (IsPrintOnly: kind View with the print flag). Init runs without showing the
//    screen; a non-empty FInitError is reported as "加载%s凭证打印窗体出错！" (module name)
//    with FInitError as cause; then FBusy is cleared, the close button clicked, and -1 is
//    returned.
// 5. Otherwise the services show the screen docked (the base runs Init on showing), then
//    KvRefreshFormControlReadOnly(screen, gKvSysParam.ReadOnlyColor) unless switched off; 0.
// 6. Any exception: "加载%s窗体出错！" (module name) with the exception's message; -1.

#include "KvBaseForms.h"
#include "KvPublicExport.h"
#include "KvTypes.h"

#include <QString>

#include <functional>

struct KVPUBLIC_EXPORT KvDockedLoaderOptions
{
    bool CopySerial = true;
    bool PrintOnly = true;
    bool RefreshReadOnly = true;
    // Error text when loading fails; "%s" takes the module name ("加载窗体出错！" has none).
    QString LoadErrorText = QStringLiteral("加载%s窗体出错！");
    std::function<void(TfrmModuleBase *screen)> AfterCreate;
};

using KvScreenFactory = std::function<TfrmModuleBase *(const TModuleInfo &info, TActionKind kind)>;

// Runs the steps above; `created` receives the screen (also in print-only mode).
KVPUBLIC_EXPORT int KvRunDockedLoader(const TModuleInfo &info, TActionKind kind, const KvScreenFactory &create,
                                      const KvDockedLoaderOptions &options = {});

template <class Screen, class Global>
int KvLoadDockedScreen(const TModuleInfo &info, TActionKind kind, Global &global,
                       const KvDockedLoaderOptions &options = {})
{
    return KvRunDockedLoader(
        info, kind,
        [&global](const TModuleInfo &copy, TActionKind k) {
            auto *screen = new Screen(copy, k);
            global = screen;
            return screen;
        },
        options);
}

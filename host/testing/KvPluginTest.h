#pragma once

// The fixture of a plug-in package's screen tests: the scripted host installed, a saved
// transaction for the flow steps, function codes opened through the package's LoadModule as
// the client opens them, posted events settled, and whatever was opened closed again with
// the host's state cleared.
//
//   class LimitTest : public KvPluginTest<>
//   {
//   protected:
//       LimitTest() : KvPluginTest(LoadModule, QStringLiteral("对外支付落地限额设置")) {}
//   };
//   TEST_F(LimitTest, …)
//   {
//       StoreScreenData("<form name=\"frmPayFallLimitSet\">…</form>");
//       ASSERT_EQ(Open("542009E"), 0);
//       Settle();
//       …
//   }

#include "KvBaseForms.h"
#include "KvDictionary.h"
#include "KvFiles.h"
#include "KvScriptedHost.h"
#include "KvTypes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

#include <gtest/gtest.h>

template <class Host = KvScriptedHost>
class KvPluginTest : public ::testing::Test
{
protected:
    KvPluginTest(KvLoadModuleFn loadModule, const QString &moduleName)
        : m_loadModule(loadModule), m_moduleName(moduleName)
    {
        gKvSysParam = TKvSysParam();
        serial.SerialNo = QStringLiteral("S0001");
        serial.TradeDate = QStringLiteral("20240105");
        serial.ReqNo = QStringLiteral("R0001");
        serial.CorpCode = QStringLiteral("C001");
    }

    void TearDown() override
    {
        for (const QPointer<TfrmModuleBase> &screen : host.dockedScreens)
            delete screen.data();
        Settle();
        KvDictionary::clear();
        gKvSysParam = TKvSysParam();
    }

    // Opens a function code as the host does, with the module name of the package; flow
    // steps carry `serial`. The package never sets the out-flag.
    int Open(const QString &code, bool withSerial = true)
    {
        TModuleInfo info;
        info.FuncCode = code;
        info.ModuleName = m_moduleName;
        info.TradeSerialInfo = withSerial ? &serial : nullptr;
        bool flag = true;
        const int result = m_loadModule(&info, &flag);
        EXPECT_FALSE(flag);
        return result;
    }

    // Keeps `formXml` on the server as the screen data file of `serial`.
    void StoreScreenData(const QByteArray &formXml)
    {
        host.serverFiles.insert(serial.CorpCode + QLatin1Char('/') + serial.ReqNo + QStringLiteral(".xml.gz"),
                                KvFiles::gzip(formXml));
    }

    // The names of the screen's tool bar buttons it shows, in tool bar order, joined by commas.
    static QString VisibleButtons(TfrmModuleBase *screen)
    {
        static const char *const buttons[] = {"tbnQuery",      "tbnAdd",    "tbnEdit",    "tbnDelete",  "tbnImport",
                                              "tbnSubmit",     "tbnUndo",   "tbnCheck",   "tbnUnCheck", "tbnAuditing",
                                              "tbnUnAuditing", "tbnAbort",  "tbnVoucher", "tbnFlow",    "tbnPrint",
                                              "tbnExport",     "tbnDisplay"};
        QStringList names;
        for (const char *name : buttons) {
            auto *button = screen->findChild<QToolButton *>(QLatin1String(name));
            if (button && button->isVisibleTo(screen))
                names << QLatin1String(name);
        }
        return names.join(QLatin1Char(','));
    }

    // Lets the error timers and deferred deletions run.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Host host;
    TTradeSerialInfo serial; // a saved transaction: S0001 of 20240105, request R0001 of C001

private:
    KvLoadModuleFn m_loadModule;
    QString m_moduleName;
};

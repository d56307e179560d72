#pragma once

// A logged-in client on the in-process server over a fresh SQLite file, with the real
// plug-ins loaded and every message box answered from a queue.

#include "KvBaseForms.h"
#include "KvClientConnection.h"
#include "KvClientServices.h"
#include "KvClientSession.h"
#include "KvFiles.h"
#include "KvInboxView.h"
#include "KvPluginRegistry.h"
#include "KvScreenContract.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

inline QString pluginFile(const char *name)
{
    return QStringLiteral(KV_TEST_PLUGIN_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".so");
}

// With KV_SCREENSHOT_DIR set, keeps the window as the user sees it there (the README's
// screenshots of these windows are taken so).
inline void keepScreenshot(QWidget *window, const char *name)
{
    const QString folder = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + QLatin1String(name), "PNG")) << name;
}

// The row of the current user's inbox offering `action` on the transaction, or -1.
inline int inboxRow(KvInboxView &inbox, const QString &serialNo, const QString &action)
{
    EXPECT_TRUE(inbox.refresh());
    for (int row = 0; row < inbox.rows().size(); ++row) {
        if (inbox.rows().at(row).SerialNo == serialNo && inbox.rows().at(row).Action == action)
            return row;
    }
    return -1;
}

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *plugin : {"landvet", "quotaset", "payment"}) {
            if (!QFile::exists(pluginFile(plugin)))
                GTEST_SKIP() << "plug-in not built: " << pluginFile(plugin);
        }
        ASSERT_TRUE(dir.isValid());
        QString error;
        // Few hashing rounds: they are stored per user, so only the time spent changes.
        ASSERT_TRUE(connection.openEmbedded(dir.path(), QStringLiteral("123456"), error, 1000)) << error;
        session = std::make_unique<KvClientSession>(connection.transport());
        plugins.loadFolder(QStringLiteral(KV_TEST_PLUGIN_DIR));
        ASSERT_TRUE(plugins.failures().isEmpty()) << plugins.failures().first().Reason;
        services = createServices();
        services->promptHook = [this](const KvPrompt &prompt) {
            prompts.append(prompt);
            if (prompt.kind == KvPrompt::Question || prompt.kind == KvPrompt::QuestionEx)
                return answers.isEmpty() ? KV_ID_NO : answers.takeFirst();
            return 0;
        };
        services->install();
    }

    // The host services the test drives; a fixture may record what they are asked.
    virtual std::unique_ptr<KvClientServices> createServices()
    {
        return std::make_unique<KvClientServices>(*session, plugins);
    }

    void TearDown() override
    {
        if (services) {
            for (TfrmModuleBase *screen : services->dockedScreens()) {
                screen->FDataChanged = false;
                screen->FBusy = false;
                delete screen;
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        services.reset();
        if (session)
            session->logout();
    }

    void login(const QString &user)
    {
        QString text, cause;
        ASSERT_TRUE(session->login(user, QStringLiteral("123456"), text, cause)) << text << cause;
        prompts.clear();
    }

    // The screen opened last, still open.
    TfrmModuleBase *lastScreen() const
    {
        const QList<TfrmModuleBase *> screens = services->dockedScreens();
        return screens.isEmpty() ? nullptr : screens.last();
    }

    // Submits a trade without its screen, as a client would that has it not at hand: with
    // the screen data file showing the body's fields, as the screen of the trade sends it.
    KvAnswer submitShown(const QString &trCode, const KvFields &body, const QString &reqNo = QString())
    {
        KvRequest request;
        request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("tr_code"), trCode);
        if (!reqNo.isEmpty())
            request.doc.UpdateChildNodeText(KvSection::Head, QStringLiteral("req_no"), reqNo);
        QHash<QString, QString> shown = {{QStringLiteral("tr_code"), trCode}};
        for (const auto &field : body) {
            request.doc.AppendChildNode(KvSection::Body, field.first, field.second);
            shown.insert(field.first, field.second);
        }
        if (const KvScreenContract *contract = KvScreenCheck::contractFor(trCode))
            request.formData = KvFiles::gzip(KvScreenCheck::screenFor(*contract, shown));
        return session->call(request);
    }

    QStringList errors() const
    {
        QStringList texts;
        for (const KvPrompt &prompt : prompts) {
            if (prompt.kind == KvPrompt::Error)
                texts << prompt.text + QStringLiteral(" / ") + prompt.cause;
        }
        return texts;
    }

    QTemporaryDir dir;
    KvClientConnection connection;
    std::unique_ptr<KvClientSession> session;
    KvPluginRegistry plugins;
    std::unique_ptr<KvClientServices> services;
    QList<KvPrompt> prompts;
    QList<int> answers;
};

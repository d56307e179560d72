// kvclient as a user runs it.
#include "KvClientOptions.h"
#include "KvClientTestSupport.h"

#include <QProcess>

namespace {
// What one run of the client left: exitCode is -1 when the process did not exit normally (crashed
// or killed), out is standard output split into lines, and err is the whole of standard error.
struct ProgramRun
{
    int exitCode = -1;
    QStringList out;
    QString err;
};

// Starts the built client with the arguments and waits up to 60 seconds; a run that does not end
// in time fails the expectation, and whatever output is then readable is still returned.
ProgramRun runClient(const QStringList &arguments)
{
    QProcess process;
    // The child gets the test's environment minus the display variables, so these runs show that
    // listing modules needs no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // --modules needs no display at all
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KV_TEST_CLIENT_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    ProgramRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // SkipEmptyParts drops the empty piece after the final newline, so out compares directly with
    // the expected three-line groups.
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The three lines the client prints for a plug-in: its name, its version and its '|'-joined codes,
// compared verbatim, including a trailing '|' where one is printed.
const QStringList kLandvet = {
    QStringLiteral("落地审批管理"), QStringLiteral("2.0.0.0"),
    QStringLiteral("100320|100321|100322|100323|100321E|100321U|100321S|100321V|100325|1003251|100326|"
                   "100327|100325E|100325U|100325S|100325V|100329|100337|100340|100341|100342|100340E|100340U|100340S|100340V|"
                   "100343|100344|100345|100343E|100343U|100343S|100343V|")};
const QStringList kPayment = {
    QStringLiteral("企业支付(演示)"), QStringLiteral("2.0.0.0"),
    QStringLiteral("300001|300101|300201|300001E|300001U|300001S|300001V|300002|300102|300202|300002E|"
                   "300002U|300002S|300002V|300003|300103|300203|300003E|300003U|300003S|300003V|"
                   "300090|300190|300290|300090E|300090U|300090S|300090V")};
const QStringList kQuotaset = {QStringLiteral("收付款管理(个性化)"), QStringLiteral("2.0.0.0"),
                               QStringLiteral("542009|542109|542209|542009E|542009U|542009S|542009V|542007")};
// The expected output when only landvet and quotaset load: landvet's three lines, then quotaset's.
const QStringList kBothPlugins = kLandvet + kQuotaset;
} // namespace

// Tests that need the plug-ins skip rather than fail when the build has not produced them.
bool pluginsBuilt()
{
    return QFile::exists(pluginFile("landvet")) && QFile::exists(pluginFile("quotaset"));
}

TEST(ClientProgram, ModulesPrintsEachPluginsThreeVersionValues)
{
    // This test lists the whole plug-in folder, so it also needs payment.
    if (!pluginsBuilt() || !QFile::exists(pluginFile("payment")))
        GTEST_SKIP() << "plug-ins not built";
    const ProgramRun run = runClient(
        {QStringLiteral("--modules"), QStringLiteral("--plugins"), QStringLiteral(KV_TEST_PLUGIN_DIR)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kLandvet + kPayment + kQuotaset); // in file-name order
}

TEST(ClientProgram, BrokenPluginIsReportedWithItsReasonAndTheOthersStillLoad)
{
    if (!pluginsBuilt())
        GTEST_SKIP() << "plug-ins not built";
    // The temporary folder holds links to two real plug-ins beside a file that only has the .so
    // suffix, so loading that file fails while the other two still load.
    QTemporaryDir dir;
    for (const char *name : {"landvet", "quotaset"})
        ASSERT_TRUE(QFile::link(pluginFile(name), dir.filePath(QString::fromLatin1(name) + QStringLiteral(".so"))));
    QFile broken(dir.filePath(QStringLiteral("broken.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared library");
    broken.close();

    const ProgramRun run = runClient({QStringLiteral("--modules"), QStringLiteral("--plugins"), dir.path()});
    // The good plug-ins still print in name order, the bad file is named on standard error, and
    // the exit code is non-zero.
    EXPECT_EQ(run.out, kBothPlugins);
    EXPECT_TRUE(run.err.contains(QStringLiteral("broken.so"))) << run.err;
    EXPECT_NE(run.exitCode, 0);
}

TEST(ClientOptions, InboxRefreshIsWholeSecondsUpToADayAndUnsetLeavesTheSetting)
{
    // Each case gives the arguments, whether parse accepts them and the expected seconds; -1 is
    // what an absent option leaves, and rejected cases check the message instead of the seconds.
    const struct
    {
        QStringList arguments;
        bool parsed;
        int seconds;
    } cases[] = {
        {{}, true, -1},
        {{"--inbox-refresh", "30"}, true, 30},
        {{"--inbox-refresh", "0"}, true, 0}, // never by itself
        {{"--inbox-refresh", "86400"}, true, 86400},
        {{"--inbox-refresh", "86401"}, false, 0},
        {{"--inbox-refresh", "-5"}, false, 0},
        {{"--inbox-refresh", "1.5"}, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')));
        KvClientOptions options;
        QString message;
        bool exitNow = false;
        // parse gets a full argument list with the program name first, as the program itself
        // would; exitNow is not checked here.
        EXPECT_EQ(KvClientOptions::parse(QStringList{"kvclient"} + c.arguments, options, message, exitNow), c.parsed);
        if (c.parsed)
            EXPECT_EQ(options.inboxRefreshSeconds, c.seconds);
        else
            EXPECT_EQ(message, QStringLiteral("--inbox-refresh 须为 0 到 86400 之间的整数秒"));
    }
}

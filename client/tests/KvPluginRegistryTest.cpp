// Two plug-in packages that claim the same function code: the first keeps it, the later one
// keeps what no one else serves, and the conflict is reported once per package.
#include "KvClientTestSupport.h"

#include "KvPluginRegistry.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
// Builds a package description without loading any library: the codes come from the comments text
// split on '|' with empty pieces dropped, so "542009|542007" gives two codes and an empty text
// gives none.
KvPluginInfo Package(const char *file, const char *comments)
{
    KvPluginInfo info;
    info.FilePath = QStringLiteral("/plugins/") + QLatin1String(file);
    info.FileDescription = QLatin1String(file);
    info.Comments = QLatin1String(comments);
    info.Codes = info.Comments.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return info;
}

// Renders each listed package as "file:codes" with only the codes the registry kept for it, so the
// comparison shows which claimed codes a later package lost.
QStringList Listed(const KvPluginRegistry &registry)
{
    QStringList listed;
    for (const KvPluginInfo &plugin : registry.plugins())
        listed << plugin.FileDescription + QLatin1Char(':') + plugin.Codes.join(QLatin1Char('|'));
    return listed;
}

// Keeps only the file name of each failure's path, so the expected texts do not depend on the
// folder the package came from.
QStringList Failures(const KvPluginRegistry &registry)
{
    QStringList failures;
    for (const KvPluginFailure &failure : registry.failures())
        failures << QFileInfo(failure.FilePath).fileName() + QLatin1Char(':') + failure.Reason;
    return failures;
}
} // namespace

TEST(PluginRegistry, TheFirstPackageKeepsAClaimedCodeAndTheLaterOneIsToldWhich)
{
    KvPluginRegistry registry;
    EXPECT_TRUE(registry.add(Package("a.so", "542009|542007")));
    EXPECT_TRUE(registry.add(Package("b.so", "100320|542009")));
    EXPECT_TRUE(registry.add(Package("c.so", "100325")));
    // Every code of d.so is served already, by two packages.
    EXPECT_FALSE(registry.add(Package("d.so", "542007|100325|542009")));

    // b.so keeps 100320 alone because a.so took 542009 first; d.so is missing because none of its
    // codes was left, which is why its add returned false.
    EXPECT_EQ(Listed(registry),
              (QStringList{QStringLiteral("a.so:542009|542007"), QStringLiteral("b.so:100320"),
                           QStringLiteral("c.so:100325")}));
    // d.so's conflicts are grouped per serving package, one reason each: 542007 and 542009 under
    // a.so, 100325 under c.so.
    EXPECT_EQ(Failures(registry),
              (QStringList{QStringLiteral("b.so:功能号542009已由a.so提供，本插件的这些功能号不生效"),
                           QStringLiteral("d.so:功能号542007、542009已由a.so提供，本插件的这些功能号不生效"),
                           QStringLiteral("d.so:功能号100325已由c.so提供，本插件的这些功能号不生效")}));
    // pluginFor answers with the package that kept the code, so 542009 resolves to a.so although
    // b.so claims it too.
    EXPECT_EQ(registry.pluginFor(QStringLiteral("542009"))->FilePath, QStringLiteral("/plugins/a.so"));
    EXPECT_EQ(registry.pluginFor(QStringLiteral("100320"))->FilePath, QStringLiteral("/plugins/b.so"));
}

TEST(PluginRegistry, ASecondCopyOfAPackageIsReportedAndNotListed)
{
    // Without the built plug-in the test is skipped, not failed.
    const QString quotaset = pluginFile("quotaset");
    if (!QFile::exists(quotaset))
        GTEST_SKIP() << "plug-in not built: " << quotaset;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Copies, not links: two libraries of their own, loaded in file-name order.
    for (const char *name : {"a_quotaset.so", "b_quotaset.so"})
        ASSERT_TRUE(QFile::copy(quotaset, dir.filePath(QLatin1String(name))));

    KvPluginRegistry registry;
    registry.loadFolder(dir.path());

    // Both copies claim the same codes, so the copy loaded second keeps none and only the first is
    // listed.
    ASSERT_EQ(registry.plugins().size(), 1);
    EXPECT_EQ(QFileInfo(registry.plugins().at(0).FilePath).fileName(), QStringLiteral("a_quotaset.so"));
    EXPECT_EQ(registry.plugins().at(0).Codes.size(), 8);
    EXPECT_EQ(Failures(registry),
              QStringList{QStringLiteral("b_quotaset.so:功能号542009、542109、542209、542009E、542009U、"
                                         "542009S、542009V、542007已由a_quotaset.so提供，本插件的这些功能号不生效")});
    EXPECT_EQ(QFileInfo(registry.pluginFor(QStringLiteral("542009"))->FilePath).fileName(),
              QStringLiteral("a_quotaset.so"));
}

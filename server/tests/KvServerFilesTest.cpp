// The files folder: each transaction's files kept where only it has them, never replaced, and
// present only for stored transactions.

#include "KvServerFixture.h"

#include "KvFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

namespace {
// Every file under `root`, relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    return found;
}

// Makes a file or folder look `secs` old, as one left behind by an earlier run.
void age(const QString &path, int secs)
{
    std::filesystem::last_write_time(path.toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secs));
}

// The limit screen's data file for the limits submitWithFiles sends.
QByteArray limitsScreen()
{
    return screenDataFor(makeTrade("542009", {{"inbank_amt", "1.00"}, {"outbank_amt", "1.00"}}));
}

// The rights of a file or folder, as chmod gives them.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}
} // namespace

TEST_F(ServerTest, NoSubmissionReplacesOrHidesAnotherTransactionsFile)
{
    const QString p001 = login("P001"), p004 = login("P004");
    const QByteArray delivered = QByteArrayLiteral("A|B|\r\n1|2|\r\n");
    ASSERT_TRUE(submitWithFiles(p001, "REQ-A", "ZZ9.xml.gz", delivered, {}).ok());

    // A request number whose screen data file would take the delivered file's name.
    const KvAnswer clash = submitWithFiles(p004, "ZZ9", {}, {}, limitsScreen());
    EXPECT_EQ(head(clash, "ret_code"), "2002");
    EXPECT_EQ(clash.errorText(), "请求号重复");
    EXPECT_EQ(call("900006", {{"path", "99999999/ZZ9.xml.gz"}}, p001).fileData, delivered);

    // And the other way round: a data file named like a stored screen data file.
    const QByteArray form = limitsScreen();
    ASSERT_TRUE(submitWithFiles(p004, "ZZ8", {}, {}, form).ok());
    EXPECT_EQ(submitWithFiles(p001, "REQ-B", "ZZ8.xml.gz", delivered, {}).errorText(), "数据文件已存在");
    EXPECT_EQ(submitWithFiles(p001, "REQ-C", "REQ-C.xml.gz", delivered, form).errorText(), "数据文件名不正确");
    EXPECT_EQ(call("900006", {{"path", "99999999/ZZ8.xml.gz"}}, p001).fileData, form);
}

TEST_F(ServerTest, ASubmissionThatIsNotStoredLeavesNoFile)
{
    const QString maker = login("P001");
    const QByteArray form = limitsScreen();
    blockWrites("flow_log", "INSERT", "disk full");
    const KvAnswer failed = submitWithFiles(maker, "REQ-1", "REQ-1.dat", "data", form);
    ASSERT_EQ(head(failed, "ret_code"), "9999");
    EXPECT_EQ(filesUnder(filesRoot()), QStringList());
    EXPECT_EQ(head(call("900006", {{"path", "99999999/REQ-1.xml.gz"}}, maker), "ret_code"), "2004");

    unblockWrites("flow_log", "INSERT");
    ASSERT_TRUE(submitWithFiles(maker, "REQ-1", "REQ-1.dat", "data", form).ok());
    EXPECT_EQ(call("900006", {{"path", "99999999/REQ-1.xml.gz"}}, maker).fileData, form);
    EXPECT_EQ(call("900006", {{"path", "99999999/REQ-1.dat"}}, maker).fileData, "data");
}

TEST_F(ServerTest, FilesLeftByAStoppedServerAreSortedOutAtStartAndWhileRunning)
{
    const QString maker = login("P001");
    const QByteArray form = limitsScreen();
    const KvAnswer stored = submitWithFiles(maker, "REQ-1", "REQ-1.dat", "data", form);
    ASSERT_TRUE(stored.ok());
    const QString key = querySql("SELECT file_key FROM transactions WHERE req_no = 'REQ-1'").value(0).value(0);
    ASSERT_FALSE(key.isEmpty());

    // A server stopped after storing a transaction, before moving its files into place ...
    const QString folder = filesRoot() + "/99999999/" + head(stored, "tr_acdt") + "-" + head(stored, "serial_no");
    ASSERT_TRUE(QDir().rename(folder, filesRoot() + "/.pending/" + key));
    // ... and others before storing theirs, now and long ago, in this layout and the older one.
    const QString recent = filesRoot() + "/.pending/0123456789abcdef0123456789abcdef";
    const QString old = filesRoot() + "/.pending/fedcba9876543210fedcba9876543210";
    const QString oldLayout = filesRoot() + "/99999999/STRAY.xml.gz";
    writeFile(recent + "/R2.xml.gz", "recent");
    writeFile(old + "/R3.xml.gz", "old");
    writeFile(oldLayout, "old");
    age(old, 3600);
    age(oldLayout, 3600);

    // What was stored is served as it is, even before the next start.
    EXPECT_EQ(call("900006", {{"path", "99999999/REQ-1.xml.gz"}}, maker).fileData, form);
    ASSERT_TRUE(QDir().rename(folder, filesRoot() + "/.pending/" + key));

    restartServer();
    const QStringList files = filesUnder(filesRoot());
    EXPECT_TRUE(files.contains("99999999/" + head(stored, "tr_acdt") + "-" + head(stored, "serial_no") + "/REQ-1.dat"))
        << files.join(", ").toStdString();
    // Another server may still be storing the recent one; nothing stored has the old ones.
    EXPECT_TRUE(QFile::exists(recent + "/R2.xml.gz"));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(QFile::exists(oldLayout));
    EXPECT_EQ(call("900006", {{"path", "99999999/REQ-1.dat"}}, maker).fileData, "data");

    // A server that keeps running sorts them out as well, once they are old enough.
    server->sortOutPendingFiles();
    EXPECT_TRUE(QFile::exists(recent + "/R2.xml.gz"));
    age(recent, 3600);
    server->sortOutPendingFiles();
    EXPECT_FALSE(QFile::exists(recent));
}

// Whatever the umask, the server's files are its own: folders 0700, files 0600; and older
// ones that others could read are closed at start, with a line in the log.
TEST_F(ServerTest, TheDatabaseAndEveryStoredFileAreReadableByTheServerAlone)
{
    const mode_t umask = ::umask(0);
    const QString maker = login("P001");
    const KvAnswer stored = submitWithFiles(maker, "REQ-1", "REQ-1.dat", "data", limitsScreen());
    ::umask(umask);
    ASSERT_TRUE(stored.ok()) << stored.errorText();
    const QString folder = "99999999/" + head(stored, "tr_acdt") + "-" + head(stored, "serial_no");
    QStringList paths = {filesRoot(),
                         filesRoot() + "/.pending",
                         filesRoot() + "/99999999",
                         filesRoot() + "/" + folder,
                         filesRoot() + "/" + folder + "/REQ-1.dat",
                         filesRoot() + "/" + folder + "/REQ-1.xml.gz"};
    if (!onPostgres())
        paths << database() << database() + "-wal" << database() + "-shm";
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(modeOf(path), QFileInfo(path).isDir() ? 0700 : 0600);
    }

    ASSERT_TRUE(QFile::setPermissions(filesRoot(), QFileDevice::Permissions(0x7755)));
    if (!onPostgres()) {
        ASSERT_TRUE(QFile::setPermissions(database(), QFileDevice::Permissions(0x6644)));
    }
    const ServerLog log;
    restartServer();
    EXPECT_EQ(modeOf(filesRoot()), 0700);
    if (!onPostgres()) {
        EXPECT_EQ(modeOf(database()), 0600);
    }
    EXPECT_TRUE(log.lines().join('\n').contains(filesRoot() + " could be read by others")) << log.lines().join('\n');
}

TEST_F(ServerTest, FilesOfTransactionsStoredBeforeTheirOwnFoldersAreServedFromWhereTheyAre)
{
    const QString maker = login("P001");
    const QByteArray form = limitsScreen();
    const KvAnswer stored = submitWithFiles(maker, "OLD-1", "OLD-1.dat", "old data", form);
    ASSERT_TRUE(stored.ok());
    // As an older server kept them: straight under the company's folder, no key.
    const QString folder = filesRoot() + "/99999999/" + head(stored, "tr_acdt") + "-" + head(stored, "serial_no");
    ASSERT_TRUE(QFile::rename(folder + "/OLD-1.xml.gz", filesRoot() + "/99999999/OLD-1.xml.gz"));
    ASSERT_TRUE(QFile::rename(folder + "/OLD-1.dat", filesRoot() + "/99999999/OLD-1.dat"));
    execSql("UPDATE transactions SET file_key = '' WHERE req_no = 'OLD-1'");
    age(filesRoot() + "/99999999/OLD-1.xml.gz", 3600);
    age(filesRoot() + "/99999999/OLD-1.dat", 3600);

    restartServer();
    EXPECT_EQ(call("900006", {{"path", "99999999/OLD-1.xml.gz"}}, maker).fileData, form);
    EXPECT_EQ(call("900006", {{"path", "99999999/OLD-1.dat"}}, maker).fileData, "old data");
}

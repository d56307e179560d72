/*
 * Fetches a submitted request's packed screen data from the server into the temporary folder,
 * unpacks it beside the packed copy and removes the packed copy on every path after a successful
 * receive. Returns 0, or -1 with the reason in text.
 */
#include "KvFallScreenData.h"

#include "KvExchange.h"
#include "KvPublic.h"

#include <QFile>

int KvFetchFallScreenData(const QString &corpCode, const QString &reqNo, QString &text)
{
    text.clear();
    const QString name = reqNo + QStringLiteral(".xml");
    const QString remote = corpCode + QLatin1Char('/') + name + QStringLiteral(".gz");
    const QString folder = KvGetTempPath();
    const QString local = folder + name + QStringLiteral(".gz");
    if (KvRecvFile(remote, local, text) < 0)
        return -1;

    // Only the unpacked file is kept; the packed one goes however unpacking ends.
    struct RemoveReceived
    {
        // Refers to local, which is declared before the guard in this scope and so outlives it.
        const QString &Path;
        ~RemoveReceived() { QFile::remove(Path); }
    } removeReceived{local};
    // An exception from unpacking becomes -1 with its message instead of leaving the function.
    try {
        if (!KvDeCompressFile(local, folder)) {
            text = QStringLiteral("解压缩文件出错, 文件名: ") + local;
            return -1;
        }
    } catch (...) {
        text = QStringLiteral("解压缩文件出错, ") + KvExceptionMessage(std::current_exception());
        return -1;
    }
    return 0;
}

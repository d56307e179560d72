#include "KvServer.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct KvAnswerFile::Handle
{
    int fd = -1;
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool KvAnswerFile::open(const QString &path, QString *error)
{
    m_file.reset();
    m_size = 0;
    auto handle = std::make_shared<Handle>();
    handle->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (handle->fd < 0 || ::fstat(handle->fd, &info) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        if (error)
            *error = QStringLiteral("not a file");
        return false;
    }
    m_size = info.st_size;
    m_file = std::move(handle);
    return true;
}

qint64 KvAnswerFile::read(qint64 offset, char *to, qint64 max) const
{
    if (!m_file || offset < 0)
        return -1;
    if (offset >= m_size || max <= 0)
        return 0;
    for (;;) {
        const ssize_t got = ::pread(m_file->fd, to, size_t(qMin(max, m_size - offset)), offset);
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

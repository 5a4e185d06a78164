// SPDX-License-Identifier: MIT
#include "input.h"

#include <QtCore/qfile.h>

#ifdef Q_OS_WIN
#    include <QtCore/qfileinfo.h>
#else
#    include <cerrno>
#    include <cstring>

#    include <fcntl.h>
#    include <sys/stat.h>
#    include <unistd.h>
#endif

namespace {

// readAll goes on reading until the end of the file, also from a pipe that
// delivers its text in pieces.
bool readToEnd(QFile &file, QByteArray &bytes, QString &error)
{
    bytes = file.readAll();
    if (file.error() == QFileDevice::NoError)
        return true;
    error = file.errorString();
    bytes.clear();
    return false;
}

} // namespace

bool Input::openStandardInput()
{
    m_name = QByteArrayLiteral("<stdin>");
    // Descriptor 0 rather than the stdin FILE: no C buffering, and on Windows
    // the binary mode set at start-up applies. Adopting an open descriptor
    // for reading cannot fail.
    QFile file;
    const bool opened = file.open(0, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    Q_ASSERT(opened);
    Q_UNUSED(opened);
    return readToEnd(file, m_bytes, m_error);
}

#ifdef Q_OS_WIN
bool Input::openFile(const QString &name)
{
    m_name = name.toUtf8();
    // Opening a directory succeeds on some systems and fails only at the
    // first read, with a less helpful message.
    if (QFileInfo(name).isDir()) {
        m_error = QStringLiteral("is a directory");
        return false;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    return readToEnd(file, m_bytes, m_error);
}
#else
bool Input::openFile(const QByteArray &name)
{
    m_name = name;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): the tool runs a single thread.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        m_error = QStringLiteral("is a directory");
        return false;
    }
    // Adopting an open descriptor for reading cannot fail.
    QFile file;
    const bool opened = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    Q_ASSERT(opened);
    Q_UNUSED(opened);
    return readToEnd(file, m_bytes, m_error);
}
#endif

// SPDX-License-Identifier: MIT
#include "streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#    include <fcntl.h>
#    include <io.h>
#else
#    include <fcntl.h>
#    include <unistd.h>
#endif

ClosedStreams prepareStandardStreams()
{
    ClosedStreams closed;
#ifdef Q_OS_WIN
    // Text mode would turn every \n written into \r\n and stop reading at a
    // Ctrl-Z; JSON text passes through as it is.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    bool *const flags[] = {&closed.input, &closed.output, &closed.error};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        *flags[fd] = true;
        // The lower descriptors are open by now, so this one gets number fd.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
            break;
    }
#endif
    return closed;
}

void printError(const QString &line)
{
    printError(line.toUtf8());
}

void printError(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    // A failed write to stderr has nowhere left to be reported.
    (void)std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    (void)std::fflush(stderr);
}

bool writeOutput(const QByteArray &bytes)
{
    const size_t size = size_t(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the tool runs a single thread.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    printError(QStringLiteral("tolvane: cannot write the output: %1").arg(reason));
    return false;
}

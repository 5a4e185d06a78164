// SPDX-License-Identifier: MIT
#include "streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#    include <fcntl.h>
#    include <io.h>
#    include <qt_windows.h>
#else
#    include <fcntl.h>
#endif

ClosedStreams prepareStandardStreams()
{
    ClosedStreams closed;
    bool *const flags[] = {&closed.input, &closed.output, &closed.error};
#ifdef Q_OS_WIN
    // A process started without one of the streams has no handle for it;
    // the C runtime then fails every write there without a word. A process
    // started from a shell with a stream closed (2>&- under wine) has a
    // handle that names nothing open, which only a write tells: one of no
    // bytes, which a pipe or a console takes without a trace.
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
        const HANDLE handle = GetStdHandle(streams[i]);
        *flags[i] = handle == nullptr || handle == INVALID_HANDLE_VALUE;
        DWORD written = 0;
        if (!*flags[i] && i > 0 && !WriteFile(handle, "", 0, &written, nullptr))
            *flags[i] = GetLastError() == ERROR_INVALID_HANDLE;
    }
    // Text mode would turn every \n written into \r\n and stop reading at a
    // Ctrl-Z; JSON text passes through as it is.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    for (int fd = 0; fd < 3; ++fd)
        *flags[fd] = fcntl(fd, F_GETFD) == -1 && errno == EBADF;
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
    const int error = errno;
#ifdef Q_OS_WIN
    // The reader went away, as when piped into head: the end of a filter's
    // run, not a fault to report. Elsewhere SIGPIPE ends the process first.
    // Which of the three says so depends on the pipe and on who made it
    // (wine gives a shell's pipe ERROR_PIPE_NOT_CONNECTED).
    const DWORD reason = GetLastError();
    if (reason == ERROR_NO_DATA || reason == ERROR_BROKEN_PIPE
        || reason == ERROR_PIPE_NOT_CONNECTED)
        return false;
    // A handle closed since the start, as one that was never open.
    if (reason == ERROR_INVALID_HANDLE) {
        printError(QStringLiteral("tolvane: standard output is closed"));
        return false;
    }
#endif
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the tool runs a single thread.
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    printError(QStringLiteral("tolvane: cannot write the output: %1").arg(why));
    return false;
}

// SPDX-License-Identifier: MIT
// One run of the tolvane tool as a separate process.
#ifndef TOLVANE_TESTS_TOOLPROCESS_H
#define TOLVANE_TESTS_TOOLPROCESS_H

#include <QtCore/qbytearray.h>
#include <QtCore/qprocess.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <functional>

namespace ToolProcess {

enum Status { Success = 0, Refused = 1, UsageOrFileError = 2 };

struct Result
{
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// Why no process can be started here, or nothing when one can. Under an
// emulator the clone that QProcess asks for may be refused (qemu 7.2, in
// Debian 12, knows no CLONE_PIDFD), and then nothing that these tests do can
// run.
inline QString whyNoProcessStarts()
{
#ifdef TOLVANE_TOOL_EMULATED
    QProcess probe;
    probe.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(":")});
    if (!probe.waitForStarted())
        return QStringLiteral("the emulator that runs this test cannot start a process: %1")
                .arg(probe.errorString());
    probe.waitForFinished();
#endif
    return QString();
}

inline Result run(const QStringList &arguments, const QByteArray &input,
                  const std::function<void(QProcess &)> &setUp = {})
{
    QProcess process;
    process.setProgram(QStringLiteral(TOLVANE_TOOL));
    process.setArguments(arguments);
    if (setUp)
        setUp(process);
    // Under wine on a loaded machine a new process now and then dies before
    // its first instruction ("Internal error"); what is tested starts once
    // the tool runs, so a start is tried a few times.
    for (int attempt = 1;; ++attempt) {
        process.start();
        if (process.waitForStarted())
            break;
        qWarning("tolvane did not start (attempt %d): %s", attempt,
                 qPrintable(process.errorString()));
        if (attempt == 3)
            return {};
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        // Say why, so that a failure under an emulator can be told from the tool's own.
        qWarning("tolvane did not finish normally: %s (exit code %d)",
                 qPrintable(process.errorString()), process.exitCode());
        return {};
    }
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

} // namespace ToolProcess

#endif // TOLVANE_TESTS_TOOLPROCESS_H

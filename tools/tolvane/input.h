// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TOOL_INPUT_H
#define TOLVANE_TOOL_INPUT_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <utility>

// The whole input of one run, read into memory. Not mapped: a file that
// shrinks while it is read would end the tool with SIGBUS, and the text is
// copied into a QString anyway.
class Input
{
public:
    bool openStandardInput();
#ifdef Q_OS_WIN
    // Windows hands Qt the command line in UTF-16, which names every file.
    bool openFile(const QString &name);
#else
    // The exact bytes of the command line, which POSIX opens as they are,
    // whatever the locale makes of them.
    bool openFile(const QByteArray &name);
#endif

    const QByteArray &bytes() const
    {
        return m_bytes;
    }
    // The bytes handed over while another copy of the text is all that is
    // needed, and handed back, as they were, when they are needed again.
    QByteArray takeBytes()
    {
        return std::exchange(m_bytes, QByteArray());
    }
    void restoreBytes(QByteArray bytes)
    {
        m_bytes = std::move(bytes);
    }
    // The name used in messages: the path as given, byte for byte, so that
    // a name the locale cannot decode still points at the file; or <stdin>.
    const QByteArray &name() const
    {
        return m_name;
    }
    const QString &errorString() const
    {
        return m_error;
    }

private:
    QByteArray m_bytes;
    QByteArray m_name;
    QString m_error;
};

#endif // TOLVANE_TOOL_INPUT_H

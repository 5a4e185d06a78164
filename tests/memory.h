// SPDX-License-Identifier: MIT
// For the tests of texts past 2 GiB: whether the memory they need is free, so
// that they skip rather than fail, or make the machine swap, where it is not.
#ifndef TOLVANE_TESTS_MEMORY_H
#define TOLVANE_TESTS_MEMORY_H

#include <QtCore/qfile.h>
#include <QtCore/qstring.h>
#include <QtTest/qtest.h>

namespace TestMemory {

constexpr qint64 gib = qint64(1) << 30;

// A "Name:  N kB" field of a /proc file, in KiB, or -1.
inline qint64 procKiB(const QString &file, const QByteArray &field)
{
    QFile proc(file);
    if (!proc.open(QIODevice::ReadOnly))
        return -1;
    // The file reports size 0: read it whole rather than test for its end.
    for (const QByteArray &line : proc.readAll().split('\n')) {
        if (line.startsWith(field) && line.mid(field.size()).startsWith(':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline qint64 availableMemory()
{
    const qint64 kib = procKiB(QStringLiteral("/proc/meminfo"), "MemAvailable");
    return kib < 0 ? -1 : kib * 1024;
}

// Why the test cannot run here, or nothing when it can.
inline QString lackOfMemory(qint64 needed)
{
    const qint64 available = availableMemory();
    if (available < 0)
        return QStringLiteral("needs /proc/meminfo to tell whether %1 GiB of memory are free")
                .arg(needed / gib);
    if (available < needed)
        return QStringLiteral("needs %1 GiB of available memory, %2 GiB are")
                .arg(needed / gib)
                .arg(double(available) / gib, 0, 'f', 1);
    return QString();
}

} // namespace TestMemory

#define REQUIRE_MEMORY(needed)                                                                     \
    if (const QString why = TestMemory::lackOfMemory(needed); !why.isEmpty())                      \
    QSKIP(qPrintable(why))

#endif // TOLVANE_TESTS_MEMORY_H

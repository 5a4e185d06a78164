// SPDX-License-Identifier: MIT
// For tests that need gigabytes: they skip where the memory is not available
// rather than fail or push the machine into swap.
#ifndef TOLVANE_AVAILABLEMEMORY_H
#define TOLVANE_AVAILABLEMEMORY_H

#include <QtCore/qfile.h>
#include <QtCore/qstring.h>
#include <QtTest/qtest.h>

namespace TestMemory {

inline constexpr qint64 gib = qint64(1) << 30;

inline qint64 availableMemory()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return -1;
    // The file reports size 0: read it whole rather than test for its end.
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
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

#endif // TOLVANE_AVAILABLEMEMORY_H

// SPDX-License-Identifier: MIT
#ifndef TOLVANE_PARSERLENGTH_H
#define TOLVANE_PARSERLENGTH_H

#include <QtCore/qglobal.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qversionnumber.h>

#include <limits>

namespace TolvanePrivate {

// The first Qt release whose parser reads a text of any length.
inline QVersionNumber parserReadsAnyLengthSince()
{
    return QVersionNumber(6, 11);
}

// Qt's parser up to 6.8 at least measures the UTF-8 text in an int. A text
// past 2^31 - 1 bytes is refused, and one past 4 GiB is read as its first
// length mod 2^32 bytes: {"a":1} followed by 2^32 bytes of anything reads as
// {"a":1}. Qt 6.11 measures it in qsizetype. The releases in between count
// as limited: refusing a text they could read is the safe mistake.
inline bool parserReadsWhole(qsizetype bytes)
{
    if (bytes <= std::numeric_limits<int>::max())
        return true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 11, 0)
    return true;
#else
    // The library may run against a later Qt than the one it was built with;
    // only texts past 2 GiB ask which one.
    return QLibraryInfo::version() >= parserReadsAnyLengthSince();
#endif
}

} // namespace TolvanePrivate

#endif // TOLVANE_PARSERLENGTH_H

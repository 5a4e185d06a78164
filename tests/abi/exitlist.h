// SPDX-License-Identifier: MIT
//
// Watches the exit list of one shared library: what it registers while it
// loads (each static object's destructor, right after the object is built)
// and what of that runs while it unloads. exitlist_cxa.cpp does it where the
// C++ runtime registers through __cxa_atexit.
#ifndef TOLVANE_TESTS_EXITLIST_H
#define TOLVANE_TESTS_EXITLIST_H

#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

struct ExitEvent
{
    enum Kind { Registered, Ran };
    Kind kind;
    const void *object;
    // For a registration: the text of the object, read as a QString, and
    // whether it holds the only reference to character data outside the
    // library's image.
    QString text;
    bool ownsText = false;
};

namespace ExitList {
// Records the events of the library loaded from file, from now on.
void watch(const QString &file);
QList<ExitEvent> takeEvents();
} // namespace ExitList

#endif // TOLVANE_TESTS_EXITLIST_H

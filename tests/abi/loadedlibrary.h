// SPDX-License-Identifier: MIT
//
// Loads a shared library by file name at run time, as a plugin host does,
// through the platform's own loader; loadedlibrary_*.cpp holds one per
// platform.
#ifndef TOLVANE_TESTS_LOADEDLIBRARY_H
#define TOLVANE_TESTS_LOADEDLIBRARY_H

#include <QtCore/qstring.h>

class LoadedLibrary
{
public:
    explicit LoadedLibrary(const QString &file);
    ~LoadedLibrary() { close(); }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    bool isOpen() const { return handle != nullptr; }
    QString error() const { return message; }
    // Whether the loader accepted the unload.
    bool close();
    void *resolve(const char *symbol) const;

    // Whether the file is still in the process, under any name.
    static bool isLoaded(const QString &file);
    static int threadCount();

private:
    void *handle = nullptr;
    QString message;
};

#endif // TOLVANE_TESTS_LOADEDLIBRARY_H

// SPDX-License-Identifier: MIT
#include "loadedlibrary.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>

#include <dlfcn.h>

LoadedLibrary::LoadedLibrary(const QString &file)
    : handle(dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL))
{
    if (!handle)
        message = QString::fromLocal8Bit(dlerror());
}

bool LoadedLibrary::close()
{
    const bool closed = !handle || dlclose(handle) == 0;
    handle = nullptr;
    return closed;
}

void *LoadedLibrary::resolve(const char *symbol) const
{
    return dlsym(handle, symbol);
}

// RTLD_NOLOAD asks the loader by name; the process's mappings show whether
// the file itself is still mapped under any other.
bool LoadedLibrary::isLoaded(const QString &file)
{
    if (void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(handle); // RTLD_NOLOAD took a reference of its own
        return true;
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QFile::encodeName(QFileInfo(file).canonicalFilePath()));
}

int LoadedLibrary::threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .size());
}

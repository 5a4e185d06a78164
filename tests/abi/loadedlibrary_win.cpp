// SPDX-License-Identifier: MIT
#include "loadedlibrary.h"

#include <QtCore/qdir.h>

#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>

namespace {

QString lastError()
{
    wchar_t *text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the message and store its address
    // in text, hence the cast of a pointer to the pointer; LocalFree below releases it.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                           | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // System messages end in a line break, which trimmed() removes.
    const QString result = QString::fromWCharArray(text).trimmed();
    LocalFree(text);
    return result;
}

std::wstring nativePath(const QString &file)
{
    return QDir::toNativeSeparators(file).toStdWString();
}

} // namespace

LoadedLibrary::LoadedLibrary(const QString &file)
    : handle(LoadLibraryW(nativePath(file).c_str()))
{
    if (!handle)
        message = lastError();
}

// Closing twice is harmless: the handle is dropped even when FreeLibrary fails, so the
// destructor's call finds null and counts as success.
bool LoadedLibrary::close()
{
    const bool closed = !handle || FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
    return closed;
}

void *LoadedLibrary::resolve(const char *symbol) const
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), symbol));
}

// GetModuleHandle takes no reference: it finds a module that is still mapped.
bool LoadedLibrary::isLoaded(const QString &file)
{
    return GetModuleHandleW(nativePath(file).c_str()) != nullptr;
}

// Returns -1 when no snapshot can be taken, which a caller must tell from a count.
int LoadedLibrary::threadCount()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // The snapshot holds the threads of the whole system, whatever process id it is given.
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// SPDX-License-Identifier: MIT
//
// The program's own __cxa_atexit comes before the C library's for every
// library loaded into it. Registrations of the watched library are recorded
// and wrapped, so that __cxa_finalize at its unload runs the wrapper, which
// records and calls through; everything else goes straight on.
#include "exitlist.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qfile.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <utility>

namespace {

using Function = void (*)(void *);
using AtExit = int (*)(Function, void *, void *);

struct Wrapped
{
    Function function;
    void *object;
};

QByteArray watchedFile;
QList<ExitEvent> recorded;

bool isWatched(void *dso, Dl_info *library)
{
    return !watchedFile.isEmpty() && dladdr(dso, library) && library->dli_fname
            && std::strcmp(library->dli_fname, watchedFile.constData()) == 0;
}

void runWrapped(void *argument)
{
    const std::unique_ptr<Wrapped> wrapped(static_cast<Wrapped *>(argument));
    recorded.append({ExitEvent::Ran, wrapped->object, {}, false});
    wrapped->function(wrapped->object);
}

} // namespace

extern "C" int __cxa_atexit(Function function, void *object, void *dso)
{
    static const auto next = reinterpret_cast<AtExit>(dlsym(RTLD_NEXT, "__cxa_atexit"));
    Dl_info library = {};
    if (!isWatched(dso, &library))
        return next(function, object, dso);

    const auto *string = static_cast<const QString *>(object);
    Dl_info owner = {};
    const bool ownsText = string->isDetached()
            && (dladdr(string->constData(), &owner) == 0 || owner.dli_fbase != library.dli_fbase);
    recorded.append({ExitEvent::Registered, object, *string, ownsText});
    return next(runWrapped, new Wrapped {function, object}, dso);
}

void ExitList::watch(const QString &file)
{
    watchedFile = QFile::encodeName(file);
    recorded.clear();
}

QList<ExitEvent> ExitList::takeEvents()
{
    return std::exchange(recorded, {});
}

// SPDX-License-Identifier: MIT
#include "faultinjection.h"

#include "allochook.h"

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qglobal.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <iterator>
#include <new>

namespace FaultInjection {

const char *nameOf(Ending ending)
{
    switch (ending) {
    case Ending::Completed:
        return "completed";
    case Ending::Refused:
        return "refused";
    case Ending::BadAlloc:
        return "bad_alloc";
    case Ending::LeakInQt:
        return "bad_alloc, leak in Qt";
    case Ending::EndedInQt:
        return "process ended in Qt";
    case Ending::Untraced:
        return "untraced";
    case Ending::OutputTouched:
        return "OUTPUT TOUCHED";
    case Ending::WrongResult:
        return "WRONG RESULT";
    case Ending::LibraryLeak:
        return "LEAK";
    case Ending::OtherException:
        return "OTHER EXCEPTION";
    case Ending::Crashed:
        return "CRASHED";
    }
    return "?";
}

namespace {

int reportFd = -1;
// The program's own object as dladdr names it: the allocator replacement and
// the signal handler live there.
const char *ownObject = nullptr;

// Longer than any call takes; a child still running then hangs (a deadlock
// in the allocator, say), and must not hang the suite with it.
constexpr int childMilliseconds = 60 * 1000;

// What the child sends. After a fatal signal it holds only raw addresses,
// which the parent, a copy of the same address space, names.
struct Message
{
    Ending ending;
    int signal; // 0 unless the child ended on one
    std::size_t failedSize;
    int frameCount;
    void *frames[AllocHook::maximumFrames * 2];
    char detail[sizeof Report::detail];
};

[[noreturn]] void sendMessage(const Message &message)
{
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &message, sizeof message);
    ::_exit(0);
}

[[noreturn]] void sendReport(Ending ending, const char *detail)
{
    Message message {};
    message.ending = ending;
    std::strncpy(message.detail, detail, sizeof message.detail - 1);
    sendMessage(message);
}

bool isRuntimeObject(const char *file)
{
    return !file || std::strstr(file, "libc.so") || std::strstr(file, "libstdc++")
            || std::strstr(file, "libgcc_s") || std::strstr(file, "ld-linux")
            || std::strstr(file, "libm.so")
            // The kernel's signal return, where the C library does not
            // provide it (arm64).
            || std::strstr(file, "linux-vdso");
}

struct Frame
{
    const char *object = nullptr;
    const char *symbol = nullptr; // null unless the address lies inside an exported function
};

// This program's own frames on top of a stack it recorded: the allocator
// replacement, the signal handler. Its internal functions have no symbol.
bool isHookFrame(const Frame &frame)
{
    static const char *const allocators[]
            = {"malloc",        "calloc",         "realloc", "reallocarray", "memalign",
               "aligned_alloc", "posix_memalign", "valloc",  "pvalloc"};
    if (!frame.object || !ownObject || std::strcmp(frame.object, ownObject) != 0)
        return false;
    if (!frame.symbol)
        return true;
    for (const char *name : allocators) {
        if (std::strcmp(frame.symbol, name) == 0)
            return true;
    }
    return false;
}

Frame frameAt(void *address)
{
    Dl_info info {};
    ElfW(Sym) *symbol = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void **>(&symbol), RTLD_DL_SYMENT))
        return {};
    Frame frame {info.dli_fname, nullptr};
    // dladdr gives the nearest exported symbol below the address, which for
    // Qt's internal functions is some unrelated one.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    if (symbol && start && at >= start && at <= start + symbol->st_size)
        frame.symbol = info.dli_sname;
    return frame;
}

void appendText(char *out, std::size_t room, const char *text)
{
    const std::size_t used = std::strlen(out);
    std::snprintf(out + used, room - used, "%s", text);
}

void appendName(char *out, std::size_t room, const char *symbol)
{
    int status = -1;
    char *readable = symbol ? abi::__cxa_demangle(symbol, nullptr, nullptr, &status) : nullptr;
    const std::size_t used = std::strlen(out);
    std::snprintf(out + used, room - used, "%s", status == 0 ? readable : symbol ? symbol : "?");
    std::free(readable);
}

// The stack, innermost first, without the C and C++ runtime's frames on top.
struct Stack
{
    Frame frames[AllocHook::maximumFrames * 2];
    int count = 0;
    int top = 0; // the first frame that is not the runtime's

    Stack(void *const *addresses, int n)
    {
        for (int i = 0; i < n && count < int(std::size(frames)); ++i)
            frames[count++] = frameAt(addresses[i]);
        while (top < count && (isRuntimeObject(frames[top].object) || isHookFrame(frames[top])))
            ++top;
    }

    bool has(const char *symbol) const
    {
        for (int i = 0; i < count; ++i) {
            if (frames[i].symbol && std::strcmp(frames[i].symbol, symbol) == 0)
                return true;
        }
        return false;
    }

    // Nothing but the runtime and the hook: the walk stopped before it left
    // them, so there is nothing to name.
    bool untraced() const { return top == count; }

    bool topIsQt() const { return top < count && std::strstr(frames[top].object, "libQt6Core"); }

    // The function of Qt that the library called: the outermost frame of Qt
    // before the library's own.
    const char *qtEntry() const
    {
        const char *entry = nullptr;
        for (int i = top; i < count; ++i) {
            if (std::strstr(frames[i].object, "libTolvane"))
                break;
            if (frames[i].symbol && std::strstr(frames[i].object, "libQt6Core"))
                entry = frames[i].symbol;
        }
        return entry;
    }
};

// Only what is safe in a signal handler: naming the frames would take
// dladdr, snprintf and the demangler. backtrace() itself set up earlier, in
// prepare().
void onFatalSignal(int signal)
{
    Message message {};
    message.signal = signal;
    message.failedSize = AllocHook::failedSize();
    message.frameCount = backtrace(message.frames, int(std::size(message.frames)));
    sendMessage(message);
}

Report reportSignal(const Message &message)
{
    const Stack stack(message.frames, message.frameCount);
    const char *cause = message.signal == SIGSEGV || message.signal == SIGBUS
            ? "a null pointer was used"
            : stack.has("_Z10qTerminatev") ? "Qt caught the std::bad_alloc and called qTerminate()"
            : stack.has("__gxx_personality_v0")
            ? "std::terminate: the std::bad_alloc met a function declared noexcept"
            : stack.has("qt_check_pointer") || stack.has("_Z16qt_check_pointerPKci")
            ? "Q_CHECK_PTR ended the process"
            : "the process aborted";
    Report report {};
    report.ending = stack.topIsQt() ? Ending::EndedInQt
            : stack.untraced()      ? Ending::Untraced
                                    : Ending::Crashed;
    std::snprintf(report.detail, sizeof report.detail,
                  "%s after a failed allocation of %zu bytes: %s, in ", strsignal(message.signal),
                  message.failedSize, cause);
    appendName(report.detail, sizeof report.detail, stack.qtEntry());
    return report;
}

enum class Received { Whole, Ended, TimedOut };

Received receive(int fd, Message &message)
{
    auto *at = reinterpret_cast<char *>(&message);
    std::size_t left = sizeof message;
    const QDeadlineTimer deadline(childMilliseconds);
    while (left > 0) {
        pollfd ready {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            return Received::TimedOut;
        const ssize_t got = polled < 0 ? -1 : ::read(fd, at, left);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Received::Ended;
        at += got;
        left -= std::size_t(got);
    }
    return Received::Whole;
}

[[noreturn]] void runChild(const Subject &subject, long failAt,
                           const std::vector<KnownLeak> &knownLeaks)
{
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE})
        ::signal(signal, onFatalSignal);

    bool result = false;
    bool badAlloc = false;
    AllocHook::openWindow(failAt);
    try {
        result = subject.call();
    } catch (const std::bad_alloc &) {
        badAlloc = true;
    } catch (...) {
        AllocHook::closeWindow();
        sendReport(Ending::OtherException, "not std::bad_alloc");
    }
    AllocHook::closeWindow();

    if (const std::optional<Fault> fault = subject.check(result, badAlloc))
        sendReport(fault->ending, fault->detail);

    subject.release();
    if (AllocHook::liveBlockCount() > 0) {
        char detail[1024];
        std::snprintf(detail, sizeof detail,
                      "%d blocks, %ld bytes; the first: ", AllocHook::liveBlockCount(),
                      AllocHook::liveBytes());
        bool allKnown = true;
        bool someUntraced = false;
        for (int i = 0; i < AllocHook::liveBlockCount(); ++i) {
            const AllocHook::Block block = AllocHook::liveBlock(i);
            const Stack stack(block.stack, block.frames);
            const KnownLeak *known = nullptr;
            for (const KnownLeak &leak : knownLeaks) {
                if (stack.has(leak.symbol))
                    known = &leak;
            }
            // A block whose stack says nothing is neither known nor the library's.
            if (!known && stack.untraced()) {
                someUntraced = true;
                if (i == 0)
                    appendText(detail, sizeof detail, "its stack stops in the allocator");
                continue;
            }
            allKnown = allKnown && known;
            if (i == 0) {
                if (known) {
                    appendText(detail, sizeof detail, known->what);
                } else {
                    // Name the first frames outside the runtime, to show who allocated it.
                    for (int f = stack.top; f < stack.count && f < stack.top + 6; ++f) {
                        appendName(detail, sizeof detail, stack.frames[f].symbol);
                        appendText(detail, sizeof detail, " < ");
                    }
                }
            }
        }
        sendReport(!allKnown              ? Ending::LibraryLeak
                           : someUntraced ? Ending::Untraced
                           : badAlloc     ? Ending::LeakInQt
                                          : Ending::LibraryLeak,
                   detail);
    }
    sendReport(badAlloc ? Ending::BadAlloc : result ? Ending::Completed : Ending::Refused, "");
}

} // namespace

void prepare()
{
    AllocHook::prepare();
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&prepare), &info))
        ownObject = info.dli_fname;
    // The first exception thrown sets up the unwinder's caches; do it here,
    // not in a counted window.
    try {
        throw std::bad_alloc();
    } catch (const std::bad_alloc &) { }
}

Report runFailingAt(const Subject &subject, long failAt, const std::vector<KnownLeak> &knownLeaks)
{
    int fds[2];
    if (::pipe(fds) != 0)
        qFatal("pipe failed");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        qFatal("fork failed");
    if (child == 0) {
        ::close(fds[0]);
        reportFd = fds[1];
        runChild(subject, failAt, knownLeaks);
    }
    ::close(fds[1]);
    Message message {};
    const Received received = receive(fds[0], message);
    ::close(fds[0]);
    if (received == Received::TimedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    Report report {};
    switch (received) {
    case Received::TimedOut:
        report.ending = Ending::Crashed;
        std::snprintf(report.detail, sizeof report.detail,
                      "no report within %d s: stopped, perhaps deadlocked",
                      childMilliseconds / 1000);
        break;
    case Received::Ended:
        report.ending = Ending::Crashed;
        std::snprintf(report.detail, sizeof report.detail, "ended without a report (status %d)",
                      status);
        break;
    case Received::Whole:
        if (message.signal != 0)
            return reportSignal(message);
        report.ending = message.ending;
        std::memcpy(report.detail, message.detail, sizeof report.detail);
        break;
    }
    return report;
}

} // namespace FaultInjection

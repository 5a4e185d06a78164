// SPDX-License-Identifier: MIT
// Runs one call with its k-th allocation failing (through allochook), in a
// forked child, so that a failure that ends the process is seen and named
// rather than taking the test down. The child reports how the call ended over
// a pipe; a block still alive afterwards is traced to who allocated it, and a
// signal to where in Qt the process ended, from the recorded stacks. A child
// that sends nothing for a minute is stopped and reported.
//
// Needs glibc (backtrace, dladdr1) and fork; the program links with its
// symbols exported, so that its own frames can be told apart.
#ifndef TOLVANE_FAULTINJECTION_H
#define TOLVANE_FAULTINJECTION_H

#include <functional>
#include <optional>
#include <vector>

namespace FaultInjection {

// How one call ended when one of its allocations failed.
enum class Ending {
    Completed, // returned true with the right result
    Refused, // returned false, output untouched
    BadAlloc, // std::bad_alloc reached the caller, output untouched
    LeakInQt, // ... and blocks stayed behind, each allocated inside a known Qt leak
    EndedInQt, // the process ended inside Qt (an abort, or a null pointer used)
    // A block stayed behind or the process ended, and the stack stops before
    // any frame that could say whose it is: 32-bit ARM's unwinder stops at a
    // function that cannot throw (abort, Qt's noexcept allocators) unless it
    // was built with unwind tables, as parts of Debian's libraries are not.
    Untraced,
    OutputTouched, // any of the following is a fault
    WrongResult,
    LibraryLeak,
    OtherException,
    Crashed,
};
constexpr int endingCount = int(Ending::Crashed) + 1;

const char *nameOf(Ending ending);

struct Report
{
    Ending ending;
    char detail[1024];
};

struct Fault
{
    Ending ending;
    const char *detail;
};

// A place in Qt that loses memory when an allocation inside it throws, as it
// shows on the stack of the block that stays behind.
struct KnownLeak
{
    const char *symbol; // mangled
    const char *what;
};

struct Subject
{
    // The call, made with one allocation failing.
    std::function<bool()> call;
    // Afterwards, a fault in what the call returned or wrote, if any.
    std::function<std::optional<Fault>(bool result, bool badAlloc)> check;
    // Drops the outputs: whatever the call allocated and is alive after this
    // leaked.
    std::function<void()> release;
};

// Lets the lazy set-up of the unwinder and of backtrace() happen before any
// allocation is counted.
void prepare();

Report runFailingAt(const Subject &subject, long failAt, const std::vector<KnownLeak> &knownLeaks);

} // namespace FaultInjection

#endif // TOLVANE_FAULTINJECTION_H

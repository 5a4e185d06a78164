// SPDX-License-Identifier: MIT
// Checks shared by the fuzz targets. A broken property aborts, so that
// libFuzzer keeps the input as a crash.
#ifndef TOLVANE_FUZZ_COMMON_H
#define TOLVANE_FUZZ_COMMON_H

#include "../tests/testvalues.h"

#include <QtCore/qhash.h>
#include <QtCore/qmap.h>
#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>

#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken at %s:%d: %s\n", __FILE__, __LINE__, what);      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace FuzzCommon {

// The keys as the tests spell them, so that a changed key shows here too.
using TestValues::boolKey;
using TestValues::numberKey;
using TestValues::stringKey;

// fuzz_parse reads its first byte as the encoding of the rest: even for
// UTF-8, odd for UTF-16 in host order.
enum ParseEncoding : unsigned char { Utf8Text = 0, Utf16Text = 1 };

// Outputs are pre-filled with these; a refusal must leave the very same data
// in place, not merely an equal copy.
using TestValues::isUntouched;
using TestValues::untouchedText;
using TestValues::untouchedValue;

inline bool isNonFiniteDouble(const QVariant &value)
{
    return value.typeId() == QMetaType::Double && !qIsFinite(value.toDouble());
}

// The envelope carries a number as a double, so a lone integer that no double
// holds exactly is refused: it would read back rounded.
inline bool isInexactInteger(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong) {
        const qlonglong integer = value.toLongLong();
        const double converted = double(integer);
        return !(converted < 0x1p63) || qlonglong(converted) != integer;
    }
    if (value.typeId() == QMetaType::ULongLong) {
        const qulonglong integer = value.toULongLong();
        const double converted = double(integer);
        return !(converted < 0x1p64) || qulonglong(converted) != integer;
    }
    return false;
}

// What parse() returns holds a JSON number as qlonglong or double depending on
// its spelling, and Qt writes an integral double without a fraction, so the
// targets compare with Numbers::ByValue. Parsed values are at most 1024 levels
// deep.
using TestValues::Numbers;
using TestValues::sameValue;

// Qt builds, converts and destroys nested values recursively, once per level;
// values far deeper than the parser's limit need far more than the 8 MiB of
// the main thread. One thread with a large stack serves every input: starting
// a thread per input would cost more than most inputs do.
class LargeStack
{
public:
    static void run(const std::function<void()> &work)
    {
        // Never destroyed: the thread waits on it until the process ends.
        static LargeStack &stack = *new LargeStack;
        std::unique_lock<std::mutex> lock(stack.m_mutex);
        stack.m_work = &work;
        stack.m_wake.notify_one();
        stack.m_done.wait(lock, [&] { return stack.m_work == nullptr; });
    }

private:
    LargeStack()
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 512u * 1024 * 1024);
        pthread_t thread;
        const int failed = pthread_create(&thread, &attributes, &LargeStack::serve, this);
        pthread_attr_destroy(&attributes);
        FUZZ_CHECK(failed == 0, "cannot start a thread with a large stack");
        pthread_detach(thread);
    }

    static void *serve(void *self)
    {
        auto &stack = *static_cast<LargeStack *>(self);
        std::unique_lock<std::mutex> lock(stack.m_mutex);
        for (;;) {
            stack.m_wake.wait(lock, [&] { return stack.m_work != nullptr; });
            (*stack.m_work)();
            stack.m_work = nullptr;
            stack.m_done.notify_one();
        }
        return nullptr;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void()> *m_work = nullptr;
};

} // namespace FuzzCommon

#endif // TOLVANE_FUZZ_COMMON_H

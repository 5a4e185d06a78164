// SPDX-License-Identifier: MIT
// Checks shared by the fuzz targets. A broken property aborts, so that
// libFuzzer keeps the input as a crash.
#ifndef TOLVANE_FUZZ_COMMON_H
#define TOLVANE_FUZZ_COMMON_H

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

// Spelled out, not taken from the library, so that a changed key shows.
inline const QString &boolKey()
{
    static const QString key
            = QStringLiteral("B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Bool");
    return key;
}
inline const QString &stringKey()
{
    static const QString key
            = QStringLiteral("FAEBAE54-DBE8-4243-99AC-31559D0567D0_SingleValue_String");
    return key;
}
inline const QString &numberKey()
{
    static const QString key
            = QStringLiteral("359F4C55-4C34-44E7-90A3-BA6F3E046B4A_SingleValue_Number");
    return key;
}

// fuzz_parse reads its first byte as the encoding of the rest: even for
// UTF-8, odd for UTF-16 in host order.
enum ParseEncoding : unsigned char { Utf8Text = 0, Utf16Text = 1 };

// Outputs are pre-filled with these; a refusal must leave the very same data
// in place, not merely an equal copy.
inline const QString &untouchedText()
{
    static const QString text = QString::fromLatin1("untouched output");
    return text;
}

inline QVariant untouchedValue()
{
    return QVariant(untouchedText());
}

inline bool isUntouched(const QString &text)
{
    return text.isSharedWith(untouchedText());
}

inline bool isUntouched(const QVariant &value)
{
    return value.typeId() == QMetaType::QString
            && static_cast<const QString *>(value.constData())->isSharedWith(untouchedText());
}

inline bool isNonFiniteDouble(const QVariant &value)
{
    return value.typeId() == QMetaType::Double && !qIsFinite(value.toDouble());
}

// "Same value" for what parse() returns: JSON numbers come back as qlonglong
// or double depending on their spelling, and Qt writes an integral double
// without a fraction, so numbers compare by value; everything else compares
// by type and content. Parsed values are at most 1024 levels deep.
inline bool sameParsedValue(const QVariant &a, const QVariant &b)
{
    const auto isNumber = [](const QVariant &v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    };
    if (isNumber(a) && isNumber(b)) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return true;
    case QMetaType::Bool:
        return a.toBool() == b.toBool();
    case QMetaType::QString:
        return a.toString() == b.toString();
    case QMetaType::QVariantList: {
        const auto &x = *static_cast<const QVariantList *>(a.constData());
        const auto &y = *static_cast<const QVariantList *>(b.constData());
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameParsedValue(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const auto &x = *static_cast<const QVariantMap *>(a.constData());
        const auto &y = *static_cast<const QVariantMap *>(b.constData());
        if (x.size() != y.size())
            return false;
        for (auto i = x.constBegin(), j = y.constBegin(); i != x.constEnd(); ++i, ++j) {
            if (i.key() != j.key() || !sameParsedValue(i.value(), j.value()))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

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

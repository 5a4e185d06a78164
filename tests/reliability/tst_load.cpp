// SPDX-License-Identifier: MIT
// Many threads convert a mix of values, texts and refusals for a bounded
// time, each checking its own results, in rounds. Between rounds, with every
// thread joined, the heap in use must stay where it was after the first
// round: a conversion that lost even a few bytes would add up to megabytes.
#include "../memory.h"
#include "deepvalues.h"

#include <tolvane.h>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#if defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#        define TOLVANE_SANITIZED 1
#    endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#    define TOLVANE_SANITIZED 1
#endif
#ifdef TOLVANE_SANITIZED
#    include <sanitizer/allocator_interface.h>
#else
#    include <malloc.h>
#endif

namespace {

// Bytes handed out by the allocator and not yet freed.
long long heapInUse()
{
#ifdef TOLVANE_SANITIZED
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(mallinfo2().uordblks);
#endif
}

long long residentKiB()
{
    return TestMemory::procKiB(QStringLiteral("/proc/self/status"), "VmRSS");
}

struct Conversion
{
    bool parse;
    QVariant value; // serialize's input, or parse's expected result
    QString text; // parse's input, or serialize's expected result
    bool accepted;
};

// The mix: lone values, documents, the three mends, deep values and refusals.
std::vector<Conversion> mixture()
{
    std::vector<Conversion> mix;
    const auto bothWays = [&](const QVariant &value) {
        QString text;
        const bool written = Tolvane::serialize(value, text);
        mix.push_back({false, value, text, written});
        QVariant back;
        if (written && Tolvane::parse(text, back))
            mix.push_back({true, back, text, true});
    };
    bothWays(true);
    bothWays(-17);
    bothWays(std::numeric_limits<qulonglong>::max());
    bothWays(2.5e-300);
    bothWays(QStringLiteral("\uFEFFstarts with U+FEFF"));
    bothWays(QByteArray("bytes \xff invalid"));
    bothWays(QVariantMap {{"name", "main"}, {"volume", 0.8}, {"muted", false}});
    bothWays(QVariantHash {{"a", QVariantList {1, 2, 3}}, {"b", QVariantMap {{"c", QVariant()}}}});
    bothWays(QVariantList {QStringLiteral("\uFEFF"), std::numeric_limits<double>::quiet_NaN(),
                           QStringList {"x"}});
    bothWays(QVariantMap {{TestValues::boolKey, true}});
    bothWays(DeepValues::mixed(TolvanePrivate::maximumNesting));
    // Refusals, each returning false with the output untouched.
    mix.push_back({false, std::numeric_limits<double>::infinity(), QString(), false});
    mix.push_back(
            {false,
             TestValues::nested(TolvanePrivate::maximumNesting + 1, TestValues::Nesting::Lists),
             QString(), false});
    mix.push_back({false, QVariant(1.5f), QString(), false});
    mix.push_back({false, QVariant(), QString(), false});
    mix.push_back({true, QVariant(), QStringLiteral("[1,2"), false});
    mix.push_back({true, QVariant(), QStringLiteral("\"lone\""), false});
    mix.push_back(
            {true, QVariant(),
             TestValues::nestedText(TolvanePrivate::maximumNesting + 1, TestValues::Nesting::Lists),
             false});
    mix.push_back({true, QVariant(), QString(), false});
    return mix;
}

} // namespace

class tst_Load : public QObject
{
    Q_OBJECT

private slots:
    void manyThreadsKeepMemoryFlat();
};

void tst_Load::manyThreadsKeepMemoryFlat()
{
    const std::vector<Conversion> mix = mixture();
    for (const Conversion &c : mix) {
        if (!c.parse && c.accepted)
            QVERIFY(!c.text.isEmpty());
    }

    const int threadCount = qMax(8, 2 * QThread::idealThreadCount());
    // The first two rounds warm up: the allocator sets up an arena per thread
    // and keeps some of it. From then on the heap must stay where it is.
    constexpr int warmUpRounds = 2;
    constexpr int rounds = 5;
    constexpr int roundMilliseconds = 500;
    std::atomic<long long> conversions {0};
    std::atomic<int> mismatches {0};
    const QString untouchedText = QString::fromLatin1("untouched");
    const QVariant untouchedValue = QVariant(untouchedText);

    std::vector<long long> inUse;
    long long residentAfterWarmUp = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                QElapsedTimer timer;
                timer.start();
                long long done = 0;
                // Each thread starts elsewhere in the mix, so that different
                // conversions overlap.
                for (std::size_t i = std::size_t(t); timer.elapsed() < roundMilliseconds; ++i) {
                    const Conversion &c = mix[i % mix.size()];
                    bool good;
                    if (c.parse) {
                        QVariant value = untouchedValue;
                        const bool accepted = Tolvane::parse(c.text, value);
                        good = accepted == c.accepted
                                && (accepted ? TestValues::sameValue(value, c.value)
                                             : value.toString().isSharedWith(untouchedText));
                    } else {
                        QString text = untouchedText;
                        const bool accepted = Tolvane::serialize(c.value, text);
                        good = accepted == c.accepted
                                && (accepted ? text == c.text : text.isSharedWith(untouchedText));
                    }
                    if (!good)
                        mismatches.fetch_add(1, std::memory_order_relaxed);
                    ++done;
                }
                conversions.fetch_add(done, std::memory_order_relaxed);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        inUse.push_back(heapInUse());
        if (round == warmUpRounds - 1)
            residentAfterWarmUp = residentKiB();
    }

    QStringList perRound;
    for (const long long bytes : inUse)
        perRound << QString::number(bytes);
    const long long growth = inUse.back() - inUse[warmUpRounds - 1];
    qInfo("%d threads, %lld conversions in %d rounds of %d ms; heap in use after each round: %s "
          "bytes "
          "(growth after warm-up: %lld); resident %lld KiB after warm-up, %lld KiB at the end",
          threadCount, conversions.load(), rounds, roundMilliseconds,
          qPrintable(perRound.join(' ')), growth, residentAfterWarmUp, residentKiB());
    QCOMPARE(mismatches.load(), 0);
    QVERIFY(conversions.load() > 0);
    // A conversion that lost a single small block would add up to far more.
    QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("heap grew by %1 bytes").arg(growth)));
}

QTEST_APPLESS_MAIN(tst_Load)
#include "tst_load.moc"

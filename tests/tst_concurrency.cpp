// SPDX-License-Identifier: MIT
#include "testvalues.h"

#include <tolvane.h>

#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace TestValues;

namespace {
// One conversion with its expected outcomes: value is serialized, text is the exact JSON that must
// result, and back is what parsing that text must give. back is separate because a type can change
// on the way: the int 3 comes back as the double 3.0.
struct Case
{
    QVariant value;
    QString text;
    QVariant back;
};
} // namespace

class tst_Concurrency : public QObject
{
    Q_OBJECT

private slots:
    void threadsConvertIndependently();
};

void tst_Concurrency::threadsConvertIndependently()
{
    const QVariantMap settings {{"name", QStringLiteral("main")},
                                {"list", QVariantList {1.0, true, QStringLiteral("s")}}};
    // The 1.0 is written as 1, which reads as an integer.
    QVariantMap settingsRead = settings;
    // insert() replaces the "list" entry in this copy only, so settings still holds the 1.0 that
    // gets written.
    settingsRead.insert("list", QVariantList {1LL, true, QStringLiteral("s")});
    // Each thread converts its own values, so that a result that leaked from
    // one call into another would show up as a mismatch.
    const auto casesFor = [&](int thread) {
        const QString word = QStringLiteral("thread %1").arg(thread);
        return std::vector<Case> {
                {QVariant(thread % 2 == 0), envelope(boolKey, thread % 2 == 0 ? "true" : "false"),
                 QVariant(thread % 2 == 0)},
                {QVariant(thread), envelope(numberKey, QString::number(thread)),
                 QVariant(double(thread))},
                {QVariant(word), envelope(stringKey, QLatin1Char('"') + word + QLatin1Char('"')),
                 QVariant(word)},
                {QVariant(QVariantMap {{word, settings}}),
                 QStringLiteral("{\"") + word
                         + QStringLiteral("\":{\"list\":[1,true,\"s\"],\"name\":\"main\"}}"),
                 QVariant(QVariantMap {{word, settingsRead}})},
        };
    };

    // At least four threads run even where idealThreadCount() reports fewer.
    const int threadCount = qMax(4, QThread::idealThreadCount());
    constexpr int rounds = 2000;
    std::atomic<int> mismatches {0};
    std::atomic<int> conversions {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined before the function returns.
        threads.emplace_back([&, t] {
            const std::vector<Case> cases = casesFor(t);
            for (int round = 0; round < rounds; ++round) {
                for (const Case &c : cases) {
                    QString text;
                    QVariant back;
                    // The chain stops at the first step that fails, so a case adds at most one
                    // mismatch per round.
                    if (!Tolvane::serialize(c.value, text) || text != c.text
                        || !Tolvane::parse(text, back) || !sameValue(back, c.back))
                        mismatches.fetch_add(1, std::memory_order_relaxed);
                    // Added whatever the outcome, so the total shows that the loops ran to their
                    // end, not that the calls succeeded.
                    conversions.fetch_add(2, std::memory_order_relaxed);
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(mismatches.load(), 0);
    // Four cases per thread and two calls per case: 4 threads give 4 * 2000 * 4 * 2 = 64000.
    // Adding a case to casesFor means changing the 4.
    QCOMPARE(conversions.load(), threadCount * rounds * 4 * 2);
}

QTEST_APPLESS_MAIN(tst_Concurrency)
#include "tst_concurrency.moc"

// SPDX-License-Identifier: MIT
// Qt converts nested values recursively, once per level, in both directions.
// A thread with a 1 MiB stack must convert values as deep as Qt's parser
// reads, both ways, and destroy the results (also recursive).
// bench/stack_usage measures how much of the stack that takes.
#include "deepvalues.h"

#include <tolvane.h>

#include <QtCore/qthread.h>
#include <QtTest/qtest.h>

#include <functional>

namespace {

constexpr uint stackSize = 1024u * 1024;

void onSmallStack(const std::function<void()> &work)
{
    QScopedPointer<QThread> thread(QThread::create(work));
    thread->setStackSize(stackSize);
    thread->start();
    QVERIFY(thread->wait());
}

} // namespace

class tst_Stack : public QObject
{
    Q_OBJECT

private slots:
    void atTheLimit_data();
    void atTheLimit();
};

void tst_Stack::atTheLimit_data()
{
    QTest::addColumn<int>("index");
    const auto cases = DeepValues::atLevels(TolvanePrivate::maximumNesting);
    for (int i = 0; i < int(cases.size()); ++i)
        QTest::newRow(cases[size_t(i)].name.c_str()) << i;
}

void tst_Stack::atTheLimit()
{
    QFETCH(int, index);
    const DeepValues::Named named
            = DeepValues::atLevels(TolvanePrivate::maximumNesting)[size_t(index)];

    if (named.value) {
        const QVariant value = named.value();
        QString text;
        bool written = false;
        onSmallStack([&] { written = Tolvane::serialize(value, text); });
        QVERIFY(written);
        // Read back here, on the main thread's large stack: this row is about writing.
        QVariant back;
        QVERIFY(Tolvane::parse(text, back));
    } else {
        const QString text = named.text();
        bool read = false;
        QString again;
        onSmallStack([&] {
            QVariant value;
            read = Tolvane::parse(text, value);
            // Write it back and destroy it on the same thread, as a caller would.
            read = read && Tolvane::serialize(value, again);
        });
        QVERIFY(read);
        QCOMPARE(again, text);
    }
}

QTEST_APPLESS_MAIN(tst_Stack)
#include "tst_stack.moc"

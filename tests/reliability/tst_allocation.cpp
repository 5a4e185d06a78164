// SPDX-License-Identifier: MIT
// Allocation behaviour, through the malloc replacement in allochook.cpp and
// the forked runs of faultinjection.cpp:
// - a refusal allocates nothing;
// - when the k-th allocation of a call fails, for every k up to the number of
//   allocations the call makes, the call completes normally or lets
//   std::bad_alloc through, with its output untouched and nothing of the
//   library's own leaked.
//
// Qt does not always keep that rule itself; the table of cases names where
// it breaks it, so that a Qt release that changes shows up here.
#include "allochook.h"
#include "deepvalues.h"
#include "faultinjection.h"

#include <tolvane.h>

#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qurl.h>
#include <QtTest/qtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace {

using FaultInjection::Ending;
using FaultInjection::endingCount;
using FaultInjection::nameOf;
using FaultInjection::Report;
using TestValues::Nesting;

using TestValues::isUntouched;
using TestValues::untouchedText;
using TestValues::untouchedValue;

// Places in Qt 6.4 that lose memory when an allocation inside them throws.
const std::vector<FaultInjection::KnownLeak> knownQtLeaks = {
        // The container being filled is held through a raw pointer while the
        // members go in; a std::bad_alloc thrown on the way loses it.
        {"_ZN11QJsonObject14fromVariantMapERK4QMapI7QString8QVariantE",
         "QJsonObject::fromVariantMap loses its container when an insertion throws"},
        {"_ZN11QJsonObject15fromVariantHashERK5QHashI7QString8QVariantE",
         "QJsonObject::fromVariantHash loses its container when an insertion throws"},
        // A string element gets a container of its own (QCborValue(QStringView)),
        // lost when its insertion throws.
        {"_ZN10QJsonArray15fromVariantListERK5QListI8QVariantE",
         "QJsonArray::fromVariantList loses a string's container when an insertion throws"},
};

struct Case
{
    const char *name;
    bool parse;
    QString text; // parse: the input
    QVariant value; // serialize: the input
    // What a call without failures gives: parse's value, serialize's text.
    QVariant expectedValue;
    QString expectedText;
    bool expectedResult = true;
};

bool call(const Case &c, QVariant &value, QString &text)
{
    return c.parse ? Tolvane::parse(c.text, value) : Tolvane::serialize(c.value, text);
}

Report runOnce(const Case &c, long failAt)
{
    QVariant value = untouchedValue;
    QString text = untouchedText;
    const FaultInjection::Subject subject {
            [&] { return call(c, value, text); },
            [&](bool result, bool badAlloc) -> std::optional<FaultInjection::Fault> {
                const bool untouched = c.parse ? isUntouched(value) : isUntouched(text);
                if ((badAlloc || !result) && !untouched)
                    return FaultInjection::Fault {Ending::OutputTouched, ""};
                if (result
                    && (c.parse ? (value.typeId() != c.expectedValue.typeId()
                                   || value != c.expectedValue)
                                : text != c.expectedText))
                    return FaultInjection::Fault {Ending::WrongResult, ""};
                if (!badAlloc && result && !c.expectedResult)
                    return FaultInjection::Fault {Ending::WrongResult,
                                                  "the call succeeded where it should not"};
                return std::nullopt;
            },
            [&] {
                value = untouchedValue;
                text = untouchedText;
            },
    };
    return FaultInjection::runFailingAt(subject, failAt, knownQtLeaks);
}

struct Tally
{
    long count[endingCount] = {};
    QByteArray firstDetail[endingCount];
    QList<long> points[endingCount];
};

} // namespace

Q_DECLARE_METATYPE(Case)

class tst_Allocation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusalsAllocateNothing_data();
    void refusalsAllocateNothing();
    void textsRefusedByQt_data();
    void textsRefusedByQt();
    void failingAllocations_data();
    void failingAllocations();
};

void tst_Allocation::initTestCase()
{
    FaultInjection::prepare();
    // Qt's lazily built tables (meta types, the UTF-8 codec) likewise.
    QString text;
    QVariant value;
    Tolvane::serialize(QVariantMap {{"k", QVariantList {1, "s", true}}}, text);
    Tolvane::parse(text, value);
}

namespace {
using Call = std::function<bool()>;
}
Q_DECLARE_METATYPE(Call)

// The input tests and the library's own checks refuse before anything is
// built, and Qt turns down a lone value of a type that is not wrapped without
// allocating: not a byte is allocated.
void tst_Allocation::refusalsAllocateNothing_data()
{
    QTest::addColumn<Call>("refusal");

    static QString output;
    static QVariant parsed;
    const auto serializing = [](const QVariant &value) -> Call {
        return [value] { return Tolvane::serialize(value, output); };
    };
    const auto parsing = [](const QString &text) -> Call {
        return [text] { return Tolvane::parse(text, parsed); };
    };

    QTest::newRow("parse: null text") << parsing(QString());
    QTest::newRow("parse: empty text") << parsing(QString(QLatin1String("")));
    QTest::newRow("serialize: invalid variant") << serializing(QVariant());
    QTest::newRow("serialize: null pointer") << serializing(QVariant::fromValue(nullptr));
    QTest::newRow("serialize: null variant of a string type")
            << serializing(QVariant(QMetaType::fromType<QString>()));
    QTest::newRow("serialize: null variant of a map type")
            << serializing(QVariant(QMetaType::fromType<QVariantMap>()));
    QTest::newRow("serialize: lone float") << serializing(1.5f);
    QTest::newRow("serialize: lone QChar") << serializing(QChar('x'));
    QTest::newRow("serialize: lone short") << serializing(QVariant::fromValue(short(1)));
    QTest::newRow("serialize: lone QDateTime") << serializing(QDateTime::fromSecsSinceEpoch(0));
    QTest::newRow("serialize: lone QUrl") << serializing(QUrl("https://example.org/"));
    QTest::newRow("serialize: lone QJsonArray")
            << serializing(QVariant::fromValue(QJsonArray {1, 2}));
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("serialize: lone NaN") << serializing(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("serialize: lone +infinity") << serializing(inf);
    QTest::newRow("serialize: lone -infinity") << serializing(-inf);
    QTest::newRow("serialize: 1025 lists") << serializing(TestValues::nested(1025, Nesting::Lists));
    QTest::newRow("serialize: 1025 maps") << serializing(TestValues::nested(1025, Nesting::Maps));
    QTest::newRow("serialize: 3000 lists") << serializing(TestValues::nested(3000, Nesting::Lists));
    QTest::newRow("serialize: 1025 levels with a hash")
            << serializing(QVariantHash {{"k", TestValues::nested(1024, Nesting::Lists)}});
    QTest::newRow("serialize: 1025 levels with a string list")
            << serializing(TestValues::nestedContainers<QVariantList>(1024, QStringList {"s"}));
    QTest::newRow("serialize: 1025 levels of QJsonArray")
            << serializing(DeepValues::arraysInAList<QJsonArray>(1025));
    QTest::newRow("serialize: 1025 levels of QCborArray")
            << serializing(DeepValues::arraysInAList<QCborArray>(1025));
    QTest::newRow("serialize: 1025 levels of QJsonObject") << serializing(
            QVariantList {QVariant::fromValue(TestValues::nestedContainers<QJsonObject>(1024))});
    QTest::newRow("serialize: 1025 levels of QCborMap") << serializing(
            QVariantList {QVariant::fromValue(TestValues::nestedContainers<QCborMap>(1024))});
}

void tst_Allocation::refusalsAllocateNothing()
{
    QFETCH(Call, refusal);

    AllocHook::openWindow();
    const bool result = refusal();
    const AllocHook::Counts counts = AllocHook::closeWindow();
    QVERIFY(!result);
    QCOMPARE(counts.allocations, 0L);
    QCOMPARE(counts.bytes, 0L);
}

// Texts that Qt's parser refuses: the library has converted the text to UTF-8
// for it, and Qt allocates before it gives up. Reported, and checked to leak
// nothing.
void tst_Allocation::textsRefusedByQt_data()
{
    QTest::addColumn<Call>("refusal");

    static QVariant parsed;
    const auto parsing = [](const QString &text) -> Call {
        return [text] { return Tolvane::parse(text, parsed); };
    };

    QTest::newRow("parse: white space") << parsing(QStringLiteral("   "));
    QTest::newRow("parse: lone number") << parsing(QStringLiteral("1"));
    QTest::newRow("parse: not JSON") << parsing(QStringLiteral("[1,"));
    QTest::newRow("parse: 1025 arrays") << parsing(QString(1025, '[') + QString(1025, ']'));
}

void tst_Allocation::textsRefusedByQt()
{
    QFETCH(Call, refusal);

    AllocHook::openWindow();
    const bool result = refusal();
    const AllocHook::Counts counts = AllocHook::closeWindow();
    QVERIFY(!result);
    QCOMPARE(AllocHook::liveBlockCount(), 0);
    qInfo("%ld allocations, %ld bytes", counts.allocations, counts.bytes);
}

void tst_Allocation::failingAllocations_data()
{
    QTest::addColumn<Case>("c");
    // Outcomes that Qt causes and the case may show, beyond the normal ones.
    QTest::addColumn<QList<int>>("qtFaults");

    const auto parseCase = [](const char *name, const QString &text, QList<int> faults) {
        Case c {name, true, text, QVariant(), QVariant(), QString()};
        c.expectedResult = Tolvane::parse(text, c.expectedValue);
        QTest::newRow(name) << c << faults;
    };
    const auto serializeCase = [](const char *name, const QVariant &value, QList<int> faults) {
        Case c {name, false, QString(), value, QVariant(), QString()};
        c.expectedResult = Tolvane::serialize(value, c.expectedText);
        QTest::newRow(name) << c << faults;
    };
    const int leak = int(Ending::LeakInQt);
    const int ends = int(Ending::EndedInQt);

    parseCase("parse: lone bool", TestValues::envelope(TestValues::boolKey, "true"), {});
    parseCase("parse: lone number", TestValues::envelope(TestValues::numberKey, "42.5"), {});
    parseCase("parse: lone string",
              TestValues::envelope(TestValues::stringKey, "\"a string of some length\""), {});
    parseCase("parse: small map", QStringLiteral(R"({"muted":false,"name":"main","volume":0.8})"),
              {});
    parseCase(
            "parse: nested document",
            QStringLiteral(
                    R"({"list":[1,2.5,{"k":[true,null,"s"]}],"map":{"a":{"b":{"c":[]}}},"text":"\u00e9t\u00e9"})"),
            {ends});
    parseCase("parse: U+FEFF after a quotation mark",
              QStringLiteral("[\"\uFEFFx\",{\"\uFEFFk\":1}]"), {});
    // An array whose first element is a container: Qt's parser lets the
    // bad_alloc of that container reach a noexcept function.
    parseCase("parse: array opening with an array", QStringLiteral("[[1],{\"k\":2}]"), {ends});
    parseCase("parse: long array of strings",
              [] {
                  QStringList items;
                  for (int i = 0; i < 40; ++i)
                      items << QStringLiteral("\"item number %1\"").arg(i);
                  return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
              }(),
              {});
    parseCase("parse: text Qt refuses", QStringLiteral("[1,2"), {});

    serializeCase("serialize: lone bool", true, {leak});
    serializeCase("serialize: lone int", 42, {leak});
    serializeCase("serialize: lone string", QStringLiteral("a string of some length"), {leak});
    serializeCase("serialize: lone byte array", QByteArray("bytes"), {leak});
    serializeCase("serialize: small map",
                  QVariantMap {{"muted", false}, {"name", "main"}, {"volume", 0.8}}, {leak});
    serializeCase("serialize: small hash", QVariantHash {{"a", 1}, {"b", "two"}}, {leak});
    serializeCase("serialize: string list", QStringList {"a", "b"}, {});
    serializeCase(
            "serialize: nested document",
            QVariantMap {{"list",
                          QVariantList {1, 2.5,
                                        QVariantMap {{"k", QVariantList {true, QVariant(), "s"}}}}},
                         {"map", QVariantMap {{"a", QVariantMap {{"b", QVariantList {}}}}}},
                         {"text", QStringLiteral("\u00e9t\u00e9")}},
            {leak});
    serializeCase("serialize: U+FEFF first in a string", QVariantList {QStringLiteral("\uFEFFx")},
                  {leak});
}

void tst_Allocation::failingAllocations()
{
    QFETCH(Case, c);
    QFETCH(QList<int>, qtFaults);

    // How many allocations the call makes, with none failing.
    QVariant value = untouchedValue;
    QString text = untouchedText;
    AllocHook::openWindow();
    QCOMPARE(call(c, value, text), c.expectedResult);
    const long allocations = AllocHook::closeWindow().allocations;
    QVERIFY(allocations > 0);

    Tally tally;
    QStringList faults;
    for (long k = 1; k <= allocations; ++k) {
        const Report report = runOnce(c, k);
        const int ending = int(report.ending);
        if (tally.count[ending]++ == 0)
            tally.firstDetail[ending] = report.detail;
        tally.points[ending] << k;
        const bool normal = report.ending == Ending::Completed || report.ending == Ending::Refused
                || report.ending == Ending::BadAlloc;
        if (!normal && !qtFaults.contains(ending) && report.ending != Ending::Untraced)
            faults << QStringLiteral("allocation %1: %2 %3")
                              .arg(k)
                              .arg(nameOf(report.ending))
                              .arg(report.detail);
    }

    QString summary = QStringLiteral("%1 allocation points:").arg(allocations);
    for (int ending = 0; ending < endingCount; ++ending) {
        if (!tally.count[ending])
            continue;
        summary += QStringLiteral(" %1 %2").arg(tally.count[ending]).arg(nameOf(Ending(ending)));
        if (Ending(ending) != Ending::BadAlloc && Ending(ending) != Ending::Completed) {
            QStringList points;
            for (const long k : std::as_const(tally.points[ending]))
                points << QString::number(k);
            summary += QStringLiteral(" at %1").arg(points.join(QLatin1Char(',')));
        }
        if (!tally.firstDetail[ending].isEmpty())
            summary += QStringLiteral(" (%1)").arg(QString::fromLatin1(tally.firstDetail[ending]));
        summary += QLatin1Char(';');
    }
    qInfo("%s", qPrintable(summary));
    const int untraced = tally.count[int(Ending::Untraced)];
    for (const int expected : std::as_const(qtFaults)) {
        if (!tally.count[expected] && !untraced)
            qWarning("Qt no longer shows \"%s\" here: a newer Qt may have mended it; update the "
                     "table",
                     nameOf(Ending(expected)));
    }
    for (const QString &fault : std::as_const(faults))
        qWarning("%s", qPrintable(fault));
    if (!faults.isEmpty())
        QFAIL(qPrintable(faults.first()));
    // The library's own faults are checked above; where a stack does not
    // say whose a block or an abort is, Qt's cannot be told from the
    // library's.
    if (untraced)
        QSKIP(qPrintable(
                QStringLiteral("%1 of the %2 allocation points ended where the stack cannot be "
                               "walked back to who allocated or aborted (this platform's "
                               "unwinder stops at functions that cannot throw): %3")
                        .arg(untraced)
                        .arg(allocations)
                        .arg(QString::fromLatin1(tally.firstDetail[int(Ending::Untraced)]))));
}

QTEST_APPLESS_MAIN(tst_Allocation)
#include "tst_allocation.moc"

// SPDX-License-Identifier: MIT
// The three places where the library refuses or rewrites what Qt alone would
// get wrong: values too deep to read back, lone non-finite numbers, and U+FEFF
// at the start of a string.
#include "testchecks.h"

#include <tolvane.h>

#include <QtCore/qcborarray.h>
#include <QtCore/qcbormap.h>
#include <QtCore/qcborvalue.h>
#include <QtCore/qdatetime.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qthread.h>
#include <QtCore/qurl.h>
#include <QtTest/qtest.h>

#include <functional>
#include <limits>
#include <list>
#include <vector>

using namespace TestValues;

namespace {

QCborValue cborTags(int count, QCborValue value = QCborValue(1))
{
    for (int level = 0; level < count; ++level)
        value = QCborValue(QCborTag(1000), value);
    return value;
}

constexpr QChar bom(0xFEFF);

// Deep values are built and destroyed on a thread with a large stack: Qt's own
// destructors recurse once per level.
void onLargeStack(const std::function<void()> &work)
{
    QScopedPointer<QThread> thread(QThread::create(work));
    thread->setStackSize(256u * 1024 * 1024);
    thread->start();
    thread->wait();
}

} // namespace

class tst_Limits : public QObject
{
    Q_OBJECT

private slots:
    void nesting_data();
    void nesting();
    void typesTheCheckDoesNotFollow_data();
    void typesTheCheckDoesNotFollow();
    void farBeyondTheLimit_data();
    void farBeyondTheLimit();
    void nonFiniteInContainers_data();
    void nonFiniteInContainers();
    void byteOrderMarkWritten_data();
    void byteOrderMarkWritten();
    void byteOrderMarkRoundTrip_data();
    void byteOrderMarkRoundTrip();
    void byteOrderMarkRead_data();
    void byteOrderMarkRead();
};

void tst_Limits::nesting_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("fits");

    for (const int levels : {1024, 1025}) {
        const bool fits = levels == 1024;
        const auto row = [levels](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(
                    QStringLiteral("%1 levels, %2").arg(levels).arg(QLatin1String(what))));
        };
        row("lists") << nested(levels, Nesting::Lists) << fits;
        row("maps") << nested(levels, Nesting::Maps) << fits;
        row("lists and maps") << nested(levels, Nesting::Mixed) << fits;
        row("hash innermost") << nested(levels - 1, Nesting::Lists, QVariantHash {{"k", 1}})
                              << fits;
        row("hash outermost") << QVariant(QVariantHash {{"k", nested(levels - 1, Nesting::Maps)}})
                              << fits;
        row("string list innermost")
                << nested(levels - 1, Nesting::Lists, QStringList {"s"}) << fits;
        row("QJsonArray inside") << nested(
                1, Nesting::Lists, QVariant::fromValue(nestedContainers<QJsonArray>(levels - 1)))
                                 << fits;
        row("QJsonObject inside") << nested(
                1, Nesting::Maps, QVariant::fromValue(nestedContainers<QJsonObject>(levels - 1)))
                                  << fits;
        row("QJsonValue inside") << nested(
                1, Nesting::Lists,
                QVariant::fromValue(QJsonValue(nestedContainers<QJsonArray>(levels - 1))))
                                 << fits;
        // Qt writes a null document as {}: one level, like any object.
        row("null QJsonDocument innermost")
                << nested(levels - 1, Nesting::Lists, QVariant::fromValue(QJsonDocument())) << fits;
        row("QJsonDocument inside") << nested(
                1, Nesting::Lists,
                QVariant::fromValue(QJsonDocument(nestedContainers<QJsonObject>(levels - 1))))
                                    << fits;
        row("QJsonDocument of an array inside") << nested(
                1, Nesting::Lists,
                QVariant::fromValue(QJsonDocument(nestedContainers<QJsonArray>(levels - 1))))
                                                << fits;
        row("QCborArray inside") << nested(
                1, Nesting::Lists, QVariant::fromValue(nestedContainers<QCborArray>(levels - 1)))
                                 << fits;
        row("QCborMap inside") << nested(
                1, Nesting::Lists, QVariant::fromValue(nestedContainers<QCborMap>(levels - 1)))
                               << fits;
        row("QCborValue inside") << nested(
                1, Nesting::Lists,
                QVariant::fromValue(QCborValue(nestedContainers<QCborArray>(levels - 1))))
                                 << fits;
        // Qt writes a tag's content in its place, so the tag adds no level.
        row("QCborValue(QDateTime) innermost") << nested(
                levels, Nesting::Lists,
                QVariant::fromValue(QCborValue(QDateTime::fromSecsSinceEpoch(1709208000))))
                                               << fits;
        row("QCborValue(QUrl) innermost")
                << nested(levels, Nesting::Maps,
                          QVariant::fromValue(QCborValue(QUrl("https://example.org/"))))
                << fits;
        row("tagged QCborArray innermost")
                << nested(levels - 1, Nesting::Lists,
                          QVariant::fromValue(QCborValue(QCborTag(1000), QCborArray {1})))
                << fits;
        // Qt writes a container used as a CBOR key as one string.
        row("QCborMap with a deep key innermost")
                << nested(levels - 1, Nesting::Lists,
                          QVariant::fromValue(QCborMap {{nestedContainers<QCborArray>(100), 1}}))
                << fits;
    }

    // Qt recurses through tags and through containers used as CBOR keys
    // without writing a level; that recursion has a bound of its own.
    const auto inList = [](const QCborValue &value) {
        return QVariant(QVariantList {QVariant::fromValue(value)});
    };
    QTest::newRow("1024 CBOR tags") << inList(cborTags(1024)) << true;
    QTest::newRow("1025 CBOR tags") << inList(cborTags(1025)) << false;
    QTest::newRow("1024 levels inside 1024 CBOR tags")
            << inList(cborTags(1024, nestedContainers<QCborArray>(1023))) << true;
    QTest::newRow("1024 CBOR tags, 1025 levels")
            << inList(cborTags(1024, nestedContainers<QCborArray>(1024))) << false;
    QTest::newRow("CBOR key 1024 arrays deep")
            << inList(QCborMap {{nestedContainers<QCborArray>(1024), 1}}) << true;
    QTest::newRow("CBOR key 1025 arrays deep")
            << inList(QCborMap {{nestedContainers<QCborArray>(1025), 1}}) << false;
    QTest::newRow("CBOR key 1024 maps deep")
            << inList(QCborMap {{nestedContainers<QCborMap>(1024), 1}}) << true;
    QTest::newRow("CBOR key 1025 maps deep")
            << inList(QCborMap {{nestedContainers<QCborMap>(1025), 1}}) << false;
    QTest::newRow("CBOR key inside a key, 1025 deep in all")
            << inList(QCborMap {{QCborMap {{nestedContainers<QCborArray>(1024), 1}}, 1}}) << false;
    QTest::newRow("CBOR key of 1025 tags") << inList(QCborMap {{cborTags(1025), 1}}) << false;
    QTest::newRow("CBOR map value behind a deep key")
            << inList(QCborMap {{nestedContainers<QCborArray>(1000),
                                 cborTags(100, nestedContainers<QCborArray>(1022))}})
            << true;
}

void tst_Limits::nesting()
{
    QFETCH(QVariant, value);
    QFETCH(bool, fits);

    QString json = untouchedText;
    QCOMPARE(Tolvane::serialize(value, json), fits);
    if (!fits) {
        QCOMPARE(json, untouchedText);
        return;
    }
    // Whatever is written can be read back.
    QVariant back;
    QVERIFY(Tolvane::parse(json, back));
}

void tst_Limits::typesTheCheckDoesNotFollow_data()
{
    QTest::addColumn<QVariant>("value");

    // Containers that Qt could one day write as arrays or objects.
    QTest::newRow("QList<int>") << QVariant::fromValue(QList<int> {1, 2});
    QTest::newRow("std::vector<QVariant>")
            << QVariant::fromValue(std::vector<QVariant> {QVariantList {1}});
    QTest::newRow("QByteArrayList") << QVariant::fromValue(QByteArrayList {"a", "b"});
    QTest::newRow("QVariantPair") << QVariant::fromValue(QVariantPair {QVariantList {1}, 2});
    QTest::newRow("QMap<QString,int>") << QVariant::fromValue(QMap<QString, int> {{"k", 1}});
    QTest::newRow("std::list<QVariantList>")
            << QVariant::fromValue(std::list<QVariantList> {QVariantList {1}});
}

// The depth check follows only the containers that Qt's conversion descends
// into; any other value is written as null. Should a Qt release start to write
// one of these as an array or an object, the check would let values through
// that are too deep for the parser, or deep enough to exhaust the stack.
void tst_Limits::typesTheCheckDoesNotFollow()
{
    QFETCH(QVariant, value);

    const QByteArray written
            = QJsonDocument::fromVariant(QVariantList {value}).toJson(QJsonDocument::Compact);
    if (written != "[null]")
        QFAIL(qPrintable(QStringLiteral("Qt %1 writes %2 as %3: the depth check must follow it")
                                 .arg(QLatin1String(qVersion()), QLatin1String(value.typeName()),
                                      QString::fromUtf8(written))));
    QString json;
    QVERIFY(Tolvane::serialize(QVariantList {value}, json));
    QCOMPARE(json, QStringLiteral("[null]"));
}

void tst_Limits::farBeyondTheLimit_data()
{
    QTest::addColumn<int>("kind");
    // Qt's writer exhausts an 8 MiB stack at about 22,800 levels of lists.
    QTest::newRow("30000 lists") << 0;
    QTest::newRow("30000 maps") << 1;
    QTest::newRow("30000 QJsonArrays in a list") << 2;
    QTest::newRow("30000 QCborArrays in a list") << 3;
}

void tst_Limits::farBeyondTheLimit()
{
    QFETCH(int, kind);
    constexpr int levels = 30000;

    bool refused = false;
    QString json = untouchedText;
    onLargeStack([&] {
        QVariant value;
        switch (kind) {
        case 0:
            value = nested(levels, Nesting::Lists);
            break;
        case 1:
            value = nested(levels, Nesting::Maps);
            break;
        case 2:
            value = QVariantList {QVariant::fromValue(nestedContainers<QJsonArray>(levels))};
            break;
        case 3:
            value = QVariantList {QVariant::fromValue(nestedContainers<QCborArray>(levels))};
            break;
        }
        refused = !Tolvane::serialize(value, json);
    });
    QVERIFY(refused);
    QCOMPARE(json, untouchedText);
}

void tst_Limits::nonFiniteInContainers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Inside containers Qt's documented null stays: other readers rely on it.
    // The lone ones, refused, and the largest finite double, written, are test
    // vectors of docs/envelope-format.md.
    QTest::newRow("NaN in a list") << QVariant(QVariantList {nan}) << QStringLiteral("[null]");
    QTest::newRow("+infinity in a list")
            << QVariant(QVariantList {inf}) << QStringLiteral("[null]");
    QTest::newRow("-infinity in a map")
            << QVariant(QVariantMap {{"x", -inf}}) << QStringLiteral("{\"x\":null}");
    QTest::newRow("all three, nested")
            << QVariant(QVariantMap {{"x", QVariantList {nan, inf, -inf}}})
            << QStringLiteral("{\"x\":[null,null,null]}");
}

void tst_Limits::nonFiniteInContainers()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    verifySerialized(value, expected);
}

void tst_Limits::byteOrderMarkWritten_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first in a string") << QVariant(QVariantList {QString(bom) + QLatin1Char('x')})
                                       << QStringLiteral("[\"\\ufeffx\"]");
    QTest::newRow("first in a member name")
            << QVariant(QVariantMap {{QString(bom) + QLatin1Char('k'), 1}})
            << QStringLiteral("{\"\\ufeffk\":1}");
    QTest::newRow("twice first in a string")
            << QVariant(QVariantList {QString(bom) + bom})
            << QStringLiteral("[\"\\ufeff") + bom + QStringLiteral("\"]");
    // Anywhere else Qt keeps it, so it is written as it is.
    QTest::newRow("in the middle")
            << QVariant(QVariantList {QLatin1Char('a') + QString(bom) + QLatin1Char('b')})
            << QStringLiteral("[\"a") + bom + QStringLiteral("b\"]");
    QTest::newRow("after an escaped quotation mark")
            << QVariant(QVariantList {QLatin1Char('"') + QString(bom)})
            << QStringLiteral("[\"\\\"\\ufeff\"]");
    QTest::newRow("lone string") << QVariant(QString(bom))
                                 << envelope(stringKey, QStringLiteral("\"\\ufeff\""));
    // Characters whose UTF-8 shares its first two bytes, or the first and the
    // last, with U+FEFF are no byte-order mark.
    QTest::newRow("U+FEFB first in a string") << QVariant(QVariantList {QStringLiteral("\uFEFBx")})
                                              << QStringLiteral("[\"\uFEFBx\"]");
    QTest::newRow("U+FEFB first in a member name")
            << QVariant(QVariantMap {{QStringLiteral("\uFEFBk"), 1}})
            << QStringLiteral("{\"\uFEFBk\":1}");
    QTest::newRow("U+FBBF first in a string") << QVariant(QVariantList {QStringLiteral("\uFBBFx")})
                                              << QStringLiteral("[\"\uFBBFx\"]");
}

void tst_Limits::byteOrderMarkWritten()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    verifySerialized(value, expected);
}

void tst_Limits::byteOrderMarkRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    const QString first = QString(bom) + QStringLiteral("abc");
    QTest::newRow("lone string, U+FEFF first") << QVariant(first) << QVariant(first);
    QTest::newRow("lone string, U+FEFF only") << QVariant(QString(bom)) << QVariant(QString(bom));
    QTest::newRow("lone string, U+FEFF twice first")
            << QVariant(QString(bom) + bom + QLatin1Char('x'))
            << QVariant(QString(bom) + bom + QLatin1Char('x'));
    QTest::newRow("lone string, U+FEFF in the middle")
            << QVariant(QStringLiteral("a\uFEFFb")) << QVariant(QStringLiteral("a\uFEFFb"));
    QTest::newRow("lone string, U+FEFF last")
            << QVariant(QStringLiteral("ab\uFEFF")) << QVariant(QStringLiteral("ab\uFEFF"));
    // Qt's UTF-8 decoder skips a byte-order mark that opens a QByteArray,
    // before the library sees the string.
    QTest::newRow("lone byte array, U+FEFF first")
            << QVariant(QByteArray("\xEF\xBB\xBFx")) << QVariant(QStringLiteral("x"));
    QTest::newRow("lone byte array, U+FEFF second")
            << QVariant(QByteArray("x\xEF\xBB\xBF")) << QVariant(QString(QLatin1Char('x')) + bom);
    QTest::newRow("member name, U+FEFF first")
            << QVariant(QVariantMap {{first, 1.0}}) << QVariant(QVariantMap {{first, 1LL}});
    QTest::newRow("member value and list element")
            << QVariant(QVariantMap {{"k", QVariantList {first, first}}})
            << QVariant(QVariantMap {{"k", QVariantList {first, first}}});
}

void tst_Limits::byteOrderMarkRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    verifyRoundTrip(value, expected);
}

void tst_Limits::byteOrderMarkRead_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("expected");

    const QString first = QString(bom) + QLatin1Char('v');
    QTest::newRow("raw U+FEFF first in a string value")
            << QStringLiteral("[\"\uFEFFv\"]") << true << QVariant(QVariantList {first});
    QTest::newRow("raw U+FEFF first in a member name")
            << QStringLiteral("{\"\uFEFFk\":1}") << true
            << QVariant(QVariantMap {{QString(bom) + QLatin1Char('k'), 1LL}});
    QTest::newRow("raw U+FEFF first in an envelope")
            << envelope(stringKey, QStringLiteral("\"\uFEFFv\"")) << true << QVariant(first);
    QTest::newRow("raw U+FEFB first in a string value")
            << QStringLiteral("[\"\uFEFBv\"]") << true
            << QVariant(QVariantList {QStringLiteral("\uFEFBv")});
    QTest::newRow("raw U+FEFB first in a member name")
            << QStringLiteral("{\"\uFEFBk\":1}") << true
            << QVariant(QVariantMap {{QStringLiteral("\uFEFBk"), 1LL}});
    QTest::newRow("raw U+FBBF first in a string value")
            << QStringLiteral("[\"\uFBBFv\"]") << true
            << QVariant(QVariantList {QStringLiteral("\uFBBFv")});
    QTest::newRow("escape \\ufeff")
            << QStringLiteral("[\"\\ufeffv\"]") << true << QVariant(QVariantList {first});
    // A byte-order mark that opens the text keeps Qt's treatment: it is skipped.
    QTest::newRow("byte-order mark before the text")
            << QStringLiteral("\uFEFF[\"\uFEFFv\"]") << true << QVariant(QVariantList {first});
    // Outside a string it is no white space, with or without the rewrite.
    QTest::newRow("after a closing quotation mark")
            << QStringLiteral("[\"a\"\uFEFF]") << false << QVariant();
    QTest::newRow("between tokens") << QStringLiteral("[1,\uFEFF2]") << false << QVariant();
    // Only the position after a quotation mark is rewritten, so a stray
    // backslash before U+FEFF means exactly what it means to Qt's parser.
    const QString stray = QStringLiteral("[\"\\\uFEFFv\"]");
    const QJsonDocument qtReading = QJsonDocument::fromJson(stray.toUtf8());
    QTest::newRow("after a stray backslash, as Qt reads it")
            << stray << !qtReading.isNull() << qtReading.toVariant();
}

void tst_Limits::byteOrderMarkRead()
{
    QFETCH(QString, json);
    QFETCH(bool, accepted);
    QFETCH(QVariant, expected);

    if (accepted)
        verifyParsed(json, expected);
    else
        verifyParseRefused(json);
}

QTEST_APPLESS_MAIN(tst_Limits)
#include "tst_limits.moc"

// SPDX-License-Identifier: MIT
#include "testchecks.h"

#include <tolvane.h>

#include <QtCore/qjsondocument.h>
#include <QtCore/qutf8stringview.h>
#include <QtTest/qtest.h>

using namespace TestValues;

// Checks which texts Tolvane::parse reads, what value each one gives, and that a refused text
// leaves the caller's variant as it was. Qt Test runs a slot ending in _data first, then the slot
// of the same name once per row, which fetches the columns by name. The last pair starts from
// bytes instead of text and holds parse against Qt's own parser, because decoding to QString comes
// before parse and can hide broken UTF-8.
class tst_Parse : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void refusalKeepsEarlierResult();
    void bytesCheckedBeforeDecoding_data();
    void bytesCheckedBeforeDecoding();
};

void tst_Parse::accepted_data()
{
    QTest::addColumn<QString>("json");
    // Whole numbers are expected as 1LL, so that the variant holds a qlonglong and not an int, and
    // JSON null as a std::nullptr_t, which is not the same as an invalid QVariant().
    QTest::addColumn<QVariant>("expected");

    // The empty object and array are test vectors of docs/envelope-format.md.
    QTest::newRow("object") << QStringLiteral("{\"a\":1,\"b\":[true,null,\"s\"]}")
                            << QVariant(QVariantMap {
                                       {"a", 1LL},
                                       {"b",
                                        QVariantList {true, QVariant::fromValue(nullptr),
                                                      QStringLiteral("s")}}});
    QTest::newRow("array of lone values")
            << QStringLiteral("[true,1.5,\"s\"]")
            << QVariant(QVariantList {true, 1.5, QStringLiteral("s")});
    QTest::newRow("white space around")
            << QStringLiteral(" \t\r\n[1]\n ") << QVariant(QVariantList {1LL});
    QTest::newRow("byte-order mark at start")
            << QStringLiteral("\uFEFF[1]") << QVariant(QVariantList {1LL});
    // The doubled backslashes leave the escapes for the JSON parser to decode. It must join both
    // halves into one character: 0x10000 + 0x3D * 0x400 + 0x200 is U+1F600, the four UTF-8 bytes
    // expected.
    QTest::newRow("surrogate pair escape")
            << QStringLiteral("[\"\\ud83d\\ude00\"]")
            << QVariant(QVariantList {QString::fromUtf8("\xf0\x9f\x98\x80")});
    // The deepest nesting accepted; refused_data has the rows one level deeper.
    QTest::newRow("1024 levels") << nestedText(1024, Nesting::Lists)
                                 << nested(1024, Nesting::Lists, QVariant(1LL));
}

void tst_Parse::accepted()
{
    QFETCH(QString, json);
    QFETCH(QVariant, expected);
    verifyParsed(json, expected);
}

void tst_Parse::refused_data()
{
    QTest::addColumn<QString>("json");

    QTest::newRow("null string") << QString();
    QTest::newRow("empty string") << QString(QLatin1String(""));
    QTest::newRow("white space only") << QStringLiteral(" \n\t ");
    QTest::newRow("not JSON") << QStringLiteral("hello");
    QTest::newRow("truncated array") << QStringLiteral("[1,");
    QTest::newRow("truncated object") << QStringLiteral("{\"a\":");
    QTest::newRow("member without value") << QStringLiteral("{\"a\"}");
    // A whole value comes first here, so the parser has to look on past it: white space may
    // follow, as in accepted_data, but not this.
    QTest::newRow("trailing garbage") << QStringLiteral("[1] x");
    QTest::newRow("two documents") << QStringLiteral("[1][2]");
    QTest::newRow("unterminated string") << QStringLiteral("[\"abc]");
    // Qt's documents hold only an object or an array at the top level; the
    // other lone values are test vectors of docs/envelope-format.md.
    QTest::newRow("lone string") << QStringLiteral("\"s\"");
    QTest::newRow("1025 levels of arrays") << nestedText(1025, Nesting::Lists);
    QTest::newRow("1025 levels of objects") << nestedText(1025, Nesting::Maps);
}

void tst_Parse::refused()
{
    QFETCH(QString, json);
    verifyParseRefused(json);
}

void tst_Parse::refusalKeepsEarlierResult()
{
    QVariant value;
    QVERIFY(Tolvane::parse(envelope(numberKey, "42"), value));
    QVERIFY(!Tolvane::parse(QString(), value));
    QVERIFY(!Tolvane::parse(QStringLiteral("[1,"), value));
    QVERIFY(!Tolvane::parse(QStringLiteral("42"), value));
    QCOMPARE(value.typeId(), QMetaType::Double);
    QCOMPARE(value.toDouble(), 42.0);
}

// parse reads decoded text, so invalid UTF-8 that Qt's parser refuses in
// bytes has become U+FFFD by then and is accepted; a caller that wants it
// refused tests the bytes first, as the reference says.
void tst_Parse::bytesCheckedBeforeDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("valid non-ASCII") << QByteArray("[\"\xc3\xa9\xf0\x9f\x98\x80\"]") << true;
    QTest::newRow("byte-order mark before the text") << QByteArray("\xef\xbb\xbf[1]") << true;
    QTest::newRow("stray byte 0xff") << QByteArray("[\"a\xff\"]") << false;
    QTest::newRow("overlong slash") << QByteArray("[\"\xc0\xaf\"]") << false;
    // These bytes would decode to U+D800, half of a surrogate pair, which UTF-8 excludes.
    QTest::newRow("encoded surrogate") << QByteArray("[\"\xed\xa0\x80\"]") << false;
    QTest::newRow("truncated sequence") << QByteArray("[\"\xe2\x82\"]") << false;
    QTest::newRow("lead byte in a member name") << QByteArray("{\"\xf8\":1}") << false;
}

void tst_Parse::bytesCheckedBeforeDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);

    QCOMPARE(QUtf8StringView(bytes).isValidUtf8(), valid);
    const QJsonDocument raw = QJsonDocument::fromJson(bytes);
    // fromJson gives a null document on failure, so this holds Qt's parser to the same verdict as
    // isValidUtf8.
    QCOMPARE(raw.isNull(), !valid);

    QVariant value;
    QVERIFY(Tolvane::parse(QString::fromUtf8(bytes), value));
    if (valid) {
        QVERIFY(sameValue(value, raw.toVariant()));
    } else {
        // The invalid rows are lists of one string, except the one whose broken byte is in a
        // member name; the text is taken from wherever the replacement character must be.
        const QString text = value.typeId() == QMetaType::QVariantMap
                ? value.toMap().firstKey()
                : value.toList().value(0).toString();
        QVERIFY2(text.contains(QChar(0xFFFD)), qPrintable(text));
    }
}

QTEST_APPLESS_MAIN(tst_Parse)
#include "tst_parse.moc"

// SPDX-License-Identifier: MIT
// The tool's own reading of a text, compiled in: where a byte offset lies,
// why a text is not UTF-8, why Qt refused it, and what a lone integer reads
// back as. tst_tool runs the whole tool on its cases.
#include "encoding.h"
#include "jsontext.h"
#include "loneinteger.h"
#include "position.h"
#include "scanner.h"

#include <QtTest/qtest.h>

#include <limits>

namespace {

// "line:column: message", as the tool reports a refusal after the file name.
QByteArray located(const QByteArray &text, const Refusal &refusal)
{
    // The offset counts bytes from 0, while line and column count from 1 and in characters, so it
    // has to be resolved against the same text the refusal was found in. Each expected string
    // therefore checks the offset and the message in one comparison.
    const TextPosition at = positionOf(text, refusal.offset);
    return QByteArray::number(at.line) + ':' + QByteArray::number(at.column) + ": "
            + refusal.message.toUtf8();
}

} // namespace

// Each check is a pair: Qt Test calls the slot ending in _data first, then runs its partner once
// for each row. The two are matched by name, so renaming one without the other leaves the test
// without its rows.
class tst_ToolText : public QObject
{
    Q_OBJECT

private slots:
    void position_data();
    void position();
    void encoding_data();
    void encoding();
    void scanner_data();
    void scanner();
    void loneInteger_data();
    void loneInteger();
};

void tst_ToolText::position_data()
{
    QTest::addColumn<QByteArray>("text");
    // Qt Test compares the type of each streamed value with the column's type. A bare 0 would be
    // an int and not match, hence the qsizetype(...) around every number in the rows.
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("line");
    QTest::addColumn<qsizetype>("column");

    QTest::newRow("start") << QByteArray("[1]") << qsizetype(0) << qsizetype(1) << qsizetype(1);
    QTest::newRow("end") << QByteArray("[1]") << qsizetype(3) << qsizetype(1) << qsizetype(4);
    // An offset beyond the text is taken as the end of it: 99 in a text of 3 bytes gives column 4,
    // just as offset 3 does in the row above.
    QTest::newRow("past the end, at the end")
            << QByteArray("[1]") << qsizetype(99) << qsizetype(1) << qsizetype(4);
    QTest::newRow("after LF") << QByteArray("[\n1]") << qsizetype(2) << qsizetype(2)
                              << qsizetype(1);
    QTest::newRow("after a lone CR")
            << QByteArray("[\r1]") << qsizetype(2) << qsizetype(2) << qsizetype(1);
    QTest::newRow("CR LF is one break")
            << QByteArray("[\r\n1]") << qsizetype(3) << qsizetype(2) << qsizetype(1);
    QTest::newRow("between CR and LF")
            << QByteArray("[\r\n1]") << qsizetype(2) << qsizetype(1) << qsizetype(2);
    QTest::newRow("CR at the very end")
            << QByteArray("[1,\r") << qsizetype(4) << qsizetype(2) << qsizetype(1);
    // The three characters take 2, 3 and 4 bytes, so x is at byte 14 but is the ninth character.
    // The last of them counts once, although it would be two units in a QString.
    QTest::newRow("characters, not bytes")
            << QByteArray("[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", x]") << qsizetype(14)
            << qsizetype(1) << qsizetype(9);
    // The mark fills bytes 0 to 2, so the bracket at byte 3 is column 1 and x at byte 4 is column
    // 2.
    QTest::newRow("byte-order mark takes no column")
            << QByteArray("\xEF\xBB\xBF[x]") << qsizetype(4) << qsizetype(1) << qsizetype(2);
    QTest::newRow("inside the byte-order mark")
            << QByteArray("\xEF\xBB\xBF[x]") << qsizetype(1) << qsizetype(1) << qsizetype(1);
    // Only a mark at the very start is skipped. The second one, bytes 3 to 5, is an ordinary
    // character in column 1, which puts the bracket at byte 6 in column 2.
    QTest::newRow("a second mark takes a column") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[x]")
                                                  << qsizetype(6) << qsizetype(1) << qsizetype(2);
}

void tst_ToolText::position()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, line);
    QFETCH(qsizetype, column);
    const TextPosition at = positionOf(text, offset);
    QCOMPARE(at.line, line);
    QCOMPARE(at.column, column);
}

// Empty where the text is UTF-8 and no other encoding's mark opens it.
void tst_ToolText::encoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("refusal");

    // UTF-32LE's mark begins with UTF-16LE's.
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\x00[\x00]", 6)
                              << QByteArray("1:1: the text is UTF-16BE; tolvane reads UTF-8");
    // The length has to be given, since QByteArray would otherwise stop at the first NUL. This
    // text would shrink to FF FE, which is the mark of UTF-16LE.
    QTest::newRow("UTF-32LE") << QByteArray("\xFF\xFE\x00\x00[\x00\x00\x00]\x00\x00\x00", 12)
                              << QByteArray("1:1: the text is UTF-32LE; tolvane reads UTF-8");
    // Here the first byte is already NUL, so without the length the text would be empty.
    QTest::newRow("UTF-32BE") << QByteArray("\x00\x00\xFE\xFF\x00\x00\x00[\x00\x00\x00]", 12)
                              << QByteArray("1:1: the text is UTF-32BE; tolvane reads UTF-8");
    // The message has the byte offset from 0 and the prefix the column from 1, so the same byte is
    // 3 in one and 4 in the other.
    QTest::newRow("invalid UTF-8")
            << QByteArray("[\"a\xFF\"]")
            << QByteArray("1:4: invalid UTF-8 at byte offset 3: byte 0xff never occurs in UTF-8");
    QTest::newRow("UTF-8 cut short") << QByteArray("\"\xC3")
                                     << QByteArray("1:2: invalid UTF-8 at byte offset 1: sequence "
                                                   "cut short by the end of the text");
    // The refusal points at the lead byte, offset 2, not at the quotation mark that breaks the
    // sequence. The message names that byte, 0x22, and the last one that still fitted, 0xb8.
    QTest::newRow("three-byte UTF-8 cut by a quotation mark")
            << QByteArray("[\"\xE4\xB8\"]")
            << QByteArray(
                       "1:3: invalid UTF-8 at byte offset 2: incomplete sequence: 0x22 after 0xb8");
    QTest::newRow("four-byte UTF-8 cut by a quotation mark")
            << QByteArray("[\"\xF1\x80\x80\"]")
            << QByteArray(
                       "1:3: invalid UTF-8 at byte offset 2: incomplete sequence: 0x22 after 0x80");
    // F0 8F BF BF would decode to U+FFFF, which fits in three bytes. After F0 the second byte has
    // to be at least 0x90.
    QTest::newRow("overlong four-byte UTF-8")
            << QByteArray("[\"\xF0\x8F\xBF\xBF\"]")
            << QByteArray("1:3: invalid UTF-8 at byte offset 2: overlong encoding");
    // E0 80 AF would decode to U+002F, a plain slash that takes one byte.
    QTest::newRow("overlong UTF-8")
            << QByteArray("[\"\xE0\x80\xAF\"]")
            << QByteArray("1:3: invalid UTF-8 at byte offset 2: overlong encoding");
    // ED A0 80 would decode to U+D800, the first of the surrogates, which UTF-8 may not encode.
    QTest::newRow("UTF-8 surrogate")
            << QByteArray("[\"\xED\xA0\x80\"]")
            << QByteArray("1:3: invalid UTF-8 at byte offset 2: encoded UTF-16 surrogate");
    // F4 90 80 80 would decode to U+110000, one past the largest code point. F4 is a valid lead
    // byte, so only the second byte tells; the U+10FFFF row below is the accepted side of this
    // limit.
    QTest::newRow("UTF-8 above U+10FFFF")
            << QByteArray("[\"\xF4\x90\x80\x80\"]")
            << QByteArray("1:3: invalid UTF-8 at byte offset 2: code point above U+10FFFF");
    QTest::newRow("stray continuation byte after valid text")
            << QByteArray("[\"\xC3\xA9\",\n\"\x80\"]")
            << QByteArray("2:2: invalid UTF-8 at byte offset 8: stray continuation byte 0x80");
    QTest::newRow("parse invalid UTF-8 in a key")
            << QByteArray("{\"k\xC3\":1}")
            << QByteArray(
                       "1:4: invalid UTF-8 at byte offset 3: incomplete sequence: 0x22 after 0xc3");
    // C0 and C1 would only ever begin an overlong form of ASCII.
    QTest::newRow("lead byte 0xC0")
            << QByteArray("[\"\xC0\xAF\"]")
            << QByteArray("1:3: invalid UTF-8 at byte offset 2: byte 0xc0 never occurs in UTF-8");
    QTest::newRow("lead byte 0xC1")
            << QByteArray("[\"\xC1\xBF\"]")
            << QByteArray("1:3: invalid UTF-8 at byte offset 2: byte 0xc1 never occurs in UTF-8");
    // A four-byte sequence led by F5 would start at U+140000, so the lead byte alone is enough to
    // refuse it, whatever follows.
    QTest::newRow("lead byte 0xF5")
            << QByteArray("[\"\xF5\x80\x80\x80\"]")
            << QByteArray("1:3: invalid UTF-8 at byte offset 2: byte 0xf5 never occurs in UTF-8");
    QTest::newRow("smallest two-byte character, U+0080")
            << QByteArray("[\"\xC2\x80\"]") << QByteArray();
    QTest::newRow("largest code point, U+10FFFF")
            << QByteArray("[\"\xF4\x8F\xBF\xBF\"]") << QByteArray();
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[1]") << QByteArray();
}

void tst_ToolText::encoding()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, refusal);
    // No value means that the text is accepted, which becomes the empty string of the last rows. A
    // refusal that is missing and one that is not wanted thus both fail the same comparison.
    const std::optional<Refusal> found = checkEncoding(text);
    QCOMPARE(found ? located(text, *found) : QByteArray(), refusal);
}

// Texts that Qt refuses, with where and why the scan finds it; the reader is
// asked first, as the tool asks it, so that each is one that Qt refuses.
void tst_ToolText::scanner_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("refusal");

    // A refusal points at the first character of what cannot be read, with
    // the tool's own words, whichever Qt release refused the text.
    QTest::newRow("separator where a value should be")
            << QByteArray("[1,,2]") << QByteArray("1:4: expected a value, not ','");
    QTest::newRow("separator opening an array")
            << QByteArray("[,1]") << QByteArray("1:2: expected a value, not ','");
    QTest::newRow("separator opening an object")
            << QByteArray("{,}") << QByteArray("1:2: expected a member name in quotes, not ','");
    // A name and its colon have been read, so a value is due here, whereas the row above is still
    // waiting for a name.
    QTest::newRow("separator where a member value should be")
            << QByteArray("{\"a\":,}") << QByteArray("1:6: expected a value, not ','");
    QTest::newRow("separator at the start of line 2")
            << QByteArray("[1,\n,2]") << QByteArray("2:1: expected a value, not ','");
    QTest::newRow("a lone CR ends a line")
            << QByteArray("[1,\r,2]") << QByteArray("2:1: expected a value, not ','");
    // The grammar allows 1e400, but a double ends near 1.8e308. The whole number is at fault, so
    // the refusal points at its start rather than at the exponent.
    QTest::newRow("number too large, at its first digit")
            << QByteArray("[1, 1e400]") << QByteArray("1:5: number out of the range of a double");
    QTest::newRow("lone number too large")
            << QByteArray("-1e400") << QByteArray("1:1: number out of the range of a double");
    // When the text runs out, the position is the one just past its last byte: four bytes here,
    // hence column 5.
    QTest::newRow("member name without its value at the end")
            << QByteArray("{\"a\"")
            << QByteArray("1:5: the text ends where ':' after the member name is expected");
    QTest::newRow("missing separator between elements")
            << QByteArray("[1 2]") << QByteArray("1:4: expected ',' or ']', not '2'");
    // The refusal points at the backslash in column 4, not at the quotation mark that stands where
    // the third digit should be.
    QTest::newRow("short \\u escape")
            << QByteArray("[\"a\\u12\"]")
            << QByteArray("1:4: invalid escape: \\u takes four hex digits");
    // Qt reads \q as q; the culprit is the stray separator after it.
    QTest::newRow("past an escape that Qt allows")
            << QByteArray("[\"\\q\", ,]") << QByteArray("1:8: expected a value, not ','");
    // Qt takes the first byte after the backslash alone and then refuses the
    // rest of the character as ill-formed UTF-8, which the text is not.
    QTest::newRow("backslash before a non-ASCII character")
            << QByteArray("[\"\\\xC3\xA9\"]")
            << QByteArray("1:3: invalid escape: a backslash before U+00E9");
    QTest::newRow("lone number with trailing letter")
            << QByteArray("42x") << QByteArray("1:3: unexpected text after the value");
    QTest::newRow("lone literal with trailing letter")
            << QByteArray("truex") << QByteArray("1:5: unexpected text after the value");
    // The number ends before the second point: 1.5 is a whole value and .2 is what is left over,
    // from column 4.
    QTest::newRow("lone number with two points")
            << QByteArray("1.5.2") << QByteArray("1:4: unexpected text after the value");
    QTest::newRow("the text ends where a value should be")
            << QByteArray("[1,") << QByteArray("1:4: the text ends where a value is expected");
    // Only the x at the end is to be refused, so the scan has to pass everything before it,
    // including .5, which has no digit before the point. The tab counts as one column on the way
    // to 54.
    QTest::newRow("past empty containers and numbers of every form")
            << QByteArray("[[], {}, {\"a\": 0},\t1e+5, 1E-5, .5, -0.5e5, \"\\u0041\", x]")
            << QByteArray("1:54: expected a value, not 'x'");
    // Where the text ends early, the message says what was still expected.
    QTest::newRow("the text ends in an empty array")
            << QByteArray("[") << QByteArray("1:2: the text ends where a value is expected");
    QTest::newRow("the text ends in an empty object")
            << QByteArray("{")
            << QByteArray("1:2: the text ends where a member name in quotes is expected");
    QTest::newRow("the text ends after an element")
            << QByteArray("[1") << QByteArray("1:3: the text ends where ',' or ']' is expected");
    QTest::newRow("the text ends after a member")
            << QByteArray("{\"a\":1")
            << QByteArray("1:7: the text ends where ',' or '}' is expected");
    // The string is reported as unterminated from its opening quotation mark, and the backslash
    // with nothing after it is not called an invalid escape.
    QTest::newRow("the text ends after a backslash")
            << QByteArray("[\"\\")
            << QByteArray("1:2: unterminated string: no closing quotation mark");
    QTest::newRow("the text ends in a \\u escape")
            << QByteArray("[\"\\u12")
            << QByteArray("1:3: invalid escape: \\u takes four hex digits");
    QTest::newRow("the text ends after a minus")
            << QByteArray("-") << QByteArray("1:1: invalid number");
    // An incomplete number is reported where it begins, column 2, and not at the end of the text
    // where the digits are missing.
    QTest::newRow("the text ends after an exponent")
            << QByteArray("[1e") << QByteArray("1:2: invalid number");
    QTest::newRow("the text ends after a CR")
            << QByteArray("[1,\r") << QByteArray("2:1: the text ends where a value is expected");
    QTest::newRow("minus and exponent without digits")
            << QByteArray("[-e5]") << QByteArray("1:2: invalid number");
    QTest::newRow("member name without a colon")
            << QByteArray("{\"a\" 1}")
            << QByteArray("1:6: expected ':' after the member name, not '1'");
    // A character that cannot be shown as it is gets its code point.
    QTest::newRow("control character named")
            << QByteArray("[1 \x01]") << QByteArray("1:4: expected ',' or ']', not U+0001");
    QTest::newRow("two-byte character named")
            << QByteArray("[1 \xC3\xA9]") << QByteArray("1:4: expected ',' or ']', not U+00E9");
    QTest::newRow("three-byte character named")
            << QByteArray("[1 \xE2\x82\xAC]") << QByteArray("1:4: expected ',' or ']', not U+20AC");
    // The character is named by its code point, not by the two surrogates that UTF-16 would need
    // for it.
    QTest::newRow("four-byte character named")
            << QByteArray("[1 \xF0\x9F\x98\x80]")
            << QByteArray("1:4: expected ',' or ']', not U+1F600");
    QTest::newRow("unterminated member name")
            << QByteArray("{\"a")
            << QByteArray("1:2: unterminated string: no closing quotation mark");
    // The second name is not read as a string here. Its opening quotation mark is the unexpected
    // character, and the closing bracket on offer is that of an object.
    QTest::newRow("missing separator between members")
            << QByteArray("{\"a\":1 \"b\":2}") << QByteArray("1:8: expected ',' or '}', not '\"'");
    QTest::newRow("minus without digits") << QByteArray("[-]") << QByteArray("1:2: invalid number");
}

void tst_ToolText::scanner()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, refusal);
    const TopLevel top = topLevelOf(text);
    // Nothing would leave no reader to choose below, so a row must hold the beginning of a
    // container or of a lone value, if only a minus.
    QVERIFY(top.kind != TopLevel::Nothing);
    Refusal qtRefusal;
    QJsonDocument document;
    QJsonValue lone;
    // The document and the lone value are only there to be filled in. What counts is that the read
    // fails and leaves Qt's reason in qtRefusal.
    const bool read = top.kind == TopLevel::Container ? readDocument(text, top, document, qtRefusal)
                                                      : readLoneValue(text, top, lone, qtRefusal);
    QVERIFY(!read);
    // Qt's own word, which the scan must replace.
    const QString unexplained = QStringLiteral("(unexplained)");
    // The scan first gets a made-up refusal at the start of the value, then Qt's real one. Both
    // must give the same result, so neither the offset nor the wording handed in may show through.
    QCOMPARE(located(text, explainRefusal(text, top.start, {top.start, unexplained})), refusal);
    QCOMPARE(located(text, explainRefusal(text, top.start, qtRefusal)), refusal);
}

void tst_ToolText::loneInteger_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("integer"); // empty: not an integer
    // The value is written out in the row and is not parsed from the text by the test, so the two
    // can be chosen apart.
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("readBack");

    QTest::newRow("zero") << QByteArray("0") << QByteArray("0") << 0.0 << QByteArray("0");
    // The text keeps its sign but the value is written back without it, so the spellings differ.
    // The test function makes an exception for this one.
    QTest::newRow("minus zero") << QByteArray("-0") << QByteArray("-0") << -0.0 << QByteArray("0");
    // The number lies halfway between the doubles 2^53 and 2^53 + 2 and rounds to the even one,
    // 2^53. The space after the digits must not become part of the integer.
    QTest::newRow("2^53 + 1") << QByteArray("9007199254740993 ") << QByteArray("9007199254740993")
                              << 9007199254740992.0 << QByteArray("9007199254740992");
    // Doubles just below 2^64 are 2048 apart, so this rounds up to 2^64 and reads back changed,
    // ending in 6 instead of 5.
    QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615")
                              << QByteArray("18446744073709551615") << 18446744073709551616.0
                              << QByteArray("18446744073709551616");
    // A power of two is exact in a double, so this long number does read back unchanged.
    QTest::newRow("-2^63") << QByteArray("-9223372036854775808")
                           << QByteArray("-9223372036854775808") << -9223372036854775808.0
                           << QByteArray("-9223372036854775808");
    // A carry across a limb of nine digits.
    QTest::newRow("10^18") << QByteArray("1000000000000000000") << QByteArray("1000000000000000000")
                           << 1e18 << QByteArray("1000000000000000000");
    // The text only shows that an exponent makes it no integer; 1e309 itself is out of range. The
    // value is separate and checks that 309 digits are written out exactly, without rounding or an
    // exponent.
    QTest::newRow("largest double")
            << QByteArray("1e309") << QByteArray() << std::numeric_limits<double>::max()
            << QByteArray("17976931348623157081452742373170435679807056752584499659891747680315726"
                          "07800285387605895586327668781715404589535143824642343213268894641827684"
                          "67546703537516986049910576551282076245490090389328944075868508455133942"
                          "30458323690322294816580855933212334827479782620414472316873817718091929"
                          "9881250404026184124858368");
    // Being an integer is a matter of spelling for the text and of value for the double: 2.0 is
    // refused as integer text, yet its value is written as 2.
    QTest::newRow("fraction") << QByteArray("2.0") << QByteArray() << 2.0 << QByteArray("2");
    QTest::newRow("point, no fraction")
            << QByteArray("2.") << QByteArray() << 2.0 << QByteArray("2");
    QTest::newRow("exponent") << QByteArray("1E5") << QByteArray() << 1e5 << QByteArray("100000");
}

void tst_ToolText::loneInteger()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, integer);
    QFETCH(double, value);
    QFETCH(QByteArray, readBack);
    QCOMPARE(integerTextAt(text, 0).toByteArray(), integer);
    QCOMPARE(exactInteger(value), readBack);
    // The question only makes sense for integer text. The expected answer follows from the
    // columns: true if the spelling comes back as it was, as for -2^63, false for 2^53 + 1, and
    // true for -0 although that comes back as 0.
    if (!integer.isEmpty())
        QCOMPARE(readsBackUnchanged(integer, value), integer == readBack || integer == "-0");
}

// This makes a main function with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_ToolText)

#include "tst_tooltext.moc"

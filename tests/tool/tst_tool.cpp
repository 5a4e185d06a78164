// SPDX-License-Identifier: MIT
// The tolvane tool as a shell user meets it: command lines, standard input,
// standard output, standard error and the exit status.
#include "../memory.h"
#include "../testvalues.h"
#include "toolprocess.h"

#include <tolvane_version.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qversionnumber.h>
#include <QtTest/qtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#    include <qt_windows.h>
#else
#    include <csignal>
#    include <fcntl.h>
#    include <unistd.h>
#endif

using namespace TestValues;
using namespace ToolProcess;

namespace {

enum class Match { Exact, Contains };

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

QByteArray nestedArrays(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

} // namespace

Q_DECLARE_METATYPE(Match)

class tst_Tool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void help();
    void standardInputFromFile();
    void standardInputUnreadable();
    void exampleRoundTrips_data();
    void exampleRoundTrips();
    void outputCannotBeWritten_data();
    void outputCannotBeWritten();
    void closedStandardStream_data();
    void closedStandardStream();
    void readerGoneAway();
    void readerDisconnected();
    void closedInShellUnderWine_data();
    void closedInShellUnderWine();
    void fileNameNotUtf8();
    void serializeWritesMoreThanQtReads();

private:
    QString expand(QString text) const;

    QTemporaryDir m_dir;
};

void tst_Tool::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(TOLVANE_TOOL)));
    QVERIFY(m_dir.isValid());
    const auto write = [this](const char *name, const QByteArray &bytes) {
        QFile file(m_dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write("bad.json", "{\n  \"a\": 1,\n  \"b\": }\n"));
    QVERIFY(write("latin1.json",
                  "[\"Gr\xfc\xdf"
                  "e\"]"));
    QVERIFY(write("utf16.json", QByteArray("\xff\xfe[\0]\0", 6)));
    QVERIFY(write("empty.json", ""));
    QVERIFY(write("one.json", "[1]"));
}

// %TMP% is the folder with the fixtures, %EXAMPLES% the bundled samples.
QString tst_Tool::expand(QString text) const
{
    return text.replace(QLatin1String("%TMP%"), m_dir.path())
            .replace(QLatin1String("%EXAMPLES%"), QStringLiteral(TOLVANE_EXAMPLES_DIR));
}

void tst_Tool::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<Match>("errorsMatch");
    QTest::addColumn<int>("status");

    const QStringList serialize {QStringLiteral("serialize")};
    const QStringList parse {QStringLiteral("parse")};
    const QStringList pretty {QStringLiteral("parse"), QStringLiteral("--pretty")};
    const QStringList types {QStringLiteral("parse"), QStringLiteral("--types")};
    const auto with = [](QStringList arguments, const char *file) {
        return arguments << QString::fromUtf8(file);
    };
    const QByteArray none;
    const auto ok = [](const QByteArray &text) { return text + '\n'; };

    // serialize: ordinary JSON in, the library's text out.
    QTest::newRow("serialize lone true, no file")
            << serialize << QByteArray("true") << ok(utf8(envelope(boolKey, "true"))) << none
            << Match::Exact << int(Success);
    QTest::newRow("serialize lone integer, - for stdin")
            << with(serialize, "-") << QByteArray("42") << ok(utf8(envelope(numberKey, "42")))
            << none << Match::Exact << int(Success);
    QTest::newRow("serialize lone number in white space")
            << serialize << QByteArray(" \n-2.5e-3\r\n") << ok(utf8(envelope(numberKey, "-0.0025")))
            << none << Match::Exact << int(Success);
    // Beyond a qlonglong, Qt reads an integer as the nearest double: one that
    // it rounds is refused as well, and one that a double holds travels.
    const auto roundedInteger = [](const char *column, const char *integer, const char *readBack) {
        return QByteArray("<stdin>:1:") + column + ": a lone " + integer
                + " cannot travel: the single-value envelope carries a number as a double, so "
                  "it would read back as "
                + readBack + '\n';
    };
    QTest::newRow("serialize lone integer beyond qint64")
            << serialize << QByteArray("12345678901234567890") << none
            << roundedInteger("1", "12345678901234567890", "12345678901234567168") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize lone integer 2^64 - 1")
            << serialize << QByteArray("18446744073709551615\n") << none
            << roundedInteger("1", "18446744073709551615", "18446744073709551616") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize lone integer 2^63 + 1")
            << serialize << QByteArray("9223372036854775809") << none
            << roundedInteger("1", "9223372036854775809", "9223372036854775808") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize lone integer -(2^63 + 1)")
            << serialize << QByteArray("\t-9223372036854775809") << none
            << roundedInteger("2", "-9223372036854775809", "-9223372036854775808") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize lone integer of twenty nines")
            << serialize << QByteArray("99999999999999999999") << none
            << roundedInteger("1", "99999999999999999999", "100000000000000000000") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize lone integer 10^300 in digits")
            << serialize << QByteArray("1") + QByteArray(300, '0') << none
            << roundedInteger("1", QByteArray("1" + QByteArray(300, '0')).constData(),
                              "1000000000000000052504760255204420248704468581108159154915854115511"
                              "8024579889081957863713750804478640437044438328838781769425232353604"
                              "3057564479218478670698284838720092657580373783023379478809005936895"
                              "3234970799945081119038967640880074652742780142494579258788820056842"
                              "838115669472196386865459400540160")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize lone integer 2^63, held by a double")
            << serialize << QByteArray("9223372036854775808")
            << ok(utf8(envelope(numberKey, "9223372036854776000"))) << none << Match::Exact
            << int(Success);
    QTest::newRow("serialize lone integer -2^63, held by a double")
            << serialize << QByteArray("-9223372036854775808")
            << ok(utf8(envelope(numberKey, "-9223372036854775808"))) << none << Match::Exact
            << int(Success);
    QTest::newRow("serialize lone integer 10^20, held by a double")
            << serialize << QByteArray("100000000000000000000")
            << ok(utf8(envelope(numberKey, "1e+20"))) << none << Match::Exact << int(Success);
    QTest::newRow("serialize lone integer minus zero")
            << serialize << QByteArray("-0") << ok(utf8(envelope(numberKey, "0"))) << none
            << Match::Exact << int(Success);
    // Only an integer's digits are taken as they are written.
    QTest::newRow("serialize lone 1e300")
            << serialize << QByteArray("1e300") << ok(utf8(envelope(numberKey, "1e+300"))) << none
            << Match::Exact << int(Success);
    QTest::newRow("serialize lone twenty nines with a fraction")
            << serialize << QByteArray("99999999999999999999.0")
            << ok(utf8(envelope(numberKey, "1e+20"))) << none << Match::Exact << int(Success);
    QTest::newRow("serialize lone 1.5")
            << serialize << QByteArray("1.5") << ok(utf8(envelope(numberKey, "1.5"))) << none
            << Match::Exact << int(Success);
    // Inside a container Qt's reading stands, as in the library.
    QTest::newRow("serialize integer 2^64 - 1 in an array")
            << serialize << QByteArray("[18446744073709551615]")
            << QByteArray("[18446744073709552000]\n") << none << Match::Exact << int(Success);
    // The envelope carries a number as a double: an integer that no double
    // holds is refused, one that a double holds travels exactly.
    QTest::newRow("serialize lone integer 2^53 + 2")
            << serialize << QByteArray("9007199254740994")
            << ok(utf8(envelope(numberKey, "9007199254740994"))) << none << Match::Exact
            << int(Success);
    QTest::newRow("serialize lone integer 2^53 + 1")
            << serialize << QByteArray(" 9007199254740993") << none
            << QByteArray("<stdin>:1:2: a lone 9007199254740993 cannot travel: the single-value "
                          "envelope carries a number as a double, so it would read back as "
                          "9007199254740992\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize lone integer -(2^63 - 1), read back as -2^63")
            << serialize << QByteArray("-9223372036854775807") << none
            << QByteArray("<stdin>:1:1: a lone -9223372036854775807 cannot travel: the "
                          "single-value envelope carries a number as a double, so it would read "
                          "back as -9223372036854775808\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize lone string with escapes")
            << serialize << QByteArray(R"("tab\t \u00e9 \"q\" \/")")
            << ok(utf8(envelope(stringKey, QString::fromUtf8(R"("tab\t é \"q\" /")")))) << none
            << Match::Exact << int(Success);
    QTest::newRow("serialize lone string opening with U+FEFF")
            << serialize << QByteArray("\"\xEF\xBB\xBFx\"")
            << ok(utf8(envelope(stringKey, R"("\ufeffx")"))) << none << Match::Exact
            << int(Success);
    QTest::newRow("serialize U+FEFF opening a name and a value")
            << serialize << QByteArray("{\"\xEF\xBB\xBFk\": \"\xEF\xBB\xBFv\"}")
            << QByteArray("{\"\\ufeffk\":\"\\ufeffv\"}\n") << none << Match::Exact << int(Success);
    // U+FEFB shares U+FEFF's first two bytes and must not be taken for it.
    QTest::newRow("serialize U+FEFB opening a name and a value")
            << serialize << QByteArray("{\"\xEF\xBB\xBBk\": \"\xEF\xBB\xBBv\"}")
            << QByteArray("{\"\xEF\xBB\xBBk\":\"\xEF\xBB\xBBv\"}\n") << none << Match::Exact
            << int(Success);
    QTest::newRow("serialize lone string opening with U+FEFB")
            << serialize << QByteArray("\"\xEF\xBB\xBBx\"")
            << ok(utf8(envelope(stringKey, "\"\xEF\xBB\xBBx\""))) << none << Match::Exact
            << int(Success);
    QTest::newRow("serialize byte-order mark before the value")
            << serialize << QByteArray("\xEF\xBB\xBF[1]") << QByteArray("[1]\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("serialize object, sorted and compact")
            << serialize << QByteArray("{ \"b\" : [1, 2.5, \"x\", null, true],\n  \"a\" : {} }")
            << QByteArray("{\"a\":{},\"b\":[1,2.5,\"x\",null,true]}\n") << none << Match::Exact
            << int(Success);
    QTest::newRow("serialize map shaped like an envelope")
            << serialize << utf8(QStringLiteral("{ \"") + boolKey + QStringLiteral("\" : true }"))
            << ok(utf8(envelope(boolKey, "true"))) << none << Match::Exact << int(Success);
    QTest::newRow("serialize empty array") << serialize << QByteArray("[]") << QByteArray("[]\n")
                                           << none << Match::Exact << int(Success);
    QTest::newRow("serialize 1024 levels")
            << serialize << nestedArrays(1024) << ok(nestedArrays(1024)) << none << Match::Exact
            << int(Success);

    QTest::newRow("serialize 1025 levels")
            << serialize << nestedArrays(1025) << none
            << QByteArray("<stdin>:1:1025: nested deeper than 1024 levels\n") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize lone null")
            << serialize << QByteArray("  null") << none
            << QByteArray("<stdin>:1:3: a lone null cannot travel: the single-value envelope "
                          "holds a bool, a number or a string\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize second lone value")
            << serialize << QByteArray("1 2") << none
            << QByteArray("<stdin>:1:3: unexpected text after the value\n") << Match::Exact
            << int(Refused);
    // Qt reads this one as an array of two.
    QTest::newRow("serialize two lone values, comma between")
            << serialize << QByteArray("1,2") << none
            << QByteArray("<stdin>:1:2: unexpected text after the value\n") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize garbage after an array")
            << serialize << QByteArray("[1] x") << none
            << QByteArray("<stdin>:1:5: unexpected text after the value\n") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize empty text")
            << serialize << QByteArray() << none
            << QByteArray("<stdin>:1:1: no JSON value: the text is empty\n") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize white space only")
            << serialize << QByteArray(" \n\t") << none
            << QByteArray("<stdin>:2:2: no JSON value: the text holds only white space\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize misspelt literal")
            << serialize << QByteArray("tru") << none
            << QByteArray("<stdin>:1:1: invalid literal: JSON has true, false and null\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize unterminated lone string")
            << serialize << QByteArray("\"abc") << none
            << QByteArray("<stdin>:1:1: unterminated string: no closing quotation mark\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize missing value on line 3")
            << serialize << QByteArray("{\n  \"a\": 1,\n  \"b\": }") << none
            << QByteArray("<stdin>:3:8: ") << Match::Contains << int(Refused);
    QTest::newRow("serialize columns count characters")
            << serialize << QByteArray("[\"\xC3\xA9\", x]") << none << QByteArray("<stdin>:1:7: ")
            << Match::Contains << int(Refused);
    QTest::newRow("serialize CR LF is one line break")
            << serialize << QByteArray("[1,\r\n x]") << none << QByteArray("<stdin>:2:2: ")
            << Match::Contains << int(Refused);

    // A refusal points at the first character of what cannot be read, with
    // the tool's own words, whichever Qt release refused the text.
    const auto refusedAt = [](const char *position, const char *message) {
        return QByteArray("<stdin>:") + position + ": " + message + '\n';
    };
    QTest::newRow("located: separator where a value should be")
            << serialize << QByteArray("[1,,2]") << none
            << refusedAt("1:4", "expected a value, not ','") << Match::Exact << int(Refused);
    QTest::newRow("located: separator opening an array")
            << serialize << QByteArray("[,1]") << none
            << refusedAt("1:2", "expected a value, not ','") << Match::Exact << int(Refused);
    QTest::newRow("located: separator opening an object")
            << serialize << QByteArray("{,}") << none
            << refusedAt("1:2", "expected a member name in quotes, not ','") << Match::Exact
            << int(Refused);
    QTest::newRow("located: name separator without a name")
            << parse << QByteArray("{:1}") << none
            << refusedAt("1:2", "expected a member name in quotes, not ':'") << Match::Exact
            << int(Refused);
    QTest::newRow("located: separator where a member value should be")
            << serialize << QByteArray("{\"a\":,}") << none
            << refusedAt("1:6", "expected a value, not ','") << Match::Exact << int(Refused);
    QTest::newRow("located: separator at the start of line 2")
            << serialize << QByteArray("[1,\n,2]") << none
            << refusedAt("2:1", "expected a value, not ','") << Match::Exact << int(Refused);
    QTest::newRow("located: a lone CR ends a line")
            << serialize << QByteArray("[1,\r,2]") << none
            << refusedAt("2:1", "expected a value, not ','") << Match::Exact << int(Refused);
    QTest::newRow("located: misspelt literal inside an array")
            << parse << QByteArray("[true, fals]") << none
            << refusedAt("1:8", "invalid literal: JSON has true, false and null") << Match::Exact
            << int(Refused);
    QTest::newRow("located: number too large, at its first digit")
            << serialize << QByteArray("[1, 1e400]") << none
            << refusedAt("1:5", "number out of the range of a double") << Match::Exact
            << int(Refused);
    QTest::newRow("located: lone number too large")
            << serialize << QByteArray("-1e400") << none
            << refusedAt("1:1", "number out of the range of a double") << Match::Exact
            << int(Refused);
    QTest::newRow("located: member name without its value at the end")
            << serialize << QByteArray("{\"a\"") << none
            << refusedAt("1:5", "the text ends where ':' after the member name is expected")
            << Match::Exact << int(Refused);
    QTest::newRow("located: missing separator between elements")
            << serialize << QByteArray("[1 2]") << none
            << refusedAt("1:4", "expected ',' or ']', not '2'") << Match::Exact << int(Refused);
    QTest::newRow("located: short \\u escape")
            << serialize << QByteArray(R"(["a\u12"])") << none
            << refusedAt("1:4", "invalid escape: \\u takes four hex digits") << Match::Exact
            << int(Refused);
    // Qt reads \q as q; the culprit is the stray separator after it.
    QTest::newRow("located: past an escape that Qt allows")
            << serialize << QByteArray(R"(["\q", ,])") << none
            << refusedAt("1:8", "expected a value, not ','") << Match::Exact << int(Refused);
    // Qt takes the first byte after the backslash alone and then refuses the
    // rest of the character as ill-formed UTF-8, which the text is not.
    QTest::newRow("located: backslash before a non-ASCII character")
            << serialize << QByteArray("[\"\\\xC3\xA9\"]") << none
            << refusedAt("1:3", "invalid escape: a backslash before U+00E9") << Match::Exact
            << int(Refused);
    // Positions count the text as given, not Qt's copy with \ufeff in it.
    QTest::newRow("located: parse, after a string opening with U+FEFF")
            << parse << QByteArray("[\"\xEF\xBB\xBF\", \"\\\xC3\xA9\"]") << none
            << refusedAt("1:8", "invalid escape: a backslash before U+00E9") << Match::Exact
            << int(Refused);
    QTest::newRow("located: lone number with trailing letter")
            << serialize << QByteArray("42x") << none
            << refusedAt("1:3", "unexpected text after the value") << Match::Exact << int(Refused);
    QTest::newRow("located: lone literal with trailing letter")
            << serialize << QByteArray("truex") << none
            << refusedAt("1:5", "unexpected text after the value") << Match::Exact << int(Refused);
    QTest::newRow("located: lone number with two points")
            << serialize << QByteArray("1.5.2") << none
            << refusedAt("1:4", "unexpected text after the value") << Match::Exact << int(Refused);
    QTest::newRow("located: the text ends where a value should be")
            << serialize << QByteArray("[1,") << none
            << refusedAt("1:4", "the text ends where a value is expected") << Match::Exact
            << int(Refused);
    QTest::newRow("located: past empty containers and numbers of every form")
            << serialize
            << QByteArray("[[], {}, {\"a\": 0},\t1e+5, 1E-5, .5, -0.5e5, \"\\u0041\", x]") << none
            << refusedAt("1:54", "expected a value, not 'x'") << Match::Exact << int(Refused);
    // Where the text ends early, the message says what was still expected.
    QTest::newRow("located: the text ends in an empty array")
            << serialize << QByteArray("[") << none
            << refusedAt("1:2", "the text ends where a value is expected") << Match::Exact
            << int(Refused);
    QTest::newRow("located: the text ends in an empty object")
            << serialize << QByteArray("{") << none
            << refusedAt("1:2", "the text ends where a member name in quotes is expected")
            << Match::Exact << int(Refused);
    QTest::newRow("located: the text ends after an element")
            << serialize << QByteArray("[1") << none
            << refusedAt("1:3", "the text ends where ',' or ']' is expected") << Match::Exact
            << int(Refused);
    QTest::newRow("located: the text ends after a member")
            << serialize << QByteArray("{\"a\":1") << none
            << refusedAt("1:7", "the text ends where ',' or '}' is expected") << Match::Exact
            << int(Refused);
    QTest::newRow("located: the text ends after a backslash")
            << serialize << QByteArray("[\"\\") << none
            << refusedAt("1:2", "unterminated string: no closing quotation mark") << Match::Exact
            << int(Refused);
    QTest::newRow("located: the text ends in a \\u escape")
            << serialize << QByteArray("[\"\\u12") << none
            << refusedAt("1:3", "invalid escape: \\u takes four hex digits") << Match::Exact
            << int(Refused);
    QTest::newRow("located: the text ends after a minus")
            << serialize << QByteArray("-") << none << refusedAt("1:1", "invalid number")
            << Match::Exact << int(Refused);
    QTest::newRow("located: the text ends after an exponent")
            << serialize << QByteArray("[1e") << none << refusedAt("1:2", "invalid number")
            << Match::Exact << int(Refused);
    QTest::newRow("located: the text ends after a CR")
            << serialize << QByteArray("[1,\r") << none
            << refusedAt("2:1", "the text ends where a value is expected") << Match::Exact
            << int(Refused);
    QTest::newRow("located: minus and exponent without digits")
            << serialize << QByteArray("[-e5]") << none << refusedAt("1:2", "invalid number")
            << Match::Exact << int(Refused);
    QTest::newRow("located: member name without a colon")
            << serialize << QByteArray("{\"a\" 1}") << none
            << refusedAt("1:6", "expected ':' after the member name, not '1'") << Match::Exact
            << int(Refused);
    // A character that cannot be shown as it is gets its code point.
    QTest::newRow("located: control character named")
            << serialize << QByteArray("[1 \x01]") << none
            << refusedAt("1:4", "expected ',' or ']', not U+0001") << Match::Exact << int(Refused);
    QTest::newRow("located: two-byte character named")
            << serialize << QByteArray("[1 \xC3\xA9]") << none
            << refusedAt("1:4", "expected ',' or ']', not U+00E9") << Match::Exact << int(Refused);
    QTest::newRow("located: three-byte character named")
            << serialize << QByteArray("[1 \xE2\x82\xAC]") << none
            << refusedAt("1:4", "expected ',' or ']', not U+20AC") << Match::Exact << int(Refused);
    QTest::newRow("located: four-byte character named")
            << serialize << QByteArray("[1 \xF0\x9F\x98\x80]") << none
            << refusedAt("1:4", "expected ',' or ']', not U+1F600") << Match::Exact << int(Refused);
    QTest::newRow("located: unterminated member name")
            << serialize << QByteArray(R"({"a)") << none
            << refusedAt("1:2", "unterminated string: no closing quotation mark") << Match::Exact
            << int(Refused);
    QTest::newRow("located: missing separator between members")
            << serialize << QByteArray(R"({"a":1 "b":2})") << none
            << refusedAt("1:8", "expected ',' or '}', not '\"'") << Match::Exact << int(Refused);
    QTest::newRow("located: minus without digits")
            << serialize << QByteArray("[-]") << none << refusedAt("1:2", "invalid number")
            << Match::Exact << int(Refused);
    // Qt takes the backslash and the lead byte apart from the byte after it.
    QTest::newRow("refused: backslash before a non-ASCII character")
            << serialize << QByteArray("[\"\\\xC3\xA9\"]") << none << QByteArray("<stdin>:1:")
            << Match::Contains << int(Refused);
    QTest::newRow("located: parse, lone number with trailing letter")
            << parse << QByteArray("42x") << none
            << refusedAt("1:3", "unexpected text after the value") << Match::Exact << int(Refused);

    // One UTF-8 byte-order mark may open the text (RFC 8259, section 8.1); a
    // second is no white space, and both commands refuse it alike.
    const QByteArray twoMarks
            = refusedAt("1:1", "expected a value, not U+FEFF (a byte-order mark)");
    QTest::newRow("serialize two byte-order marks")
            << serialize << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[1]") << none << twoMarks
            << Match::Exact << int(Refused);
    QTest::newRow("parse two byte-order marks")
            << parse << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[1]") << none << twoMarks
            << Match::Exact << int(Refused);
    QTest::newRow("parse two byte-order marks around a lone value")
            << parse
            << QByteArray("\xEF\xBB\xBF \xEF\xBB\xBF"
                          "1")
            << none << refusedAt("1:2", "expected a value, not U+FEFF (a byte-order mark)")
            << Match::Exact << int(Refused);
    // The library's refusal is explained on the text as given, mark and all.
    QTest::newRow("parse byte-order mark before a text the library refuses")
            << parse << QByteArray("\xEF\xBB\xBF\n [1,]") << none
            << refusedAt("2:5", "expected a value, not ']'") << Match::Exact << int(Refused);
    QTest::newRow("parse one byte-order mark")
            << parse << QByteArray("\xEF\xBB\xBF[1]") << QByteArray("[1]\n") << none << Match::Exact
            << int(Success);

    // UTF-32LE's mark begins with UTF-16LE's.
    QTest::newRow("serialize UTF-16BE")
            << serialize << QByteArray("\xFE\xFF\0[\0]", 6) << none
            << refusedAt("1:1", "the text is UTF-16BE; tolvane reads UTF-8") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize UTF-32LE")
            << serialize << QByteArray("\xFF\xFE\0\0[\0\0\0]\0\0\0", 12) << none
            << refusedAt("1:1", "the text is UTF-32LE; tolvane reads UTF-8") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize UTF-32BE")
            << serialize << QByteArray("\0\0\xFE\xFF\0\0\0[\0\0\0]", 12) << none
            << refusedAt("1:1", "the text is UTF-32BE; tolvane reads UTF-8") << Match::Exact
            << int(Refused);
    QTest::newRow("serialize invalid UTF-8")
            << serialize << QByteArray("[\"a\xff\"]") << none
            << QByteArray("<stdin>:1:4: invalid UTF-8 at byte offset 3: byte 0xff never occurs "
                          "in UTF-8\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize UTF-8 cut short")
            << serialize << QByteArray("\"\xC3") << none
            << QByteArray("<stdin>:1:2: invalid UTF-8 at byte offset 1: sequence cut short by the "
                          "end of the text\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize three-byte UTF-8 cut by a quotation mark")
            << serialize << QByteArray("[\"\xE4\xB8\"]") << none
            << QByteArray("<stdin>:1:3: invalid UTF-8 at byte offset 2: incomplete sequence: "
                          "0x22 after 0xb8\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize four-byte UTF-8 cut by a quotation mark")
            << serialize << QByteArray("[\"\xF1\x80\x80\"]") << none
            << QByteArray("<stdin>:1:3: invalid UTF-8 at byte offset 2: incomplete sequence: "
                          "0x22 after 0x80\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize overlong four-byte UTF-8")
            << serialize << QByteArray("[\"\xF0\x8F\xBF\xBF\"]") << none
            << QByteArray("<stdin>:1:3: invalid UTF-8 at byte offset 2: overlong encoding\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize overlong UTF-8")
            << serialize << QByteArray("[\"\xE0\x80\xAF\"]") << none
            << QByteArray("<stdin>:1:3: invalid UTF-8 at byte offset 2: overlong encoding\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize UTF-8 surrogate")
            << serialize << QByteArray("[\"\xED\xA0\x80\"]") << none
            << QByteArray("<stdin>:1:3: invalid UTF-8 at byte offset 2: encoded UTF-16 "
                          "surrogate\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize UTF-8 above U+10FFFF")
            << serialize << QByteArray("[\"\xF4\x90\x80\x80\"]") << none
            << QByteArray("<stdin>:1:3: invalid UTF-8 at byte offset 2: code point above "
                          "U+10FFFF\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize stray continuation byte after valid text")
            << serialize << QByteArray("[\"\xC3\xA9\",\n\"\x80\"]") << none
            << QByteArray("<stdin>:2:2: invalid UTF-8 at byte offset 8: stray continuation byte "
                          "0x80\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize Latin-1 file")
            << with(serialize, "%TMP%/latin1.json") << none << none
            << QByteArray("%TMP%/latin1.json:1:5: invalid UTF-8 at byte offset 4: byte 0xfc never "
                          "occurs in UTF-8\n")
            << Match::Exact << int(Refused);
    QTest::newRow("serialize example file")
            << with(serialize, "%EXAMPLES%/lone-values/greeting.json") << none
            << ok(utf8(envelope(stringKey, QString::fromUtf8("\"Grüße aus Tolvane\"")))) << none
            << Match::Exact << int(Success);

    // parse: the library's text in, ordinary JSON out.
    QTest::newRow("parse bool envelope")
            << parse << utf8(envelope(boolKey, "true")) << QByteArray("true\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("parse number envelope, - for stdin")
            << with(parse, "-") << utf8(envelope(numberKey, "42")) << QByteArray("42\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("parse string envelope")
            << parse << utf8(envelope(stringKey, "\"h\\u00e9\"")) << QByteArray("\"h\xC3\xA9\"\n")
            << none << Match::Exact << int(Success);
    QTest::newRow("parse number under the string key")
            << parse << utf8(envelope(stringKey, "42")) << QByteArray("\"42\"\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("parse string opening with U+FEFF")
            << parse << utf8(envelope(stringKey, "\"\\ufeffx\"")) << QByteArray("\"\\ufeffx\"\n")
            << none << Match::Exact << int(Success);
    QTest::newRow("parse U+FEFB opening a name and a value")
            << parse << QByteArray("{\"\xEF\xBB\xBBk\":\"\xEF\xBB\xBBv\"}")
            << QByteArray("{\"\xEF\xBB\xBBk\":\"\xEF\xBB\xBBv\"}\n") << none << Match::Exact
            << int(Success);
    QTest::newRow("parse string envelope opening with U+FEFB")
            << parse << utf8(envelope(stringKey, "\"\xEF\xBB\xBBx\""))
            << QByteArray("\"\xEF\xBB\xBBx\"\n") << none << Match::Exact << int(Success);
    QTest::newRow("parse map") << parse << QByteArray("{ \"b\": [1, 2.5], \"a\": null }")
                               << QByteArray("{\"a\":null,\"b\":[1,2.5]}\n") << none << Match::Exact
                               << int(Success);
    QTest::newRow("parse envelope below the top level")
            << parse << utf8(QLatin1Char('[') + envelope(boolKey, "true") + QLatin1Char(']'))
            << ok(utf8(QLatin1Char('[') + envelope(boolKey, "true") + QLatin1Char(']'))) << none
            << Match::Exact << int(Success);
    QTest::newRow("parse --pretty map")
            << pretty << QByteArray("{\"b\":[1,2.5],\"a\":null}")
            << QByteArray("{\n    \"a\": null,\n    \"b\": [\n        1,\n        2.5\n    ]\n}\n")
            << none << Match::Exact << int(Success);
    QTest::newRow("parse --pretty envelope")
            << pretty << utf8(envelope(boolKey, "false")) << QByteArray("false\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("parse --pretty empty containers on one line")
            << pretty << QByteArray("{\"a\":{},\"b\":[[],{}]}")
            << QByteArray("{\n    \"a\": {},\n    \"b\": [\n        [],\n        {}\n    ]\n}\n")
            << none << Match::Exact << int(Success);
    QTest::newRow("parse --pretty empty array") << pretty << QByteArray("[]") << QByteArray("[]\n")
                                                << none << Match::Exact << int(Success);
    QTest::newRow("parse --pretty brackets inside strings")
            << pretty << QByteArray(R"(["[\n]", "{\n    }"])")
            << QByteArray("[\n    \"[\\n]\",\n    \"{\\n    }\"\n]\n") << none << Match::Exact
            << int(Success);
    QTest::newRow("parse --types map")
            << types << QByteArray("{\"b\":[1,2.5,\"x\",true,{}],\"a\":null,\"c\":[]}")
            << QByteArray("QVariantMap {\n"
                          "    \"a\": std::nullptr_t null,\n"
                          "    \"b\": QVariantList [\n"
                          "        qlonglong 1,\n"
                          "        double 2.5,\n"
                          "        QString \"x\",\n"
                          "        bool true,\n"
                          "        QVariantMap {}\n"
                          "    ],\n"
                          "    \"c\": QVariantList []\n"
                          "}\n")
            << none << Match::Exact << int(Success);
    QTest::newRow("parse --types envelope")
            << types << utf8(envelope(numberKey, "42")) << QByteArray("double 42\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("parse --types string with escapes")
            << types << utf8(envelope(stringKey, R"("q\"\n\u0001\ufeff")"))
            << QByteArray("QString \"q\\\"\\n\\u0001\xEF\xBB\xBF\"\n") << none << Match::Exact
            << int(Success);
    // Six significant digits would give 0.123457, a different double.
    QTest::newRow("parse --types double beyond six digits")
            << types << QByteArray("{\"x\":0.1234567}")
            << QByteArray("QVariantMap {\n    \"x\": double 0.1234567\n}\n") << none << Match::Exact
            << int(Success);
    QTest::newRow("parse --types member name with escapes")
            << types << QByteArray(R"({"a\"b\u0001":1})")
            << QByteArray("QVariantMap {\n    \"a\\\"b\\u0001\": qlonglong 1\n}\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("parse NaN under the number key")
            << parse << utf8(envelope(numberKey, "\"nan\"")) << none
            << QByteArray("<stdin>:1:1: the value read is the number nan, which JSON cannot "
                          "represent (--types shows it)\n")
            << Match::Exact << int(Refused);
    QTest::newRow("parse --types NaN under the number key")
            << types << utf8(envelope(numberKey, "\"nan\"")) << QByteArray("double nan\n") << none
            << Match::Exact << int(Success);
    QTest::newRow("parse lone value")
            << parse << QByteArray("true") << none
            << QByteArray("<stdin>:1:1: a lone bool at the top level: Tolvane::parse reads an "
                          "object or an array, and a lone value only in its single-value "
                          "envelope\n")
            << Match::Exact << int(Refused);
    QTest::newRow("parse lone string") << parse << QByteArray("\"a\"") << none
                                       << QByteArray("<stdin>:1:1: a lone string at the top level")
                                       << Match::Contains << int(Refused);
    QTest::newRow("parse lone null")
            << parse << QByteArray("null") << none
            << QByteArray("<stdin>:1:1: a lone null at the top level: Tolvane::parse reads an "
                          "object or an array\n")
            << Match::Exact << int(Refused);
    QTest::newRow("parse lone number after blank lines")
            << parse << QByteArray("\n\n  42\n") << none
            << QByteArray("<stdin>:3:3: a lone number at the top level") << Match::Contains
            << int(Refused);
    QTest::newRow("parse lone value followed by garbage")
            << parse << QByteArray("\"a\" x") << none
            << QByteArray("<stdin>:1:5: unexpected text after the value\n") << Match::Exact
            << int(Refused);
    QTest::newRow("parse missing value")
            << parse << QByteArray("{\"a\":}") << none << QByteArray("<stdin>:1:6: ")
            << Match::Contains << int(Refused);
    QTest::newRow("parse 1025 levels")
            << parse << nestedArrays(1025) << none << QByteArray("<stdin>:1:1025: ")
            << Match::Contains << int(Refused);
    QTest::newRow("parse 1024 levels") << parse << nestedArrays(1024) << ok(nestedArrays(1024))
                                       << none << Match::Exact << int(Success);
    QTest::newRow("parse empty text")
            << parse << QByteArray() << none
            << QByteArray("<stdin>:1:1: no JSON value: the text is empty\n") << Match::Exact
            << int(Refused);
    QTest::newRow("parse invalid UTF-8 in a key")
            << parse << QByteArray("{\"k\xC3\":1}") << none
            << QByteArray("<stdin>:1:4: invalid UTF-8 at byte offset 3: incomplete sequence: "
                          "0x22 after 0xc3\n")
            << Match::Exact << int(Refused);
    QTest::newRow("parse UTF-16 file")
            << with(parse, "%TMP%/utf16.json") << none << none
            << QByteArray("%TMP%/utf16.json:1:1: the text is UTF-16LE; tolvane reads UTF-8\n")
            << Match::Exact << int(Refused);
    QTest::newRow("parse example settings")
            << with(parse, "%EXAMPLES%/settings.json") << none
            << QByteArray("{\"editor\":{\"fontFamily\":\"Fira "
                          "Code\",\"fontSize\":13,\"tabWidth\":4,\"wordWrap\":false},\"lastSync\":"
                          "null,\"recentFiles\":[\"/home/ada/notes.md\",\"/home/ada/Projekte/"
                          "\xC3\xBC"
                          "berblick.txt\"],\"theme\":\"dark\",\"volume\":0.8,\"window\":{"
                          "\"height\":800,\"maximized\":false,\"width\":1280}}\n")
            << none << Match::Exact << int(Success);
    QTest::newRow("parse example envelope written by hand")
            << with(types, "%EXAMPLES%/envelope-by-hand.json") << none << QByteArray("double 2.5\n")
            << none << Match::Exact << int(Success);
    QTest::newRow("parse error names the file")
            << with(parse, "%TMP%/bad.json") << none << none << QByteArray("%TMP%/bad.json:3:8: ")
            << Match::Contains << int(Refused);
    QTest::newRow("parse file after --")
            << QStringList {QStringLiteral("parse"), QStringLiteral("--"),
                            QStringLiteral("%TMP%/one.json")}
            << none << QByteArray("[1]\n") << none << Match::Exact << int(Success);
    QTest::newRow("parse empty file")
            << with(parse, "%TMP%/empty.json") << none << none
            << QByteArray("%TMP%/empty.json:1:1: no JSON value: the text is empty\n")
            << Match::Exact << int(Refused);

    // Files that cannot be read, and command lines that make no sense.
    QTest::newRow("missing file") << with(parse, "%TMP%/missing.json") << none << none
                                  << QByteArray("tolvane: cannot read %TMP%/missing.json: ")
                                  << Match::Contains << int(UsageOrFileError);
    QTest::newRow("directory as file") << with(serialize, "%TMP%") << none << none
                                       << QByteArray("tolvane: cannot read %TMP%: is a directory\n")
                                       << Match::Exact << int(UsageOrFileError);
    QTest::newRow("no command") << QStringList() << none << none
                                << QByteArray("tolvane: missing command: serialize or parse\n")
                                << Match::Contains << int(UsageOrFileError);
    QTest::newRow("unknown command")
            << QStringList {QStringLiteral("format")} << none << none
            << QByteArray("tolvane: unknown command 'format': expected serialize or parse\n")
            << Match::Contains << int(UsageOrFileError);
    QTest::newRow("too many arguments")
            << QStringList {QStringLiteral("parse"), QStringLiteral("a"), QStringLiteral("b")}
            << none << none << QByteArray("tolvane: unexpected argument 'b'\n") << Match::Contains
            << int(UsageOrFileError);
    QTest::newRow("unknown option")
            << QStringList {QStringLiteral("--bogus"), QStringLiteral("parse")} << none << none
            << QByteArray("bogus") << Match::Contains << int(UsageOrFileError);
    // A QCoreApplication has no Qt options for it to show.
    QTest::newRow("--help-all is no option")
            << QStringList {QStringLiteral("--help-all")} << none << none
            << QByteArray("tolvane: Unknown option 'help-all'.\n") << Match::Contains
            << int(UsageOrFileError);
    QTest::newRow("--pretty with serialize")
            << with(serialize, "--pretty") << QByteArray("[]") << none
            << QByteArray("tolvane: --pretty applies to parse only") << Match::Contains
            << int(UsageOrFileError);
    QTest::newRow("--types with serialize")
            << with(serialize, "--types") << QByteArray("[]") << none
            << QByteArray("tolvane: --types applies to parse only") << Match::Contains
            << int(UsageOrFileError);
    QTest::newRow("--pretty with --types")
            << with(pretty, "--types") << QByteArray("{}") << none
            << QByteArray("tolvane: --pretty and --types exclude each other") << Match::Contains
            << int(UsageOrFileError);
    // Often an unset shell variable: reading standard input instead would hang.
    QTest::newRow("empty file name")
            << with(parse, "") << QByteArray("[]") << none
            << QByteArray("tolvane: the file name is empty; - stands for standard input\n")
            << Match::Contains << int(UsageOrFileError);
    QTest::newRow("--version") << QStringList {QStringLiteral("--version")} << none
                               << QByteArray("tolvane " TOLVANE_VERSION_STRING "\n") << none
                               << Match::Exact << int(Success);
}

void tst_Tool::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(Match, errorsMatch);
    QFETCH(int, status);

    for (QString &argument : arguments)
        argument = expand(argument);
    errors = expand(QString::fromUtf8(errors)).toUtf8();

    const Result result = run(arguments, input);
    QCOMPARE(result.err.isEmpty(), errors.isEmpty());
    if (errorsMatch == Match::Exact)
        QCOMPARE(result.err, errors);
    else
        QVERIFY2(result.err.contains(errors), result.err.constData());
    // Nothing at all on standard output when anything failed.
    QCOMPARE(result.out, output);
    QCOMPARE(result.status, status);
}

void tst_Tool::help()
{
    const Result result = run({QStringLiteral("--help")}, {});
    QCOMPARE(result.status, int(Success));
    QCOMPARE(result.err, QByteArray());
    for (const char *expected :
         {"Usage:", "serialize", "parse", "--pretty", "--types", "standard input", "Exit status"})
        QVERIFY2(result.out.contains(expected), expected);
}

void tst_Tool::standardInputFromFile()
{
    // A redirected file, as `tolvane parse < settings.json` gives it.
    const QString settings = QStringLiteral(TOLVANE_EXAMPLES_DIR "/settings.json");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Result result = run({QStringLiteral("parse")}, {},
                              [&](QProcess &process) { process.setStandardInputFile(settings); });
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, int(Success));
    // The sample is stored as the library writes it: parsing it and writing it
    // as ordinary compact JSON gives the same bytes.
    QCOMPARE(result.out, file.readAll());
}

void tst_Tool::standardInputUnreadable()
{
#ifdef Q_OS_WIN
    QSKIP("needs a folder opened as a file, which only POSIX systems allow");
#else
    // `tolvane parse < folder`: the shell opens it, reading it fails.
    const Result result = run({QStringLiteral("parse")}, {}, [this](QProcess &process) {
        process.setStandardInputFile(m_dir.path());
    });
    QVERIFY2(result.err.startsWith("tolvane: cannot read <stdin>: "), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.status, int(UsageOrFileError));
#endif
}

void tst_Tool::exampleRoundTrips_data()
{
    QTest::addColumn<QString>("file");
    const QDir lone(QStringLiteral(TOLVANE_EXAMPLES_DIR "/lone-values"));
    const QStringList names = lone.entryList({QStringLiteral("*.json")}, QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << lone.filePath(name);
}

void tst_Tool::exampleRoundTrips()
{
    QFETCH(QString, file);
    QFile sample(file);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray original = sample.readAll();

    const Result written = run({QStringLiteral("serialize"), file}, {});
    QCOMPARE(written.status, int(Success));
    QVERIFY(written.out.startsWith("{\""));
    const Result read = run({QStringLiteral("parse")}, written.out);
    QCOMPARE(read.status, int(Success));
    QCOMPARE(read.out, original);
}

void tst_Tool::outputCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    const QByteArray small("[1]");
    QTest::newRow("serialize") << QStringList {QStringLiteral("serialize")} << small;
    // Past the stream's buffer the write itself fails, not only the flush.
    QTest::newRow("serialize, more than a buffer")
            << QStringList {QStringLiteral("serialize")}
            << QByteArray("[\"") + QByteArray(1 << 17, 'a') + QByteArray("\"]");
    QTest::newRow("parse --pretty")
            << QStringList {QStringLiteral("parse"), QStringLiteral("--pretty")} << small;
    QTest::newRow("--help") << QStringList {QStringLiteral("--help")} << small;
    QTest::newRow("--version") << QStringList {QStringLiteral("--version")} << small;
}

void tst_Tool::outputCannotBeWritten()
{
#ifdef Q_OS_WIN
    // Under Wine, /dev/full would name a file on drive Z:.
    QSKIP("needs /dev/full, a device that refuses every write; Windows has none");
#else
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full, a device that refuses every write");
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    const Result result = run(arguments, input, [](QProcess &process) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    });
    QCOMPARE(result.status, int(UsageOrFileError));
    QVERIFY2(result.err.startsWith("tolvane: cannot write the output: "), result.err.constData());
#endif
}

void tst_Tool::closedStandardStream_data()
{
    QTest::addColumn<int>("descriptor");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("status");

    // With 1 closed, the next descriptor the tool opened would take number 1
    // and the output would go there instead.
    QTest::newRow("standard output")
            << 1 << false << QByteArray() << QByteArray("tolvane: standard output is closed\n")
            << int(UsageOrFileError);
    QTest::newRow("standard input, read")
            << 0 << false << QByteArray() << QByteArray("tolvane: standard input is closed\n")
            << int(UsageOrFileError);
    QTest::newRow("standard input, not needed")
            << 0 << true << QByteArray("[1]\n") << QByteArray() << int(Success);
    // Nothing can be said; the status tells.
    QTest::newRow("standard error")
            << 2 << true << QByteArray() << QByteArray() << int(UsageOrFileError);
}

void tst_Tool::closedStandardStream()
{
    QFETCH(int, descriptor);
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(int, status);
#ifdef Q_OS_WIN
    using WineVersion = const char *(__cdecl *)();
    const auto wineVersion = reinterpret_cast<WineVersion>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    if (wineVersion && std::atoi(wineVersion()) > 8)
        QSKIP("wine 10 hands a child started with an invalid standard handle its own descriptor "
              "in its place, so the child cannot be started without the stream");
#endif

    const QString file = m_dir.filePath(QStringLiteral("one.json"));
    QStringList arguments {QStringLiteral("parse")};
    if (fromFile)
        arguments << file;
    const Result result = run(arguments, {}, [descriptor](QProcess &process) {
#ifdef Q_OS_WIN
        // Not a null handle: wine 8 hands the child its own descriptor in place of one.
        process.setCreateProcessArgumentsModifier(
                [descriptor](QProcess::CreateProcessArguments *create) {
                    HANDLE *const handles[]
                            = {&create->startupInfo->hStdInput, &create->startupInfo->hStdOutput,
                               &create->startupInfo->hStdError};
                    *handles[descriptor] = INVALID_HANDLE_VALUE;
                });
#else
        process.setChildProcessModifier([descriptor] { ::close(descriptor); });
#endif
    });
    QCOMPARE(result.err, errors);
    QCOMPARE(result.out, output);
    QCOMPARE(result.status, status);
}

void tst_Tool::readerGoneAway()
{
    // The reader, a run that ends at its usage error without reading, is gone
    // before the writer has its input and so before it writes.
    struct Pipeline
    {
        QProcess reader;
        QProcess writer;
    };
#ifdef Q_OS_WIN
    // wine breaks the pipe of a process that has ended a moment later; a
    // write before then lands. A tool that ignored the broken pipe would
    // succeed on every try.
    constexpr int tries = 5;
#else
    constexpr int tries = 1;
#endif
    std::unique_ptr<Pipeline> pipeline;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        pipeline = std::make_unique<Pipeline>();
        QProcess &reader = pipeline->reader;
        QProcess &writer = pipeline->writer;
        writer.setProgram(QStringLiteral(TOLVANE_TOOL));
        writer.setArguments({QStringLiteral("parse")});
        reader.setProgram(QStringLiteral(TOLVANE_TOOL));
        reader.setArguments({QStringLiteral("no-such-command")});
        writer.setStandardOutputProcess(&reader);
        reader.start();
        writer.start();
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY(writer.waitForStarted());
#ifdef Q_OS_WIN
        QTest::qSleep(200 * attempt);
#endif
        writer.write("[1]");
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(60000));
        const bool landed = writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
        if (!landed || attempt == tries)
            break;
        qWarning("the write landed before the pipe broke (attempt %d)", attempt);
    }
    QCOMPARE(pipeline->writer.readAllStandardError(), QByteArray());
#ifdef Q_OS_WIN
    QCOMPARE(pipeline->writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pipeline->writer.exitCode(), int(UsageOrFileError));
#else
    QCOMPARE(pipeline->writer.exitStatus(), QProcess::CrashExit);
    QCOMPARE(pipeline->writer.exitCode(), SIGPIPE);
#endif
}

void tst_Tool::closedInShellUnderWine_data()
{
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("standard output")
            << QStringLiteral(">&-") << QByteArray("tolvane: standard output is closed\n");
    QTest::newRow("standard error") << QStringLiteral("2>&-") << QByteArray();
}

// A shell under wine closes a stream of a Windows program it starts by
// handing over a handle whose writes fail with ERROR_INVALID_HANDLE: a
// handle, unlike the missing one of closedStandardStream.
void tst_Tool::closedInShellUnderWine()
{
#ifndef TOLVANE_WINE
    QSKIP("needs a POSIX shell that starts Windows programs through wine");
#else
    QFETCH(QString, redirection);
    QFETCH(QByteArray, errors);
    // wine names the host's folders on drive Z:, and the shell knows them
    // without it.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/tst_tool-XXXXXX"));
    QVERIFY(dir.isValid());
    if (!dir.path().startsWith(QLatin1String("Z:/"), Qt::CaseInsensitive))
        QSKIP("needs the build folder on wine's drive Z:");
    const auto hostPath
            = [&dir](const char *name) { return dir.filePath(QLatin1String(name)).mid(2); };
    QFile input(dir.filePath(QStringLiteral("input.json")));
    QVERIFY(input.open(QIODevice::WriteOnly) && input.write("[1]") == 3);
    input.close();

    const QStringList arguments {
            QStringLiteral("Z:\\bin\\sh"),
            QStringLiteral("-c"),
            QStringLiteral("\"$0\" \"$1\" parse <\"$2\" >\"$3\" 2>\"$4\" %1; echo $? >\"$5.part\"; "
                           "mv \"$5.part\" \"$5\"")
                    .arg(redirection),
            QStringLiteral(TOLVANE_WINE),
            QStringLiteral(TOLVANE_TOOL),
            hostPath("input.json"),
            hostPath("out"),
            hostPath("err"),
            hostPath("status")};
    QString commandLine;
    for (QString argument : arguments)
        commandLine += QLatin1Char('"') + argument.replace(QLatin1Char('"'), QLatin1String("\\\""))
                + QStringLiteral("\" ");
    // Not QProcess: wine gives a host program no process that can be waited
    // for, so the shell's last step, a file renamed into place, tells.
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    QVERIFY(CreateProcessW(nullptr, reinterpret_cast<wchar_t *>(commandLine.data()), nullptr,
                           nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const QString status = dir.filePath(QStringLiteral("status"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(status), 120000);

    const auto contents = [&dir](const char *name) {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    QCOMPARE(contents("err"), errors);
    QCOMPARE(contents("out"), QByteArray());
    QCOMPARE(contents("status"), QByteArray("2\n"));
#endif
}

// A named pipe whose reader disconnected it, as wine's pipe to a shell's
// reader behaves once that reader has gone: ERROR_PIPE_NOT_CONNECTED.
void tst_Tool::readerDisconnected()
{
#ifndef Q_OS_WIN
    QSKIP("needs a Windows named pipe, which its reader can disconnect");
#else
    const QString name
            = QStringLiteral("\\\\.\\pipe\\tst_tool-%1").arg(QCoreApplication::applicationPid());
    const auto path = reinterpret_cast<const wchar_t *>(name.utf16());
    const HANDLE reader = CreateNamedPipeW(path, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                           4096, 4096, 0, nullptr);
    QVERIFY(reader != INVALID_HANDLE_VALUE);
    SECURITY_ATTRIBUTES inherited {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE writer
            = CreateFileW(path, GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    const auto closeHandles = qScopeGuard([&] {
        CloseHandle(writer);
        CloseHandle(reader);
    });
    QVERIFY(writer != INVALID_HANDLE_VALUE);
    QVERIFY(DisconnectNamedPipe(reader));
    const Result result = run({QStringLiteral("parse")}, "[1]", [writer](QProcess &process) {
        process.setCreateProcessArgumentsModifier(
                [writer](QProcess::CreateProcessArguments *create) {
                    create->startupInfo->hStdOutput = writer;
                });
    });
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, int(UsageOrFileError));
#endif
}

void tst_Tool::fileNameNotUtf8()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names files in UTF-16, which QString holds whole");
#else
    // Latin-1 "latü.json": no QString holds these bytes, so neither can the
    // arguments QProcess passes; a shell passes them as they are.
    const QByteArray good = QFile::encodeName(m_dir.path()) + "/lat\xfc.json";
    const QByteArray bad = QFile::encodeName(m_dir.path()) + "/lat\xfc-bad.json";
    // QTemporaryDir cannot remove what QString cannot name.
    const auto removeFiles = qScopeGuard([&] {
        ::unlink(good.constData());
        ::unlink(bad.constData());
    });
    for (const auto &[name, text] :
         {std::pair {good, QByteArray("[1]")}, std::pair {bad, QByteArray("[1,]")}}) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    }
    const QString prefix = m_dir.filePath(QStringLiteral("lat"));
    const auto runOn = [&prefix](const QString &suffix) {
        const QString script
                = QStringLiteral("exec \"$0\" parse \"$1$(printf '\\374')%1\"").arg(suffix);
        return run({}, {}, [&](QProcess &process) {
            process.setProgram(QStringLiteral("/bin/sh"));
            process.setArguments(QStringList {QStringLiteral("-c"), script,
                                              QStringLiteral(TOLVANE_TOOL), prefix});
        });
    };
    const Result read = runOn(QStringLiteral(".json"));
    QCOMPARE(read.err, QByteArray());
    QCOMPARE(read.out, QByteArray("[1]\n"));
    QCOMPARE(read.status, int(Success));
    // The message names the file with the bytes given, so that it can be found.
    const Result refused = runOn(QStringLiteral("-bad.json"));
    QCOMPARE(refused.err, bad + ":1:4: expected a value, not ']'\n");
    QCOMPARE(refused.status, int(Refused));
#endif
}

// Escapes grow a text sixfold: 360 MB of control characters in strings are
// written as 2 GiB, which Qt before 6.11 could not read back.
void tst_Tool::serializeWritesMoreThanQtReads()
{
#ifdef Q_OS_WIN
    QSKIP("needs gigabytes in a process of its own, which wine does not give quickly");
#else
    if (QLibraryInfo::version() >= QVersionNumber(6, 11))
        QSKIP("Qt 6.11 reads texts past 2 GiB; the 2 GiB would be written");
    REQUIRE_MEMORY(6 * TestMemory::gib);
    const QByteArray chunk = '"' + QByteArray(1 << 20, '\x01') + "\",";
    // Each chunk is written as 6 MiB and 3 bytes.
    const int chunks = 342;
    QByteArray text;
    text.reserve(2 + chunks * chunk.size());
    text.append('[');
    for (int i = 0; i < chunks; ++i)
        text.append(chunk);
    text.back() = ']';

    const Result result = run({QStringLiteral("serialize")}, text);
    QVERIFY2(result.err.startsWith("<stdin>:1:1: "), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.status, int(Refused));
#endif
}

QTEST_GUILESS_MAIN(tst_Tool)

#include "tst_tool.moc"

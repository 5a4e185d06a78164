// SPDX-License-Identifier: MIT
// Every test vector in docs/envelope-format.md is checked against the library,
// so that the document that other implementations follow cannot drift from
// what the library writes and reads.
#include "support/formatvectors.h"
#include "testchecks.h"

#include <tolvane.h>

#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qnumeric.h>
#include <QtTest/qtest.h>

using namespace FormatVectors;
using namespace TestValues;

namespace {

QByteArray describe(const QVariant &value)
{
    QByteArray text = value.metaType().name() + QByteArray(" ");
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return text + QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    if (value.typeId() == QMetaType::Double)
        return text + QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return text + value.toString().toUtf8();
}

// Compared with a cell as it stands in the table, before content() is applied to it.
const QString refused = QStringLiteral("refused");

// parse() of `text` gives the value in the document's notation, of exactly its type.
void verifyReadAs(const QString &text, const QString &type, const QString &notation)
{
    QVariant expected;
    QVERIFY2(makeValue(type, notation, expected),
             "the value read is not in the notation of its type");
    // Starting from the marker value keeps a parse() that returns true without storing a result
    // from looking like an empty QVariant.
    QVariant read = untouchedValue;
    QVERIFY(Tolvane::parse(text, read));
    QVERIFY2(sameValue(read, expected), ("read " + describe(read)).constData());
}

} // namespace

// Each row of the document's "writing" and "reading" tables becomes one data row, carried as its
// raw cells. The test functions decode the cells and pick the check, so a malformed row fails
// under its own tag.
class tst_EnvelopeFormat : public QObject
{
    Q_OBJECT

private slots:
    void tablesFound();
    void writing_data();
    void writing();
    void reading_data();
    void reading();
};

void tst_EnvelopeFormat::tablesFound()
{
    QVERIFY2(QFile::exists(QStringLiteral(TOLVANE_FORMAT_DOC)), TOLVANE_FORMAT_DOC);
    // A renamed marker or a broken table must not pass as "no vectors".
    QVERIFY(vectorTable(QStringLiteral(TOLVANE_FORMAT_DOC), QStringLiteral("writing")).size()
            >= 20);
    QVERIFY(vectorTable(QStringLiteral(TOLVANE_FORMAT_DOC), QStringLiteral("reading")).size()
            >= 20);
}

void tst_EnvelopeFormat::writing_data()
{
    QTest::addColumn<QStringList>("cells");
    for (const VectorRow &row :
         vectorTable(QStringLiteral(TOLVANE_FORMAT_DOC), QStringLiteral("writing"))) {
        // The tag carries the row's line in the document, so a failure leads straight to it.
        // value() gives an empty string for a cell that does not exist, so a short row still gets
        // a tag and then fails the size check in writing().
        QTest::addRow("line %d: %s %s", row.line, qPrintable(content(row.cells.value(0))),
                      qPrintable(content(row.cells.value(1))))
                << row.cells;
    }
}

void tst_EnvelopeFormat::writing()
{
    QFETCH(QStringList, cells);
    // Must come before the at() calls, which need the index to exist. The cells are type,
    // notation, written text or "refused", then the type and notation read back. Refused rows need
    // all five too.
    QCOMPARE(cells.size(), 5);

    QVariant value;
    QVERIFY2(makeValue(content(cells.at(0)), content(cells.at(1)), value),
             "the value is not in the notation of its type");
    if (cells.at(2) == refused) {
        verifySerializeRefused(value);
        return;
    }
    const QString text = content(cells.at(2));
    verifySerialized(value, text);
    // A failed check inside verifySerialized() returns only from that helper, so without this test
    // the reading step would still run after a failed write.
    if (QTest::currentTestFailed())
        return;
    verifyReadAs(text, content(cells.at(3)), content(cells.at(4)));
}

void tst_EnvelopeFormat::reading_data()
{
    QTest::addColumn<QStringList>("cells");
    for (const VectorRow &row :
         vectorTable(QStringLiteral(TOLVANE_FORMAT_DOC), QStringLiteral("reading")))
        QTest::addRow("line %d: %s", row.line, qPrintable(content(row.cells.value(0))))
                << row.cells;
}

void tst_EnvelopeFormat::reading()
{
    QFETCH(QStringList, cells);
    // Text, then type or "refused", then notation. The third cell must be present even in a
    // refused row, where it goes unused.
    QCOMPARE(cells.size(), 3);

    const QString text = content(cells.at(0));
    if (cells.at(1) == refused)
        verifyParseRefused(text);
    else
        verifyReadAs(text, content(cells.at(1)), content(cells.at(2)));
}

QTEST_APPLESS_MAIN(tst_EnvelopeFormat)

#include "tst_envelopeformat.moc"

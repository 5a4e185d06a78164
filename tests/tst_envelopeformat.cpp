// SPDX-License-Identifier: MIT
// Every test vector in docs/envelope-format.md is checked against the library,
// so that the document that other implementations follow cannot drift from
// what the library writes and reads.
#include "testchecks.h"

#include <tolvane.h>

#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qnumeric.h>
#include <QtTest/qtest.h>

using namespace TestValues;

namespace {

struct VectorRow
{
    int line = 0;
    QStringList cells;
};

QStringList splitRow(const QString &line)
{
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size()
            && line.at(i + 1) == QLatin1Char('|')) {
            cell += QLatin1Char('|'); // GitHub's table escape, also inside code spans
            ++i;
        } else if (line.at(i) == QLatin1Char('|')) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += line.at(i);
        }
    }
    cells << cell.trimmed();
    // The leading and trailing pipes leave an empty cell at each end.
    cells.removeFirst();
    cells.removeLast();
    return cells;
}

// The rows of the table that follows `<!-- test-vectors: name -->`, without
// its header and separator lines.
QList<VectorRow> vectorTable(const QString &name)
{
    QFile file(QStringLiteral(TOLVANE_FORMAT_DOC));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QByteArray marker = "<!-- test-vectors: " + name.toUtf8() + " -->";
    QList<VectorRow> rows;
    qsizetype i = lines.indexOf(marker);
    if (i < 0)
        return {};
    for (i += 3; i < lines.size() && lines.at(i).startsWith('|'); ++i)
        rows.append({int(i + 1), splitRow(QString::fromUtf8(lines.at(i)))});
    return rows;
}

// A code span stands for its exact content; anything else is a plain word.
QString content(const QString &cell)
{
    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('`')) && cell.endsWith(QLatin1Char('`')))
        return cell.mid(1, cell.size() - 2);
    return cell;
}

bool jsonString(const QString &notation, QString &text)
{
    const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray("[" + notation.toUtf8() + "]"));
    if (document.isNull() || document.array().size() != 1 || !document.array().at(0).isString())
        return false;
    text = document.array().at(0).toString();
    return true;
}

// A value in the document's notation for its type.
bool makeValue(const QString &type, const QString &notation, QVariant &value)
{
    bool ok = false;
    if (type == QLatin1String("bool")) {
        ok = notation == QLatin1String("true") || notation == QLatin1String("false");
        value = QVariant(notation == QLatin1String("true"));
    } else if (type == QLatin1String("int")) {
        value = QVariant(notation.toInt(&ok));
    } else if (type == QLatin1String("uint")) {
        value = QVariant(notation.toUInt(&ok));
    } else if (type == QLatin1String("qlonglong")) {
        value = QVariant(notation.toLongLong(&ok));
    } else if (type == QLatin1String("qulonglong")) {
        value = QVariant(notation.toULongLong(&ok));
    } else if (type == QLatin1String("double") || type == QLatin1String("float")) {
        double number = 0;
        if (notation == QLatin1String("nan")) {
            number = qQNaN();
            ok = true;
        } else if (notation == QLatin1String("inf") || notation == QLatin1String("-inf")) {
            number = notation.startsWith(QLatin1Char('-')) ? -qInf() : qInf();
            ok = true;
        } else {
            number = notation.toDouble(&ok);
        }
        value = type == QLatin1String("float") ? QVariant(float(number)) : QVariant(number);
    } else if (type == QLatin1String("QString")) {
        QString text;
        ok = jsonString(notation, text);
        value = QVariant(text);
    } else if (type == QLatin1String("QByteArray")) {
        if (notation.startsWith(QLatin1String("hex:"))) {
            value = QVariant(QByteArray::fromHex(notation.mid(4).toLatin1()));
            ok = true;
        } else {
            QString text;
            ok = jsonString(notation, text);
            value = QVariant(text.toUtf8());
        }
    } else if (type == QLatin1String("QVariantMap") || type == QLatin1String("QVariantList")) {
        const QJsonDocument document = QJsonDocument::fromJson(notation.toUtf8());
        value = document.toVariant();
        ok = !document.isNull() && QLatin1String(value.metaType().name()) == type;
    } else if (type == QLatin1String("std::nullptr_t")) {
        ok = notation == QLatin1String("null");
        value = QVariant::fromValue(nullptr);
    }
    return ok;
}

QByteArray describe(const QVariant &value)
{
    QByteArray text = value.metaType().name() + QByteArray(" ");
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return text + QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    if (value.typeId() == QMetaType::Double)
        return text + QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return text + value.toString().toUtf8();
}

const QString refused = QStringLiteral("refused");

// parse() of `text` gives the value in the document's notation, of exactly its type.
void verifyReadAs(const QString &text, const QString &type, const QString &notation)
{
    QVariant expected;
    QVERIFY2(makeValue(type, notation, expected),
             "the value read is not in the notation of its type");
    QVariant read = untouchedValue;
    QVERIFY(Tolvane::parse(text, read));
    QVERIFY2(sameValue(read, expected), ("read " + describe(read)).constData());
}

} // namespace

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
    QVERIFY(vectorTable(QStringLiteral("writing")).size() >= 20);
    QVERIFY(vectorTable(QStringLiteral("reading")).size() >= 20);
}

void tst_EnvelopeFormat::writing_data()
{
    QTest::addColumn<QStringList>("cells");
    for (const VectorRow &row : vectorTable(QStringLiteral("writing"))) {
        QTest::addRow("line %d: %s %s", row.line, qPrintable(content(row.cells.value(0))),
                      qPrintable(content(row.cells.value(1))))
                << row.cells;
    }
}

void tst_EnvelopeFormat::writing()
{
    QFETCH(QStringList, cells);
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
    if (QTest::currentTestFailed())
        return;
    verifyReadAs(text, content(cells.at(3)), content(cells.at(4)));
}

void tst_EnvelopeFormat::reading_data()
{
    QTest::addColumn<QStringList>("cells");
    for (const VectorRow &row : vectorTable(QStringLiteral("reading")))
        QTest::addRow("line %d: %s", row.line, qPrintable(content(row.cells.value(0))))
                << row.cells;
}

void tst_EnvelopeFormat::reading()
{
    QFETCH(QStringList, cells);
    QCOMPARE(cells.size(), 3);

    const QString text = content(cells.at(0));
    if (cells.at(1) == refused)
        verifyParseRefused(text);
    else
        verifyReadAs(text, content(cells.at(1)), content(cells.at(2)));
}

QTEST_APPLESS_MAIN(tst_EnvelopeFormat)

#include "tst_envelopeformat.moc"

// SPDX-License-Identifier: MIT
// The test vectors of docs/envelope-format.md, read where the document holds
// them: by its own test and by the fuzz targets, so that both check the same
// rows.
#ifndef TOLVANE_FORMATVECTORS_H
#define TOLVANE_FORMATVECTORS_H

#include <QtCore/qbytearray.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qlist.h>
#include <QtCore/qnumeric.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

namespace FormatVectors {

struct VectorRow
{
    int line = 0;
    QStringList cells;
};

inline QStringList splitRow(const QString &line)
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

// The rows of the table in `document` that follows
// `<!-- test-vectors: name -->`, without its header and separator lines.
inline QList<VectorRow> vectorTable(const QString &document, const QString &name)
{
    QFile file(document);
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
inline QString content(const QString &cell)
{
    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('`')) && cell.endsWith(QLatin1Char('`')))
        return cell.mid(1, cell.size() - 2);
    return cell;
}

inline bool jsonString(const QString &notation, QString &text)
{
    const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray("[" + notation.toUtf8() + "]"));
    if (document.isNull() || document.array().size() != 1 || !document.array().at(0).isString())
        return false;
    text = document.array().at(0).toString();
    return true;
}

// A value in the document's notation for its type.
inline bool makeValue(const QString &type, const QString &notation, QVariant &value)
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

} // namespace FormatVectors

#endif // TOLVANE_FORMATVECTORS_H

// SPDX-License-Identifier: MIT
#include "output.h"

#include "feffescape.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonvalue.h>
#include <QtCore/qlocale.h>
#include <QtCore/qnumeric.h>

#include <utility>

namespace {

// Qt's writer formats numbers and escapes strings; an array of one element is
// the one way to have it write a lone value.
QByteArray loneValueJson(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// Qt's indented form spreads an empty array or object over two lines; a
// newline in that form is never inside a string, where it is escaped.
QByteArray joinEmptyContainers(QByteArray text)
{
    char *const data = text.data();
    const qsizetype size = text.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        data[kept++] = data[i];
        if ((data[i] != '[' && data[i] != '{') || i + 1 == size || data[i + 1] != '\n')
            continue;
        qsizetype close = i + 2;
        while (close < size && data[close] == ' ')
            ++close;
        if (close < size && data[close] == (data[i] == '[' ? ']' : '}'))
            i = close - 1;
    }
    text.truncate(kept);
    return text;
}

} // namespace

bool writeJson(QVariant &&value, bool pretty, QByteArray &out, QString &why)
{
    QByteArray text;
    const int type = value.typeId();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList) {
        const QJsonDocument document = QJsonDocument::fromVariant(value);
        value = QVariant();
        text = document.toJson(pretty ? QJsonDocument::Indented : QJsonDocument::Compact);
        if (pretty)
            text = joinEmptyContainers(std::move(text));
    } else {
        // Only a string under the number key gives these: QString::toDouble
        // reads "nan" and "inf". Qt would write null, a different value.
        if (type == QMetaType::Double && !qIsFinite(value.toDouble())) {
            why = QStringLiteral("the value read is the number %1, which JSON cannot represent "
                                 "(--types shows it)")
                          .arg(value.toDouble());
            return false;
        }
        text = loneValueJson(QJsonValue::fromVariant(value));
    }
    out = TolvanePrivate::escapeFeffAfterQuotes(std::move(text));
    if (!out.endsWith('\n'))
        out.append('\n');
    return true;
}

namespace {

void indent(QByteArray &out, int depth)
{
    out.append(4 * qsizetype(depth), ' ');
}

void appendTyped(QByteArray &out, const QVariant &value, int depth)
{
    out.append(value.metaType().name());
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        // Read in place; toMap() would take a reference at every level.
        const auto &map = *static_cast<const QVariantMap *>(value.constData());
        if (map.isEmpty()) {
            out.append(" {}");
            return;
        }
        out.append(" {\n");
        for (auto it = map.cbegin(), end = map.cend(); it != end;) {
            indent(out, depth + 1);
            out.append(loneValueJson(it.key()));
            out.append(": ");
            appendTyped(out, it.value(), depth + 1);
            out.append(++it == end ? "\n" : ",\n");
        }
        indent(out, depth);
        out.append('}');
        return;
    }
    case QMetaType::QVariantList: {
        const auto &list = *static_cast<const QVariantList *>(value.constData());
        if (list.isEmpty()) {
            out.append(" []");
            return;
        }
        out.append(" [\n");
        for (qsizetype i = 0; i < list.size(); ++i) {
            indent(out, depth + 1);
            appendTyped(out, list.at(i), depth + 1);
            out.append(i + 1 == list.size() ? "\n" : ",\n");
        }
        indent(out, depth);
        out.append(']');
        return;
    }
    case QMetaType::Bool:
        out.append(value.toBool() ? " true" : " false");
        return;
    case QMetaType::Double:
        // Shortest form that reads back as the same double; nan and inf as such.
        out.append(' ').append(
                QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        return;
    case QMetaType::Nullptr:
        out.append(" null");
        return;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out.append(' ').append(value.toString().toLatin1());
        return;
    default:
        out.append(' ').append(loneValueJson(value.toString()));
        return;
    }
}

} // namespace

QByteArray writeTypes(const QVariant &value)
{
    QByteArray out;
    appendTyped(out, value, 0);
    out.append('\n');
    return TolvanePrivate::escapeFeffAfterQuotes(std::move(out));
}

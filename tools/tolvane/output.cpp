// SPDX-License-Identifier: MIT
#include "output.h"

#include "jsontext.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qlocale.h>
#include <QtCore/qnumeric.h>

#include <cstdio>
#include <utility>

bool writeJson(QVariant &&value, bool pretty, QByteArray &out, QString &why)
{
    QByteArray text;
    const int type = value.typeId();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList) {
        const QJsonDocument document = QJsonDocument::fromVariant(value);
        value = QVariant();
        text = document.toJson(pretty ? QJsonDocument::Indented : QJsonDocument::Compact);
    } else {
        // Only a string under the number key gives these: QString::toDouble
        // reads "nan" and "inf". Qt would write null, a different value.
        if (type == QMetaType::Double && !qIsFinite(value.toDouble())) {
            why = QStringLiteral("the value read is the number %1, which JSON cannot represent "
                                 "(--types shows it)")
                          .arg(value.toDouble());
            return false;
        }
        // Qt's writer formats numbers and escapes strings; an array of one
        // element is the one way to have it write a lone value.
        const QJsonDocument document(QJsonArray {QJsonValue::fromVariant(value)});
        text = document.toJson(QJsonDocument::Compact);
        text = text.mid(1, text.size() - 2);
    }
    out = escapeFeffAfterQuotes(std::move(text));
    if (!out.endsWith('\n'))
        out.append('\n');
    return true;
}

namespace {

void appendHex(QByteArray &out, char16_t unit)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(unit));
    out.append(escape);
}

// JSON string notation (RFC 8259, section 7) with the escapes Qt uses.
void appendString(QByteArray &out, QStringView text)
{
    out.append('"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const char *escape = nullptr;
        switch (unit) {
        case u'"':
            escape = "\\\"";
            break;
        case u'\\':
            escape = "\\\\";
            break;
        case u'\b':
            escape = "\\b";
            break;
        case u'\f':
            escape = "\\f";
            break;
        case u'\n':
            escape = "\\n";
            break;
        case u'\r':
            escape = "\\r";
            break;
        case u'\t':
            escape = "\\t";
            break;
        default:
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
                && QChar::isLowSurrogate(text[i + 1].unicode())) {
                ++i;
                continue;
            }
            // Control characters, lone surrogates and a U+FEFF that Qt's
            // parser would drop are shown as escapes.
            if (unit >= 0x20 && !QChar::isSurrogate(unit) && !(unit == 0xFEFF && i == 0))
                continue;
        }
        out.append(text.mid(plainFrom, i - plainFrom).toUtf8());
        if (escape)
            out.append(escape);
        else
            appendHex(out, unit);
        plainFrom = i + 1;
    }
    out.append(text.mid(plainFrom).toUtf8());
    out.append('"');
}

void indent(QByteArray &out, int depth)
{
    out.append(4 * depth, ' ');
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
            appendString(out, it.key());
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
        out.append(' ');
        appendString(out, value.toString());
        return;
    }
}

} // namespace

QByteArray writeTypes(const QVariant &value)
{
    QByteArray out;
    appendTyped(out, value, 0);
    out.append('\n');
    return out;
}

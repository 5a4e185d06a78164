// SPDX-License-Identifier: MIT
#ifndef TOLVANE_H
#define TOLVANE_H

#include <QtCore/qglobal.h>

// The one public header carries its own export macro: the library builds with
// TOLVANE_BUILDING_LIBRARY defined, every consumer imports.
#if defined(TOLVANE_BUILDING_LIBRARY)
#    define TOLVANE_EXPORT Q_DECL_EXPORT
#else
#    define TOLVANE_EXPORT Q_DECL_IMPORT
#endif

QT_BEGIN_NAMESPACE
class QString;
class QVariant;
QT_END_NAMESPACE

/*!
    \class Tolvane
    \inmodule TolvaneLibrary
    \inheaderfile tolvane.h
    \brief Converts between compact JSON text and Qt variant values.

    Qt's JSON documents hold an object or an array at their top level. A lone
    bool, number (int, uint, qlonglong, qulonglong, double) or string (QString,
    QByteArray) therefore travels in a single-value envelope: an object with
    exactly one member whose name is a reserved key for that kind of value.
    parse() recognises such an envelope at the top level and returns the lone
    value: a bool, a double or a QString.

    Both functions are reentrant and may be called from any thread. Neither
    logs, throws an exception of its own or catches one: an exception from Qt
    or the standard library (std::bad_alloc) reaches the caller with the output
    argument unchanged.

    On a 32-bit system a QByteArray holds less than 2 GiB, and Qt writes and
    reads a text whole in one: there a text whose UTF-8 form is longer can be
    neither written nor read, and the std::bad_alloc that Qt throws for it
    reaches the caller.

    \section1 Values that change on the way

    Qt's JSON types decide what a value becomes, so a value read back is not
    always the value written. In each of these cases serialize() returns
    \c true:

    \list
    \li A QByteArray is read as UTF-8: an invalid sequence becomes U+FFFD and
        a leading byte-order mark is dropped. An empty one is written as
        \c null, which comes back as a null QString when it was alone, and
        that is written again as \c{""}.
    \li Inside a list or a map, a char, signed char or unsigned char becomes
        a one-character string, the Latin-1 character of its byte (7 as
        \c{"\u0007"}), and so does a QChar. A float is written as the
        double it converts to: \c 0.1f as \c 0.10000000149011612.
    \li Inside a list or a map, a NaN or infinite double is written as
        \c null, and so is a value of a type that Qt does not convert, such as
        QSize or QList<int>. parse() returns \c null as a QVariant holding
        \c std::nullptr_t.
    \li Inside a list or a map, a QDateTime, QDate or QTime is written in
        ISO 8601 with milliseconds (Qt::ISODateWithMs, such as
        \c{"2026-12-31T17:30:01.250Z"}; a local time carries no offset), a QUrl
        fully encoded (QUrl::FullyEncoded) and a QUuid without braces. Each
        comes back as a QString.
    \li Numbers come back as Qt reads them: inside a list or a map, an
        integral double as \c qlonglong (\c 2.0 as \c 2) and any other number
        as \c double; a lone number always as \c double. -0.0 is written as
        \c 0. A qulonglong above 2\sup{63} - 1 inside a container passes
        through \c double and comes back rounded.
    \li A QVariantHash comes back as a QVariantMap, a QStringList as a
        QVariantList of QString.
    \endlist

    The \l{Where Tolvane differs from Qt, and what it inherits}{limits page}
    of the reference has the full list, with Qt's behaviour that Tolvane keeps.
*/
class TOLVANE_EXPORT Tolvane
{
public:
    /*!
        \fn bool Tolvane::serialize(const QVariant &value, QString &json)

        Writes \a value as compact UTF-8 JSON text (one line, no indentation)
        into \a json and returns \c true.

        Returns \c false and leaves \a json untouched when \a value:
        \list
        \li is null or invalid;
        \li is a lone value of a type that is not wrapped: float, QChar,
            QDateTime, QUrl, QSize, and a QJsonObject, QJsonArray or
            QJsonDocument too, since Qt makes no JSON document of a variant
            holding one;
        \li is a lone double that is NaN or infinite, which the envelope
            would read back as 0;
        \li is a lone qlonglong or qulonglong that converts to a different
            double (beyond \unicode{0xB1}2\sup{53}), since the envelope
            carries numbers as doubles. parse() still reads an envelope that
            holds such a number, as the rounded double;
        \li is nested deeper than 1024 levels of arrays and objects, which
            could never be parsed back;
        \li would be written as a text of 2 GiB or more, with a Qt release
            before 6.11 at run time, whose parser cannot read such a text.
        \endlist
    */
    static bool serialize(const QVariant &value, QString &json);

    /*!
        \fn bool Tolvane::parse(const QString &json, QVariant &value)

        Reads the JSON text \a json into \a value and returns \c true: a
        QVariantMap for an object, a QVariantList for an array, and the lone
        value for a single-value envelope.

        Returns \c false and leaves \a value untouched when \a json is null or
        empty, is not JSON that Qt's parser accepts, has a lone value at its
        top level, or is nested deeper than 1024 levels. With a Qt release
        before 6.11 at run time, a text whose UTF-8 form is 2 GiB or longer is
        refused too. The cause of a failure is not reported.

        \a json is text already decoded: QString::fromUtf8() turns invalid
        UTF-8 into U+FFFD, which QJsonDocument::fromJson() would have
        refused. To refuse such bytes, test
        \c{QUtf8StringView(bytes).isValidUtf8()} before decoding them.
    */
    static bool parse(const QString &json, QVariant &value);
};

#endif // TOLVANE_H

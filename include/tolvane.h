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
    Converts between compact JSON text and Qt variant values.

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
*/
class TOLVANE_EXPORT Tolvane
{
public:
    /*!
        Writes \a value as compact UTF-8 JSON text (one line, no indentation)
        into \a json and returns \c true.

        Returns \c false and leaves \a json untouched when \a value is null or
        invalid, when it is a lone value of a type that is not wrapped (float,
        QChar, QDateTime, ...), when it is a lone double that is NaN or
        infinite, when it is a lone qlonglong or qulonglong that no double
        holds exactly (some beyond +-2^53; parse() would read it back
        rounded), when it is nested deeper than 1024 levels of arrays and
        objects (text that deep could never be parsed back), when Qt makes no
        JSON document of it, or, with a Qt before 6.8 at run time, when it
        holds a string written as more than 2^31 - 5 bytes (that Qt's writer
        would crash on it).
    */
    static bool serialize(const QVariant &value, QString &json);

    /*!
        Reads the JSON text \a json into \a value and returns \c true: a
        QVariantMap for an object, a QVariantList for an array, and the lone
        value for a single-value envelope.

        Returns \c false and leaves \a value untouched when \a json is null or
        empty, is not JSON that Qt's parser accepts, has a lone value at its
        top level, or is nested deeper than 1024 levels. The cause of a failure
        is not reported.
    */
    static bool parse(const QString &json, QVariant &value);
};

#endif // TOLVANE_H

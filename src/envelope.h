// SPDX-License-Identifier: MIT
#ifndef TOLVANE_ENVELOPE_H
#define TOLVANE_ENVELOPE_H

#include <QtCore/qvariant.h>

namespace TolvanePrivate {

// Whether a value of this type travels as a lone value, under a reserved key
// of its own; asked without a call for every value written. Only the type
// decides, never the content. float, short, long, char and QChar stay
// unwrapped on purpose: the format has only ever carried these eight types.
inline bool isLoneType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

// A lone bool, number or string becomes a one-entry map under its reserved key;
// anything else comes back as a copy.
QVariant wrapSingleValue(const QVariant &value);

// A map with exactly one entry under a reserved key becomes the lone value,
// converted to the type that the key names; anything else comes back as a
// copy.
QVariant unwrapSingleValue(const QVariant &value);

} // namespace TolvanePrivate

#endif // TOLVANE_ENVELOPE_H

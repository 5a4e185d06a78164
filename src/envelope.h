// SPDX-License-Identifier: MIT
#ifndef TOLVANE_ENVELOPE_H
#define TOLVANE_ENVELOPE_H

#include <QtCore/qvariant.h>

namespace TolvanePrivate {

// The reserved key under which a lone value of this type travels, or null for
// a type that travels as it is. Only the type decides, never the content.
const QString *singleValueKey(int typeId);

// A lone bool, number or string becomes a one-entry map under its reserved key;
// anything else comes back as a copy.
QVariant wrapSingleValue(const QVariant &value);

// A map with exactly one entry under a reserved key becomes the lone value,
// converted to the type that the key names; anything else comes back as a
// copy.
QVariant unwrapSingleValue(const QVariant &value);

} // namespace TolvanePrivate

#endif // TOLVANE_ENVELOPE_H

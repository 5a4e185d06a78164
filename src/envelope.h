// SPDX-License-Identifier: MIT
#ifndef TOLVANE_ENVELOPE_H
#define TOLVANE_ENVELOPE_H

#include <QtCore/qvariant.h>

QT_BEGIN_NAMESPACE
class QJsonDocument;
QT_END_NAMESPACE

namespace TolvanePrivate {

// The reserved key under which a lone value of this type travels, or null for
// a type that travels as it is. Only the type decides, never the content.
const QString *singleValueKey(int typeId);

// What a parsed document stands for: the lone value of a top-level object
// with exactly one member under a reserved key, converted to the type that
// the key names, or else the whole tree.
QVariant valueOf(const QJsonDocument &document);

} // namespace TolvanePrivate

#endif // TOLVANE_ENVELOPE_H

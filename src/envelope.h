// SPDX-License-Identifier: MIT
#ifndef TOLVANE_ENVELOPE_H
#define TOLVANE_ENVELOPE_H

#include <QtCore/qvariant.h>

namespace TolvanePrivate {

// A lone bool, number or string becomes a one-entry map under its reserved key;
// anything else comes back as a copy. Only the type decides, never the content.
QVariant wrapSingleValue(const QVariant &value);

// A top-level map with exactly one entry under a reserved key becomes the lone
// value, converted to the type that the key names; anything else is handed
// back as it came, moved rather than shared.
QVariant unwrapSingleValue(QVariant value);

} // namespace TolvanePrivate

#endif // TOLVANE_ENVELOPE_H

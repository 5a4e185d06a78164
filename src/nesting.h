// SPDX-License-Identifier: MIT
#ifndef TOLVANE_NESTING_H
#define TOLVANE_NESTING_H

#include "nestinglimit.h"

#include <QtCore/qvariant.h>

namespace TolvanePrivate {

// Qt's writer has no nesting limit and recurses once per level, so values
// deeper than maximumNesting would either exhaust the stack or produce text
// that can never be read back.

// Qt also recurses through what adds no level to the text: CBOR tags, whose
// content it writes in their place, and whatever a container used as a CBOR
// map key holds, which it writes as one string. That recursion is bounded on
// its own, along the same path.
inline constexpr int maximumDetours = 1024;

// Whether the text QJsonDocument::fromVariant and toJson make of value opens
// at most maximumNesting arrays and objects, and Qt takes at most
// maximumDetours other steps down on the way; and, on a Qt whose writer
// fails on them, whether it holds no string written as more than 2^31 - 5
// bytes. Which Qt runs is asked only once a string is that long.
bool fitsWriter(const QVariant &value);

// fitsWriter() for a lone QString or QByteArray, which asks which Qt is
// running only when the string is long.
bool singleStringFitsWriter(const QVariant &value);

} // namespace TolvanePrivate

#endif // TOLVANE_NESTING_H

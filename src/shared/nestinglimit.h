// SPDX-License-Identifier: MIT
#ifndef TOLVANE_NESTINGLIMIT_H
#define TOLVANE_NESTINGLIMIT_H

namespace TolvanePrivate {

// Qt's parser refuses text nested deeper than this (QJsonParseError::DeepNesting),
// counting every array and object.
inline constexpr int maximumNesting = 1024;

} // namespace TolvanePrivate

#endif // TOLVANE_NESTINGLIMIT_H

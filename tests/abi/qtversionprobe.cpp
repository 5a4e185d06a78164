// SPDX-License-Identifier: MIT
//
// Compiled and never linked: Qt's headers give every object that includes
// them the version tag of their release, which check_qt_version_tag.cmake
// expects to find in the library unchanged.

#include <QtCore/qglobal.h>

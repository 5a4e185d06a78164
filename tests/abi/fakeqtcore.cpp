// SPDX-License-Identifier: MIT
//
// Stands in for an older libQt6Core.so.6: the symbol that Qt's version tag
// refers to, under the version nodes that the linker script beside it gives.
// Qt Core defines qt_version_tag once for every release; the script decides
// which releases this one claims to be.

extern "C" {
extern const char qt_version_tag;
const char qt_version_tag = 0;
}

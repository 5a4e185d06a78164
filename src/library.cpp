// SPDX-License-Identifier: MIT
// The library frame: what makes the converter a shared library that hosts
// load, unload and load again.
//
// - Exports: the class Tolvane and nothing else, through hidden visibility
//   and the version script tolvane.map.
// - Load and unload: the three reserved keys in envelope.cpp are the only
//   static objects; the runtime builds them at load and destroys them at
//   unload. No entry routine, threads or thread-local data of our own.
// - Qt release: Qt's headers put their version tag (the .qtversion section
//   and a versioned reference to qt_version_tag) into every object file that
//   includes them, so an older Qt Core refuses to load the library.
#include "tolvane.h"

#include <type_traits>

// Hosts may copy and move Tolvane objects; the implicit members must stay
// trivial so that they carry no state and need no exported code.
static_assert(std::is_empty_v<Tolvane>, "Tolvane carries no data");
static_assert(!std::is_polymorphic_v<Tolvane>, "Tolvane has no virtual table");
static_assert(std::is_trivially_copy_assignable_v<Tolvane>);
static_assert(std::is_trivially_move_assignable_v<Tolvane>);
static_assert(std::is_trivially_destructible_v<Tolvane>);

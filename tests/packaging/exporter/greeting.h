// SPDX-License-Identifier: MIT
#ifndef GREETING_H
#define GREETING_H

#include <tolvane.h>

#include <QtCore/qstring.h>

#if defined(greeting_EXPORTS)
// Code compiled with greeting_EXPORTS defined exports greeting(); every other includer gets the
// import form.
#    define GREETING_EXPORT Q_DECL_EXPORT
#else
#    define GREETING_EXPORT Q_DECL_IMPORT
#endif

GREETING_EXPORT QString greeting();

#endif // GREETING_H

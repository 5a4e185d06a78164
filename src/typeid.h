// SPDX-License-Identifier: MIT
#ifndef TOLVANE_TYPEID_H
#define TOLVANE_TYPEID_H

#include <QtCore/qglobal.h>
#include <QtCore/qmetatype.h>
#include <QtCore/qvariant.h>

namespace TolvanePrivate {

// From Qt 6.10 on, QVariant::typeId() reads the id inline. Before, it goes
// through the out-of-line QVariant::metaType(), which costs 0.2% of
// serializing canada.json or citm_catalog.json on Qt 6.4, and more of a small
// message; there this reads the same field that Qt's own inline
// QMetaType::id() reads, compiled into every Qt 6 program, so Qt 6's binary
// compatibility promise covers it. Every type the library tells apart is
// built in, so its id is set at compile time and never needs registering; a
// type of the host's that is not registered yet reads as UnknownType, which
// the library, like Qt, hands on to Qt's own conversion.
inline int typeIdOf(const QVariant &value)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
    return value.typeId();
#else
    const QtPrivate::QMetaTypeInterface *type = value.data_ptr().typeInterface();
    return type ? type->typeId.loadRelaxed() : QMetaType::UnknownType;
#endif
}

} // namespace TolvanePrivate

#endif // TOLVANE_TYPEID_H

// SPDX-License-Identifier: MIT
#include "greeting.h"

#include <QtCore/qvariant.h>

QString greeting()
{
    // Stays null if serialize() refuses, as a refusal leaves its output untouched.
    QString json;
    Tolvane::serialize(QVariant(QStringLiteral("hello")), json);
    return json;
}

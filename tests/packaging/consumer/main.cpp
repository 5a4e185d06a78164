// SPDX-License-Identifier: MIT
// Prints the release it was compiled against, then converts a lone value
// both ways and prints the text, as any user of the library would.

#include <tolvane.h>
#include <tolvane_version.h>

#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <cstdio>

int main()
{
    std::printf("%s %06x\n", TOLVANE_VERSION_STRING, TOLVANE_VERSION);
    QString json;
    if (!Tolvane::serialize(QVariant(true), json))
        return 1;
    QVariant value;
    if (!Tolvane::parse(json, value) || value != QVariant(true))
        return 1;
    std::printf("%s\n", qPrintable(json));
    return 0;
}

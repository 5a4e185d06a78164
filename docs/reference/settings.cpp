// SPDX-License-Identifier: MIT
// The reference's example: a program's settings stored as one JSON text and
// read back, and a lone value in its envelope. The tests run it and compare
// what it prints with the lines at its end.

#include <tolvane.h>

#include <QDate>
#include <QTextStream>
#include <QVariant>

int main()
{
    QTextStream out(stdout);

    //! [settings]
    const QVariantMap settings {
            {"volume", 0.8},
            {"tracks", QVariantList {"intro", "outro"}},
            {"repeat", 3.0},
            {"since", QDate(2026, 12, 31)},
    };
    QString json;
    if (!Tolvane::serialize(settings, json))
        return 1;
    out << json << '\n';

    QVariant stored;
    if (!Tolvane::parse(json, stored))
        return 1;
    const QVariantMap read = stored.toMap();
    // The integral double comes back as qlonglong, the date as a string.
    out << read.value("repeat").typeName() << ' ' << read.value("since").typeName() << '\n';
    //! [settings]

    //! [lone]
    QString text;
    if (!Tolvane::serialize(true, text))
        return 1;
    out << text << '\n';

    QVariant value;
    if (!Tolvane::parse(text, value) || value != QVariant(true))
        return 1;
    //! [lone]
    return 0;
}

//! [output]
// {"repeat":3,"since":"2026-12-31","tracks":["intro","outro"],"volume":0.8}
// qlonglong QString
// {"B4AA3F63-F08B-428B-864E-C747AA714CB4_SingleValue_Bool":true}
//! [output]

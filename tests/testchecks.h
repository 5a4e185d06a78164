// SPDX-License-Identifier: MIT
// The bodies that tables in several tests share. Each reports through QTest
// and stops at its first failure; a caller that goes on afterwards asks
// QTest::currentTestFailed() first. Apart from testvalues.h because that one
// also serves programs that neither link the library nor use QTest.
#ifndef TOLVANE_TESTCHECKS_H
#define TOLVANE_TESTCHECKS_H

#include "testvalues.h"

#include <tolvane.h>

#include <QtCore/qdebug.h>
#include <QtTest/qtest.h>

namespace TestValues {

inline void verifySerialized(const QVariant &value, const QString &expected)
{
    QString json = untouchedText;
    QVERIFY(Tolvane::serialize(value, json));
    QCOMPARE(json, expected);
}

inline void verifySerializeRefused(const QVariant &value)
{
    QString json = untouchedText;
    QVERIFY2(!Tolvane::serialize(value, json), qPrintable(json));
    QCOMPARE(json, untouchedText);
    QVERIFY(isUntouched(json));
}

// Compared with sameValue: QVariant's operator== takes 1.0 for 1, at the top
// level and inside containers alike.
inline void verifyParsed(const QString &json, const QVariant &expected)
{
    QVariant value = untouchedValue;
    QVERIFY(Tolvane::parse(json, value));
    if (!sameValue(value, expected)) {
        QString both;
        QDebug(&both) << "read" << value << "instead of" << expected;
        QFAIL(qPrintable(both));
    }
}

inline void verifyParseRefused(const QString &json)
{
    QVariant value = untouchedValue;
    QVERIFY(!Tolvane::parse(json, value));
    QCOMPARE(value, untouchedValue);
    QCOMPARE(value.typeId(), untouchedValue.typeId());
    QVERIFY(isUntouched(value));
}

// What serialize writes, parse reads back as `expected`.
inline void verifyRoundTrip(const QVariant &value, const QVariant &expected)
{
    QString json;
    QVERIFY(Tolvane::serialize(value, json));
    verifyParsed(json, expected);
}

} // namespace TestValues

#endif // TOLVANE_TESTCHECKS_H

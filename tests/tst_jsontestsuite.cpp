// SPDX-License-Identifier: MIT
// Every parsing case of JSONTestSuite, read from TOLVANE_SHARED_DIR.
#include "testvalues.h"

#include <tolvane.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qset.h>
#include <QtTest/qtest.h>

using namespace TestValues;

namespace {

QString suiteDir()
{
    return QStringLiteral(TOLVANE_SHARED_DIR "/testdata/json-test-suite/test_parsing");
}

// Texts that RFC 8259 forbids and Qt's parser accepts. Pinned so that a Qt
// release that changes its verdict makes this test say so.
QSet<QString> acceptedInvalid()
{
    return {
            // Numbers with no digits before or after the decimal point.
            QStringLiteral("n_number_-2..json"),
            QStringLiteral("n_number_.2e-3.json"),
            QStringLiteral("n_number_0.e1.json"),
            QStringLiteral("n_number_2.e+3.json"),
            QStringLiteral("n_number_2.e-3.json"),
            QStringLiteral("n_number_2.e3.json"),
            QStringLiteral("n_number_neg_real_without_int_part.json"),
            QStringLiteral("n_number_real_without_fractional_part.json"),
            QStringLiteral("n_number_starting_with_dot.json"),
            // Any character after a backslash is taken as itself.
            QStringLiteral("n_string_backslash_00.json"),
            QStringLiteral("n_string_escape_x.json"),
            QStringLiteral("n_string_escaped_ctrl_char_tab.json"),
            QStringLiteral("n_string_incomplete_surrogate_escape_invalid.json"),
            QStringLiteral("n_string_invalid_backslash_esc.json"),
            // Raw control characters inside strings.
            QStringLiteral("n_string_unescaped_ctrl_char.json"),
            QStringLiteral("n_string_unescaped_newline.json"),
            QStringLiteral("n_string_unescaped_tab.json"),
    };
}

enum class Expect { Accepted, Refused, Either };

} // namespace

Q_DECLARE_METATYPE(Expect)

class tst_JsonTestSuite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parsing_data();
    void parsing();
};

void tst_JsonTestSuite::initTestCase()
{
    if (!QDir(suiteDir()).exists())
        QSKIP(qPrintable(QStringLiteral("JSONTestSuite not found in %1; configure with "
                                        "-DTOLVANE_SHARED_DIR=<folder holding testdata/>")
                                 .arg(suiteDir())));
}

void tst_JsonTestSuite::parsing_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Expect>("expect");

    const QSet<QString> pinned = acceptedInvalid();
    const QStringList files
            = QDir(suiteDir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        Expect expect = Expect::Either;
        if (name.startsWith(QLatin1String("n_"))) {
            expect = pinned.contains(name) ? Expect::Accepted : Expect::Refused;
        } else if (name.startsWith(QLatin1String("y_"))) {
            QFile file(QDir(suiteDir()).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(name));
            // Qt's documents hold only an object or an array at the top level.
            const QByteArray top = file.readAll().trimmed();
            expect = top.startsWith('[') || top.startsWith('{') ? Expect::Accepted
                                                                : Expect::Refused;
        }
        QTest::newRow(qPrintable(name)) << QDir(suiteDir()).filePath(name) << expect;
    }
    for (const QString &name : pinned) {
        if (!files.contains(name))
            qWarning("pinned file %s is not in the suite", qPrintable(name));
    }
}

void tst_JsonTestSuite::parsing()
{
    QFETCH(QString, path);
    QFETCH(Expect, expect);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A host holds text as a QString: invalid UTF-8 is already U+FFFD here.
    const QString text = QString::fromUtf8(file.readAll());

    QVariant value = untouchedValue;
    const bool accepted = Tolvane::parse(text, value);
    if (!accepted)
        QCOMPARE(value, untouchedValue);
    if (expect == Expect::Accepted)
        QVERIFY2(accepted, "refused");
    else if (expect == Expect::Refused)
        QVERIFY2(!accepted, "accepted");

    if (accepted) {
        // Whatever is read can be written again and read back the same.
        QString again;
        QVERIFY(Tolvane::serialize(value, again));
        QVariant back;
        QVERIFY(Tolvane::parse(again, back));
        // An integral double is written without a fraction and read as qlonglong.
        QVERIFY2(sameValue(back, value, Numbers::ByValue), qPrintable(again));
    }
}

QTEST_APPLESS_MAIN(tst_JsonTestSuite)
#include "tst_jsontestsuite.moc"

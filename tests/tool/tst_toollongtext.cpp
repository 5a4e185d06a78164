// SPDX-License-Identifier: MIT
// The tool on texts just past the length that Qt's parser can measure. The
// tool holds the whole text and more, so this test has an executable of its
// own and skips where the memory is not available.
#include "../memory.h"
#include "toolprocess.h"

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qversionnumber.h>
#include <QtTest/qtest.h>

using namespace ToolProcess;
using TestMemory::gib;

class tst_ToolLongText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void longText_data();
    void longText();

private:
    // In the build folder rather than the temporary folder, which may be
    // memory (tmpfs) that the tool's own copies would then compete with.
    QTemporaryDir m_dir {QDir::currentPath() + QStringLiteral("/tst_toollongtext-XXXXXX")};
};

void tst_ToolLongText::initTestCase()
{
    if (const QString why = whyNoProcessStarts(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(m_dir.isValid());
}

void tst_ToolLongText::longText_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fixture");
    for (const char *command : {"serialize", "parse"}) {
        // Qt 6.4 and 6.8 read only the first length mod 2^32 bytes, and would
        // take this text for {"a":1}.
        QTest::addRow("%s, {\"a\":1} and 4 GiB of NUL bytes", command)
                << QString::fromLatin1(command) << QStringLiteral("garbage");
        // Valid JSON of 2^31 + 3 bytes, which Qt before 6.11 refuses as an
        // "illegal value" at its first byte.
        QTest::addRow("%s, [ 2 GiB of spaces 1]", command)
                << QString::fromLatin1(command) << QStringLiteral("spaces");
    }
}

void tst_ToolLongText::longText()
{
    QFETCH(QString, command);
    QFETCH(QString, fixture);
    // The tool holds the text, 4 GiB at most. Where Qt reads the 2 GiB text,
    // parse holds the decoded copy that the library takes, 4 GiB, and the
    // library its own UTF-8 copy of that, having let go of the text.
    const bool qtReadsSpaces = QLibraryInfo::version() >= QVersionNumber(6, 11)
            && fixture == QLatin1String("spaces");
    REQUIRE_MEMORY(qtReadsSpaces && command == QLatin1String("parse") ? 7 * gib : 5 * gib);

    const QString name = m_dir.filePath(fixture + QStringLiteral(".json"));
    QFile file(name);
    const auto removeFile = qScopeGuard([&] { file.remove(); });
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray expectedErrors;
    QByteArray expectedOutput;
    if (fixture == QLatin1String("garbage")) {
        // A sparse file: its zeros take no disk.
        QVERIFY(file.write("{\"a\":1}") == 7);
        QVERIFY(file.resize((qint64(1) << 32) + 7));
        expectedErrors = QFile::encodeName(name) + ":1:8: unexpected text after the value\n";
    } else {
        QVERIFY(file.write("[") == 1);
        const QByteArray spaces(64 << 20, ' ');
        for (qint64 left = qint64(2) * gib; left > 0; left -= spaces.size())
            QVERIFY(file.write(spaces) == spaces.size());
        QVERIFY(file.write("1]") == 2);
        if (!qtReadsSpaces)
            expectedErrors = QFile::encodeName(name)
                    + ":1:1: the text is longer than the parser of Qt " + qVersion()
                    + " can read; Qt 6.11 and later read it\n";
        else
            expectedOutput = "[1]\n";
    }
    file.close();

    const Result result = run({command, name}, {});
    QCOMPARE(result.err, expectedErrors);
    QCOMPARE(result.out, expectedOutput);
    QCOMPARE(result.status, int(expectedErrors.isEmpty() ? Success : Refused));
}

QTEST_GUILESS_MAIN(tst_ToolLongText)

#include "tst_toollongtext.moc"

// SPDX-License-Identifier: MIT
// The tolvane tool as a shell user meets it: command lines, standard input,
// standard output, standard error and the exit status.
#include "../memory.h"
#include "toolprocess.h"

#include <tolvane_version.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qlibraryinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qset.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qversionnumber.h>
#include <QtTest/qtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#ifdef Q_OS_WIN
#    include <qt_windows.h>
#else
#    include <csignal>
#    include <fcntl.h>
#    include <sys/resource.h>
#    include <unistd.h>
#endif

// A sanitizer's runtime reserves terabytes of address space, which a limit
// on that space would refuse at start-up.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#    define TOLVANE_TESTS_SANITIZED
#elif defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#        define TOLVANE_TESTS_SANITIZED
#    endif
#endif

using namespace ToolProcess;

namespace {

enum class Match { Exact, Contains };

// One case of the tool's table, as the files in cases/ hold them:
//
//   # why the case is there
//   [tag]
//   args: parse --pretty      the arguments, split at spaces; '' is an empty one
//   input: text               standard input
//   output: text              standard output, exactly
//   errors: text              standard error, exactly; "errors contain:" for a part
//   status: 1
//
// A value starts after the colon and one space; a field given on several
// lines is joined, and a space that ends a line is written \x20. In a value
// \n, \r, \t, \\ and \xHH stand for their bytes and \(N)c for N times the
// character c; %TMP% is the folder with the fixtures, %EXAMPLES% the bundled
// samples and %VERSION% the tool's version.
struct ToolCase
{
    QByteArray tag;
    QStringList arguments;
    QByteArray input;
    QByteArray output;
    QByteArray errors;
    bool errorsContained = false;
    int status = -1;
    QString error; // what is wrong with the case itself
};

QByteArray unescape(const QByteArray &text, QString &error)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.append(text[i]);
            continue;
        }
        const char kind = ++i < text.size() ? text[i] : '\0';
        bool ok = true;
        switch (kind) {
        case 'n':
            bytes.append('\n');
            break;
        case 'r':
            bytes.append('\r');
            break;
        case 't':
            bytes.append('\t');
            break;
        case '\\':
            bytes.append('\\');
            break;
        case 'x':
            bytes.append(char(text.mid(i + 1, 2).toUInt(&ok, 16)));
            ok = ok && i + 2 < text.size();
            i += 2;
            break;
        case '(': {
            const qsizetype close = text.indexOf(')', i);
            const int count = close < 0 ? 0 : text.mid(i + 1, close - i - 1).toInt(&ok);
            ok = ok && close + 1 < text.size();
            if (ok)
                bytes.append(count, text[close + 1]);
            i = close + 1;
            break;
        }
        default:
            ok = false;
        }
        if (!ok) {
            error = QStringLiteral("bad escape in '%1'").arg(QString::fromUtf8(text));
            return {};
        }
    }
    return bytes;
}

QList<ToolCase> readCases(const QByteArray &file)
{
    QList<ToolCase> cases;
    for (const QByteArray &line : file.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            cases.append(ToolCase());
            cases.last().tag = line.mid(1, line.size() - 2);
            continue;
        }
        if (cases.isEmpty())
            return {{QByteArray(),
                     {},
                     {},
                     {},
                     {},
                     false,
                     -1,
                     QStringLiteral("text before a [tag]")}};
        ToolCase &one = cases.last();
        // No key holds a colon; a value may.
        const qsizetype colon = line.indexOf(':');
        const QByteArray key = colon < 0 ? line : line.left(colon);
        const QByteArray value = line.mid(colon + 2);
        if (key == "args") {
            for (const QByteArray &argument : value.split(' ')) {
                if (value.isEmpty())
                    break;
                const QByteArray bytes
                        = argument == "''" ? QByteArray() : unescape(argument, one.error);
                one.arguments.append(QString::fromUtf8(bytes));
            }
        } else if (key == "input") {
            one.input += unescape(value, one.error);
        } else if (key == "output") {
            one.output += unescape(value, one.error);
        } else if (key == "errors" || key == "errors contain") {
            one.errors += unescape(value, one.error);
            one.errorsContained = key == "errors contain";
        } else if (key == "status") {
            bool ok = false;
            one.status = value.toInt(&ok);
            if (!ok)
                one.error = QStringLiteral("bad status");
        } else {
            one.error = QStringLiteral("unknown field '%1'").arg(QString::fromUtf8(key));
        }
    }
    for (ToolCase &one : cases) {
        if (one.status < 0 && one.error.isEmpty())
            one.error = QStringLiteral("no status");
    }
    return cases;
}

} // namespace

Q_DECLARE_METATYPE(Match)

class tst_Tool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void help();
    void standardInputFromFile();
    void standardInputUnreadable();
    void exampleRoundTrips_data();
    void exampleRoundTrips();
    void outputCannotBeWritten_data();
    void outputCannotBeWritten();
    void closedStandardStream_data();
    void closedStandardStream();
    void readerGoneAway();
    void readerDisconnected();
    void closedInShellUnderWine_data();
    void closedInShellUnderWine();
    void fileNameNotUtf8();
    void serializeWritesMoreThanQtReads();
    void memoryRunsOut_data();
    void memoryRunsOut();

private:
    QString expand(QString text) const;

    QTemporaryDir m_dir;
};

void tst_Tool::initTestCase()
{
    if (const QString why = whyNoProcessStarts(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(QFile::exists(QStringLiteral(TOLVANE_TOOL)));
    QVERIFY(m_dir.isValid());
    const auto write = [this](const char *name, const QByteArray &bytes) {
        QFile file(m_dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write("bad.json", "{\n  \"a\": 1,\n  \"b\": }\n"));
    QVERIFY(write("latin1.json",
                  "[\"Gr\xfc\xdf"
                  "e\"]"));
    QVERIFY(write("utf16.json", QByteArray("\xff\xfe[\0]\0", 6)));
    QVERIFY(write("empty.json", ""));
    QVERIFY(write("one.json", "[1]"));
}

QString tst_Tool::expand(QString text) const
{
    return text.replace(QLatin1String("%TMP%"), m_dir.path())
            .replace(QLatin1String("%EXAMPLES%"), QStringLiteral(TOLVANE_EXAMPLES_DIR))
            .replace(QLatin1String("%VERSION%"), QStringLiteral(TOLVANE_VERSION_STRING));
}

void tst_Tool::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<Match>("errorsMatch");
    QTest::addColumn<int>("status");

    const QDir cases(QFINDTESTDATA("cases"));
    const QStringList files = cases.entryList({QStringLiteral("*.txt")}, QDir::Files);
    QVERIFY2(!files.isEmpty(), qPrintable(cases.path()));
    QSet<QByteArray> tags;
    for (const QString &name : files) {
        QFile file(cases.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<ToolCase> read = readCases(file.readAll());
        QVERIFY2(!read.isEmpty(), qPrintable(name));
        for (const ToolCase &one : read) {
            QVERIFY2(one.error.isEmpty(),
                     qPrintable(QStringLiteral("%1, [%2]: %3")
                                        .arg(name, QString::fromUtf8(one.tag), one.error)));
            QVERIFY2(!tags.contains(one.tag), one.tag.constData());
            tags.insert(one.tag);
            QTest::newRow(one.tag.constData())
                    << one.arguments << one.input << one.output << one.errors
                    << (one.errorsContained ? Match::Contains : Match::Exact) << one.status;
        }
    }
}

void tst_Tool::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(Match, errorsMatch);
    QFETCH(int, status);

    for (QString &argument : arguments)
        argument = expand(argument);
    errors = expand(QString::fromUtf8(errors)).toUtf8();
    output = expand(QString::fromUtf8(output)).toUtf8();

    const Result result = run(arguments, input);
    QCOMPARE(result.err.isEmpty(), errors.isEmpty());
    if (errorsMatch == Match::Exact)
        QCOMPARE(result.err, errors);
    else
        QVERIFY2(result.err.contains(errors), result.err.constData());
    // Nothing at all on standard output when anything failed.
    QCOMPARE(result.out, output);
    QCOMPARE(result.status, status);
}

void tst_Tool::help()
{
    const Result result = run({QStringLiteral("--help")}, {});
    QCOMPARE(result.status, int(Success));
    QCOMPARE(result.err, QByteArray());
    for (const char *expected :
         {"Usage:", "serialize", "parse", "--pretty", "--types", "standard input", "Exit status"})
        QVERIFY2(result.out.contains(expected), expected);
}

void tst_Tool::standardInputFromFile()
{
    // A redirected file, as `tolvane parse < settings.json` gives it.
    const QString settings = QStringLiteral(TOLVANE_EXAMPLES_DIR "/settings.json");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Result result = run({QStringLiteral("parse")}, {},
                              [&](QProcess &process) { process.setStandardInputFile(settings); });
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, int(Success));
    // The sample is stored as the library writes it: parsing it and writing it
    // as ordinary compact JSON gives the same bytes.
    QCOMPARE(result.out, file.readAll());
}

void tst_Tool::standardInputUnreadable()
{
#ifdef Q_OS_WIN
    QSKIP("needs a folder opened as a file, which only POSIX systems allow");
#else
    // `tolvane parse < folder`: the shell opens it, reading it fails.
    const Result result = run({QStringLiteral("parse")}, {}, [this](QProcess &process) {
        process.setStandardInputFile(m_dir.path());
    });
    QVERIFY2(result.err.startsWith("tolvane: cannot read <stdin>: "), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.status, int(UsageOrFileError));
#endif
}

void tst_Tool::exampleRoundTrips_data()
{
    QTest::addColumn<QString>("file");
    const QDir lone(QStringLiteral(TOLVANE_EXAMPLES_DIR "/lone-values"));
    const QStringList names = lone.entryList({QStringLiteral("*.json")}, QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << lone.filePath(name);
}

void tst_Tool::exampleRoundTrips()
{
    QFETCH(QString, file);
    QFile sample(file);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray original = sample.readAll();

    const Result written = run({QStringLiteral("serialize"), file}, {});
    QCOMPARE(written.status, int(Success));
    QVERIFY(written.out.startsWith("{\""));
    const Result read = run({QStringLiteral("parse")}, written.out);
    QCOMPARE(read.status, int(Success));
    QCOMPARE(read.out, original);
}

void tst_Tool::outputCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    const QByteArray small("[1]");
    QTest::newRow("serialize") << QStringList {QStringLiteral("serialize")} << small;
    // Past the stream's buffer the write itself fails, not only the flush.
    QTest::newRow("serialize, more than a buffer")
            << QStringList {QStringLiteral("serialize")}
            << QByteArray("[\"") + QByteArray(1 << 17, 'a') + QByteArray("\"]");
    QTest::newRow("parse --pretty")
            << QStringList {QStringLiteral("parse"), QStringLiteral("--pretty")} << small;
    QTest::newRow("--help") << QStringList {QStringLiteral("--help")} << small;
    QTest::newRow("--version") << QStringList {QStringLiteral("--version")} << small;
}

void tst_Tool::outputCannotBeWritten()
{
#ifdef Q_OS_WIN
    // Under Wine, /dev/full would name a file on drive Z:.
    QSKIP("needs /dev/full, a device that refuses every write; Windows has none");
#else
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full, a device that refuses every write");
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    const Result result = run(arguments, input, [](QProcess &process) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    });
    QCOMPARE(result.status, int(UsageOrFileError));
    QVERIFY2(result.err.startsWith("tolvane: cannot write the output: "), result.err.constData());
#endif
}

void tst_Tool::closedStandardStream_data()
{
    QTest::addColumn<int>("descriptor");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<int>("status");

    // With 1 closed, the next descriptor the tool opened would take number 1
    // and the output would go there instead.
    QTest::newRow("standard output")
            << 1 << false << QByteArray() << QByteArray("tolvane: standard output is closed\n")
            << int(UsageOrFileError);
    QTest::newRow("standard input, read")
            << 0 << false << QByteArray() << QByteArray("tolvane: standard input is closed\n")
            << int(UsageOrFileError);
    QTest::newRow("standard input, not needed")
            << 0 << true << QByteArray("[1]\n") << QByteArray() << int(Success);
    // Nothing can be said; the status tells.
    QTest::newRow("standard error")
            << 2 << true << QByteArray() << QByteArray() << int(UsageOrFileError);
}

void tst_Tool::closedStandardStream()
{
    QFETCH(int, descriptor);
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(int, status);
#ifdef Q_OS_WIN
    using WineVersion = const char *(__cdecl *)();
    const auto wineVersion = reinterpret_cast<WineVersion>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    if (wineVersion && std::atoi(wineVersion()) > 8)
        QSKIP("wine 10 hands a child started with an invalid standard handle its own descriptor "
              "in its place, so the child cannot be started without the stream");
#endif

    const QString file = m_dir.filePath(QStringLiteral("one.json"));
    QStringList arguments {QStringLiteral("parse")};
    if (fromFile)
        arguments << file;
    const Result result = run(arguments, {}, [descriptor](QProcess &process) {
#ifdef Q_OS_WIN
        // Not a null handle: wine 8 hands the child its own descriptor in place of one.
        process.setCreateProcessArgumentsModifier(
                [descriptor](QProcess::CreateProcessArguments *create) {
                    HANDLE *const handles[]
                            = {&create->startupInfo->hStdInput, &create->startupInfo->hStdOutput,
                               &create->startupInfo->hStdError};
                    *handles[descriptor] = INVALID_HANDLE_VALUE;
                });
#else
        process.setChildProcessModifier([descriptor] { ::close(descriptor); });
#endif
    });
    QCOMPARE(result.err, errors);
    QCOMPARE(result.out, output);
    QCOMPARE(result.status, status);
}

void tst_Tool::readerGoneAway()
{
    // The reader, a run that ends at its usage error without reading, is gone
    // before the writer has its input and so before it writes.
    struct Pipeline
    {
        QProcess reader;
        QProcess writer;
    };
#ifdef Q_OS_WIN
    // wine breaks the pipe of a process that has ended a moment later; a
    // write before then lands. A tool that ignored the broken pipe would
    // succeed on every try.
    constexpr int tries = 5;
#else
    constexpr int tries = 1;
#endif
    std::unique_ptr<Pipeline> pipeline;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        pipeline = std::make_unique<Pipeline>();
        QProcess &reader = pipeline->reader;
        QProcess &writer = pipeline->writer;
        writer.setProgram(QStringLiteral(TOLVANE_TOOL));
        writer.setArguments({QStringLiteral("parse")});
        reader.setProgram(QStringLiteral(TOLVANE_TOOL));
        reader.setArguments({QStringLiteral("no-such-command")});
        writer.setStandardOutputProcess(&reader);
        reader.start();
        writer.start();
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY(writer.waitForStarted());
#ifdef Q_OS_WIN
        QTest::qSleep(200 * attempt);
#endif
        writer.write("[1]");
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(60000));
        const bool landed = writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
        if (!landed || attempt == tries)
            break;
        qWarning("the write landed before the pipe broke (attempt %d)", attempt);
    }
    QCOMPARE(pipeline->writer.readAllStandardError(), QByteArray());
#ifdef Q_OS_WIN
    QCOMPARE(pipeline->writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pipeline->writer.exitCode(), int(UsageOrFileError));
#else
    QCOMPARE(pipeline->writer.exitStatus(), QProcess::CrashExit);
    QCOMPARE(pipeline->writer.exitCode(), SIGPIPE);
#endif
}

void tst_Tool::closedInShellUnderWine_data()
{
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("standard output")
            << QStringLiteral(">&-") << QByteArray("tolvane: standard output is closed\n");
    QTest::newRow("standard error") << QStringLiteral("2>&-") << QByteArray();
}

// A shell under wine closes a stream of a Windows program it starts by
// handing over a handle whose writes fail with ERROR_INVALID_HANDLE: a
// handle, unlike the missing one of closedStandardStream.
void tst_Tool::closedInShellUnderWine()
{
#ifndef TOLVANE_WINE
    QSKIP("needs a POSIX shell that starts Windows programs through wine");
#else
    QFETCH(QString, redirection);
    QFETCH(QByteArray, errors);
    // wine names the host's folders on drive Z:, and the shell knows them
    // without it.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/tst_tool-XXXXXX"));
    QVERIFY(dir.isValid());
    if (!dir.path().startsWith(QLatin1String("Z:/"), Qt::CaseInsensitive))
        QSKIP("needs the build folder on wine's drive Z:");
    const auto hostPath
            = [&dir](const char *name) { return dir.filePath(QLatin1String(name)).mid(2); };
    QFile input(dir.filePath(QStringLiteral("input.json")));
    QVERIFY(input.open(QIODevice::WriteOnly) && input.write("[1]") == 3);
    input.close();

    const QStringList arguments {
            QStringLiteral("Z:\\bin\\sh"),
            QStringLiteral("-c"),
            QStringLiteral("\"$0\" \"$1\" parse <\"$2\" >\"$3\" 2>\"$4\" %1; echo $? >\"$5.part\"; "
                           "mv \"$5.part\" \"$5\"")
                    .arg(redirection),
            QStringLiteral(TOLVANE_WINE),
            QStringLiteral(TOLVANE_TOOL),
            hostPath("input.json"),
            hostPath("out"),
            hostPath("err"),
            hostPath("status")};
    QString commandLine;
    for (QString argument : arguments)
        commandLine += QLatin1Char('"') + argument.replace(QLatin1Char('"'), QLatin1String("\\\""))
                + QStringLiteral("\" ");
    // Not QProcess: wine gives a host program no process that can be waited
    // for, so the shell's last step, a file renamed into place, tells.
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    QVERIFY(CreateProcessW(nullptr, reinterpret_cast<wchar_t *>(commandLine.data()), nullptr,
                           nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const QString status = dir.filePath(QStringLiteral("status"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(status), 120000);

    const auto contents = [&dir](const char *name) {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    QCOMPARE(contents("err"), errors);
    QCOMPARE(contents("out"), QByteArray());
    QCOMPARE(contents("status"), QByteArray("2\n"));
#endif
}

// A named pipe whose reader disconnected it, as wine's pipe to a shell's
// reader behaves once that reader has gone: ERROR_PIPE_NOT_CONNECTED.
void tst_Tool::readerDisconnected()
{
#ifndef Q_OS_WIN
    QSKIP("needs a Windows named pipe, which its reader can disconnect");
#else
    const QString name
            = QStringLiteral("\\\\.\\pipe\\tst_tool-%1").arg(QCoreApplication::applicationPid());
    const auto path = reinterpret_cast<const wchar_t *>(name.utf16());
    const HANDLE reader = CreateNamedPipeW(path, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                           4096, 4096, 0, nullptr);
    QVERIFY(reader != INVALID_HANDLE_VALUE);
    SECURITY_ATTRIBUTES inherited {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE writer
            = CreateFileW(path, GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    const auto closeHandles = qScopeGuard([&] {
        CloseHandle(writer);
        CloseHandle(reader);
    });
    QVERIFY(writer != INVALID_HANDLE_VALUE);
    QVERIFY(DisconnectNamedPipe(reader));
    const Result result = run({QStringLiteral("parse")}, "[1]", [writer](QProcess &process) {
        process.setCreateProcessArgumentsModifier(
                [writer](QProcess::CreateProcessArguments *create) {
                    create->startupInfo->hStdOutput = writer;
                });
    });
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.status, int(UsageOrFileError));
#endif
}

void tst_Tool::fileNameNotUtf8()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names files in UTF-16, which QString holds whole");
#else
    // Latin-1 "latü.json": no QString holds these bytes, so neither can the
    // arguments QProcess passes; a shell passes them as they are.
    const QByteArray good = QFile::encodeName(m_dir.path()) + "/lat\xfc.json";
    const QByteArray bad = QFile::encodeName(m_dir.path()) + "/lat\xfc-bad.json";
    // QTemporaryDir cannot remove what QString cannot name.
    const auto removeFiles = qScopeGuard([&] {
        ::unlink(good.constData());
        ::unlink(bad.constData());
    });
    for (const auto &[name, text] :
         {std::pair {good, QByteArray("[1]")}, std::pair {bad, QByteArray("[1,]")}}) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    }
    const QString prefix = m_dir.filePath(QStringLiteral("lat"));
    const auto runOn = [&prefix](const QString &suffix) {
        const QString script
                = QStringLiteral("exec \"$0\" parse \"$1$(printf '\\374')%1\"").arg(suffix);
        return run({}, {}, [&](QProcess &process) {
            process.setProgram(QStringLiteral("/bin/sh"));
            process.setArguments(QStringList {QStringLiteral("-c"), script,
                                              QStringLiteral(TOLVANE_TOOL), prefix});
        });
    };
    const Result read = runOn(QStringLiteral(".json"));
    QCOMPARE(read.err, QByteArray());
    QCOMPARE(read.out, QByteArray("[1]\n"));
    QCOMPARE(read.status, int(Success));
    // The message names the file with the bytes given, so that it can be found.
    const Result refused = runOn(QStringLiteral("-bad.json"));
    QCOMPARE(refused.err, bad + ":1:4: expected a value, not ']'\n");
    QCOMPARE(refused.status, int(Refused));
#endif
}

// Escapes grow a text sixfold: 360 MB of control characters in strings are
// written as 2 GiB, which Qt before 6.11 could not read back, and which a
// 32-bit process cannot hold at all: there the tool runs out of memory while
// the library writes it, and must say so rather than abort.
void tst_Tool::serializeWritesMoreThanQtReads()
{
#ifdef Q_OS_WIN
    QSKIP("needs gigabytes in a process of its own, which wine does not give quickly");
#else
    constexpr bool holdsTwoGiB = sizeof(void *) > 4;
    if (holdsTwoGiB && QLibraryInfo::version() >= QVersionNumber(6, 11))
        QSKIP("Qt 6.11 reads texts past 2 GiB; the 2 GiB would be written");
    // A 32-bit tool gives up before 2 GiB; a 64-bit one holds the text and
    // its copies.
    REQUIRE_MEMORY((holdsTwoGiB ? 6 : 3) * TestMemory::gib);
    const QByteArray chunk = '"' + QByteArray(1 << 20, '\x01') + "\",";
    // Each chunk is written as 6 MiB and 3 bytes.
    const int chunks = 342;
    QByteArray text;
    text.reserve(2 + chunks * chunk.size());
    text.append('[');
    for (int i = 0; i < chunks; ++i)
        text.append(chunk);
    text.back() = ']';

    const Result result = run({QStringLiteral("serialize")}, text);
    if (holdsTwoGiB)
        QVERIFY2(result.err.startsWith("<stdin>:1:1: "), result.err.constData());
    else
        QCOMPARE(result.err,
                 QByteArray("<stdin>:1:1: the memory ran out: this process cannot hold the text "
                            "and what it is converted to\n"));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.status, int(Refused));
#endif
}

// Memory that runs out is a refusal, wherever it runs out: the tool runs
// with its address space limited, as a host with little memory left would
// give it, on texts of some megabytes.
void tst_Tool::memoryRunsOut_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("text");

    // Each U+0001 is written as six bytes, and then decoded to twelve.
    const QByteArray escaped = '"' + QByteArray(16 << 20, '\x01') + "\"";
    QTest::newRow("serialize, what is written")
            << QStringLiteral("serialize") << '[' + escaped + ']';
    QTest::newRow("parse, what is written") << QStringLiteral("parse") << '[' + escaped + ']';
    // More than the process may hold at all: reading the text runs out.
    QTest::newRow("parse, the text read")
            << QStringLiteral("parse") << '[' + QByteArray(160 << 20, ' ') + "1]";
}

void tst_Tool::memoryRunsOut()
{
#if !defined(Q_OS_UNIX) || defined(TOLVANE_TOOL_EMULATED) || defined(TOLVANE_TESTS_SANITIZED)
    QSKIP("needs a limit on the tool's address space, which only a native, unsanitized "
          "build on a POSIX system can be given");
#else
    QFETCH(QString, command);
    QFETCH(QByteArray, text);
    const QString name = m_dir.filePath(QStringLiteral("memory.json"));
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
    }
    text = QByteArray();
    const auto guard = qScopeGuard([&name] { QFile::remove(name); });
    // Enough for the tool and Qt to start, far from enough for the text.
    const auto limitMemory = [](QProcess &process) {
        process.setChildProcessModifier([] {
            const rlimit limit {128 << 20, 128 << 20};
            setrlimit(RLIMIT_AS, &limit);
        });
    };

    const Result result = run({command, name}, QByteArray(), limitMemory);
    QCOMPARE(result.err,
             name.toUtf8()
                     + ":1:1: the memory ran out: this process cannot hold the text and what it "
                       "is converted to\n");
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.status, int(Refused));
#endif
}

QTEST_GUILESS_MAIN(tst_Tool)

#include "tst_tool.moc"

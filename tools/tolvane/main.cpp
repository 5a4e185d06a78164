// SPDX-License-Identifier: MIT
// tolvane: looks at, makes and checks the texts that the Tolvane library
// writes and reads, from a shell.
#include "encoding.h"
#include "input.h"
#include "jsontext.h"
#include "loneinteger.h"
#include "output.h"
#include "position.h"
#include "scanner.h"
#include "streams.h"

#include "feffescape.h"

#include <tolvane.h>
#include <tolvane_version.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonvalue.h>

#include <cstring>
#include <limits>
#include <new>

namespace {

enum ExitStatus { Success = 0, Refused = 1, UsageOrFileError = 2 };

int usageError(const QString &message)
{
    printError(
            QStringLiteral("tolvane: %1\nTry 'tolvane --help' for more information.").arg(message));
    return UsageOrFileError;
}

int refuse(const Input &input, const Refusal &refusal)
{
    const TextPosition at = positionOf(input.bytes(), refusal.offset);
    printError(input.name() + ':' + QByteArray::number(at.line) + ':'
               + QByteArray::number(at.column) + ": " + refusal.message.toUtf8());
    return Refused;
}

// A text that the reader refused, with the reader's word standing only where
// the scan finds nothing wrong.
int refuseRead(const Input &input, const TopLevel &top, const Refusal &refusal)
{
    return refuse(input, explainRefusal(input.bytes(), top.start, refusal));
}

int cannotRead(const Input &input)
{
    printError("tolvane: cannot read " + input.name() + ": " + input.errorString().toUtf8());
    return UsageOrFileError;
}

int write(const QByteArray &out)
{
    return writeOutput(out) ? Success : UsageOrFileError;
}

int serializeCommand(const Input &input, const TopLevel &top)
{
    const QByteArray &bytes = input.bytes();
    QVariant value;
    Refusal refusal;
    if (top.kind == TopLevel::Container) {
        QJsonDocument document;
        if (!readDocument(bytes, top, document, refusal))
            return refuseRead(input, top, refusal);
        value = document.toVariant();
    } else {
        QJsonValue lone;
        if (!readLoneValue(bytes, top, lone, refusal))
            return refuseRead(input, top, refusal);
        if (lone.isNull())
            return refuse(input,
                          {top.start,
                           QStringLiteral("a lone null cannot travel: the single-value "
                                          "envelope holds a bool, a number or a string")});
        // The envelope carries a number as a double. The library refuses a
        // qlonglong that no double holds, but Qt reads an integer beyond a
        // qlonglong's range as the nearest double already, which the library
        // cannot tell from any other double: the digits as written decide.
        if (lone.isDouble()) {
            const QByteArrayView integer = integerTextAt(bytes, top.start);
            if (!integer.isEmpty() && !readsBackUnchanged(integer, lone.toDouble()))
                return refuse(input,
                              {top.start,
                               QStringLiteral("a lone %1 cannot travel: the single-value "
                                              "envelope carries a number as a double, so it "
                                              "would read back as %2")
                                       .arg(QString::fromLatin1(integer),
                                            QString::fromLatin1(exactInteger(lone.toDouble())))});
        }
        // An integer stays a qlonglong, as in Qt's own documents.
        value = lone.toVariant();
    }

    QString json;
    if (!Tolvane::serialize(value, json))
        return refuse(input, {top.start, QStringLiteral("Tolvane::serialize refuses this value")});
    value = QVariant();
    QByteArray out = json.toUtf8();
    json = QString();
    out.append('\n');
    return write(out);
}

// Tolvane::parse says only that it refused; find out where and why.
Refusal whyParseRefused(const QByteArray &bytes, const TopLevel &top)
{
    Refusal refusal;
    if (top.kind == TopLevel::Lone) {
        QJsonValue lone;
        if (!readLoneValue(bytes, top, lone, refusal))
            return explainRefusal(bytes, top.start, refusal);
        // A lone null has no envelope to suggest.
        const QString also = lone.isNull()
                ? QString()
                : QStringLiteral(", and a lone value only in its single-value envelope");
        return {top.start,
                QStringLiteral("a lone %1 at the top level: Tolvane::parse reads an object or an "
                               "array%2")
                        .arg(kindOf(lone), also)};
    }
    // The library reads a container as readDocument() does, on the same bytes:
    // what one refuses, so does the other.
    QJsonDocument document;
    [[maybe_unused]] const bool read = readDocument(bytes, top, document, refusal);
    Q_ASSERT(!read);
    return explainRefusal(bytes, top.start, refusal);
}

int parseCommand(Input &input, const TopLevel &top, bool pretty, bool types)
{
    QVariant value;
    // A lone value is refused before the library sees it: decoding drops a
    // byte-order mark, and a second one would then pass as the first.
    if (top.kind == TopLevel::Lone)
        return refuse(input, whyParseRefused(input.bytes(), top));
    // The library takes the text decoded, at twice its size. Past 2 GiB, Qt
    // reads the bytes first, so that a text that it refuses, or that this Qt
    // release cannot read, costs no such copy.
    if (input.bytes().size() > std::numeric_limits<int>::max()) {
        QJsonDocument document;
        Refusal refusal;
        if (!readDocument(input.bytes(), top, document, refusal))
            return refuseRead(input, top, refusal);
    }
    {
        // The library makes a UTF-8 copy of the text, and Qt its own of
        // that: the tool's bytes are let go meanwhile, so that the tool costs
        // no more than a host that hands the library a text it decoded, and
        // are made again from the decoded text only to explain a refusal.
        // The text is well-formed UTF-8, so they come back as they were, but
        // for the byte-order mark that decoding drops.
        QString text = QString::fromUtf8(input.bytes());
        const bool markDropped
                = byteOrderMarkSize(input.bytes()) != 0 && !text.startsWith(QChar(0xFEFF));
        input.takeBytes();
        if (!Tolvane::parse(text, value)) {
            QByteArray bytes = text.toUtf8();
            text = QString();
            if (markDropped)
                bytes.prepend(TolvanePrivate::feffUtf8);
            input.restoreBytes(std::move(bytes));
            return refuse(input, whyParseRefused(input.bytes(), top));
        }
    }
    QByteArray out;
    if (types) {
        out = writeTypes(value);
    } else {
        QString why;
        if (!writeJson(std::move(value), pretty, out, why))
            return refuse(input, {top.start, why});
    }
    return write(out);
}

#ifndef Q_OS_WIN
// The command line's own bytes for each positional argument, in the order
// QCommandLineParser gives them: the arguments that are not options, and all
// after "--". The tool's options take no values.
QList<const char *> positionalBytes(int argc, char *argv[])
{
    QList<const char *> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "--") == 0)
            optionsEnded = true;
        else if (optionsEnded || argument[0] != '-' || argument[1] == '\0')
            positional.append(argument);
    }
    return positional;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    const ClosedStreams closed = prepareStandardStreams();
    // Nothing can be said without standard error, and every run may need to.
    if (closed.error)
        return UsageOrFileError;
    if (closed.output) {
        printError(QStringLiteral("tolvane: standard output is closed"));
        return UsageOrFileError;
    }

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION_STRING));

    QCommandLineParser parser;
    // The manual page says the rest: input, positions, every exit status.
    parser.setApplicationDescription(QStringLiteral(
            "Converts between ordinary JSON and the texts that the Tolvane library writes and "
            "reads.\n"
            "\n"
            "  serialize  Reads any JSON value and writes what Tolvane::serialize makes of it.\n"
            "  parse      Reads a text as Tolvane::parse does and writes the value as JSON.\n"
            "\n"
            "Exit status: 0 on success, 1 when the text is refused, 2 for a usage error or\n"
            "input or output that fails. More in the manual page: man tolvane"));
    // Not addHelpOption(): its --help-all promises Qt's own options, and a
    // QCoreApplication has none to show.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays this help."));
    parser.addOption(helpOption);
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption prettyOption(QStringLiteral("pretty"),
                                          QStringLiteral("parse: indent the JSON written."));
    const QCommandLineOption typesOption(
            QStringLiteral("types"),
            QStringLiteral("parse: show the Qt type of each value, as an indented tree, instead "
                           "of JSON."));
    parser.addOption(prettyOption);
    parser.addOption(typesOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serialize or parse."),
                                 QStringLiteral("<serialize|parse>"));
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The text to read; - or none for standard input."),
                                 QStringLiteral("[file]"));

    // parse() rather than process(): process() ends a usage error with status 1,
    // which this tool keeps for refused texts.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    // Written here rather than by showHelp() and showVersion(), which do not
    // notice a failed write.
    if (parser.isSet(helpOption))
        return write(parser.helpText().toUtf8());
    if (parser.isSet(versionOption))
        return write((QCoreApplication::applicationName() + QLatin1Char(' ')
                      + QCoreApplication::applicationVersion() + QLatin1Char('\n'))
                             .toUtf8());

    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usageError(QStringLiteral("missing command: serialize or parse"));
    if (arguments.size() > 2)
        return usageError(QStringLiteral("unexpected argument '%1'").arg(arguments.at(2)));
    const QString &command = arguments.at(0);
    const bool serialize = command == QLatin1String("serialize");
    if (!serialize && command != QLatin1String("parse"))
        return usageError(
                QStringLiteral("unknown command '%1': expected serialize or parse").arg(command));
    const bool pretty = parser.isSet(prettyOption);
    const bool types = parser.isSet(typesOption);
    if (serialize && (pretty || types))
        return usageError(
                QStringLiteral("--%1 applies to parse only: serialize writes the "
                               "compact text that the library writes")
                        .arg(pretty ? QStringLiteral("pretty") : QStringLiteral("types")));
    if (pretty && types)
        return usageError(QStringLiteral("--pretty and --types exclude each other: --types "
                                         "writes a tree of types, not JSON"));

    Input input;
    // Memory runs out where a process cannot hold the text and what it
    // becomes: a text larger than the memory left, or on a 32-bit system a
    // QByteArray or QString past 2 GiB, which Qt refuses with std::bad_alloc.
    // Reading the text can run out too. What was made is gone by the time the
    // refusal is written, and nothing was written before.
    try {
        const bool fromStandardInput
                = arguments.size() < 2 || arguments.at(1) == QLatin1String("-");
        if (fromStandardInput) {
            if (closed.input) {
                printError(QStringLiteral("tolvane: standard input is closed"));
                return UsageOrFileError;
            }
            if (!input.openStandardInput()) {
                return cannotRead(input);
            }
        } else {
            const QString &name = arguments.at(1);
            if (name.isEmpty())
                return usageError(
                        QStringLiteral("the file name is empty; - stands for standard input"));
#ifdef Q_OS_WIN
            const bool opened = input.openFile(name);
#else
            const QList<const char *> positional = positionalBytes(argc, argv);
            const bool opened = input.openFile(positional.size() == arguments.size()
                                                       ? QByteArray(positional.at(1))
                                                       : QFile::encodeName(name));
#endif
            if (!opened)
                return cannotRead(input);
        }

        if (const std::optional<Refusal> refusal = checkEncoding(input.bytes()))
            return refuse(input, *refusal);
        const TopLevel top = topLevelOf(input.bytes());
        if (top.kind == TopLevel::Nothing)
            return refuse(input, noValue(input.bytes()));
        return serialize ? serializeCommand(input, top) : parseCommand(input, top, pretty, types);
    } catch (const std::bad_alloc &) {
        // The refusal names the text's start, which needs none of its bytes.
        input.takeBytes();
        return refuse(input,
                      {0,
                       QStringLiteral("the memory ran out: this process cannot hold the text "
                                      "and what it is converted to")});
    }
}

// SPDX-License-Identifier: MIT
// tolvane: looks at, makes and checks the texts that the Tolvane library
// writes and reads, from a shell.
#include "input.h"
#include "jsontext.h"
#include "output.h"

#include <tolvane.h>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonvalue.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

enum ExitStatus { Success = 0, Refused = 1, UsageOrFileError = 2 };

void printError(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int usageError(const QString &message)
{
    printError(
            QStringLiteral("tolvane: %1\nTry 'tolvane --help' for more information.").arg(message));
    return UsageOrFileError;
}

int refuse(const Input &input, const Refusal &refusal)
{
    const TextPosition at = positionOf(input.bytes(), refusal.offset);
    printError(QStringLiteral("%1:%2:%3: %4")
                       .arg(input.name())
                       .arg(at.line)
                       .arg(at.column)
                       .arg(refusal.message));
    return Refused;
}

// The whole result in one write, so that a reader sees all of it or, when
// anything failed before, nothing.
int writeOutput(const QByteArray &out)
{
    const size_t size = size_t(out.size());
    if (std::fwrite(out.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        const int error = errno;
        printError(QStringLiteral("tolvane: cannot write the output: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(error))));
        return UsageOrFileError;
    }
    return Success;
}

int serializeCommand(const Input &input)
{
    const QByteArray &bytes = input.bytes();
    const qsizetype start = valueStart(bytes);
    if (start == bytes.size())
        return refuse(input, noValue(bytes));

    QVariant value;
    if (opensContainer(bytes.at(start))) {
        QJsonParseError error;
        const QJsonDocument document = readDocument(bytes, error);
        if (document.isNull())
            return refuse(input, refusalFromQt(bytes, error));
        value = document.toVariant();
    } else {
        QJsonValue lone;
        Refusal refusal;
        if (!readLoneValue(bytes, start, lone, refusal))
            return refuse(input, refusal);
        if (lone.isNull())
            return refuse(input,
                          {start,
                           QStringLiteral("a lone null cannot travel: the single-value "
                                          "envelope holds a bool, a number or a string")});
        // An integer stays a qlonglong, as in Qt's own documents.
        value = lone.toVariant();
    }

    QString json;
    if (!Tolvane::serialize(value, json))
        return refuse(input, {start, QStringLiteral("Tolvane::serialize refuses this value")});
    value = QVariant();
    QByteArray out = json.toUtf8();
    json = QString();
    out.append('\n');
    return writeOutput(out);
}

// Tolvane::parse says only that it refused; ask Qt's parser where and why.
Refusal whyParseRefused(const QByteArray &bytes)
{
    const qsizetype start = valueStart(bytes);
    if (start == bytes.size())
        return noValue(bytes);
    if (!opensContainer(bytes.at(start))) {
        QJsonValue lone;
        Refusal refusal;
        if (!readLoneValue(bytes, start, lone, refusal))
            return refusal;
        // A lone null has no envelope to suggest.
        const QString also = lone.isNull()
                ? QString()
                : QStringLiteral(", and a lone value only in its single-value envelope");
        return {start,
                QStringLiteral("a lone %1 at the top level: Tolvane::parse reads an object or an "
                               "array%2")
                        .arg(kindOf(lone), also)};
    }
    QJsonParseError error;
    if (QJsonDocument::fromJson(bytes, &error).isNull())
        return refusalFromQt(bytes, error);
    return {start, QStringLiteral("Tolvane::parse refuses this text")};
}

int parseCommand(const Input &input, bool pretty, bool types)
{
    QVariant value;
    {
        const QString text = QString::fromUtf8(input.bytes());
        if (!Tolvane::parse(text, value))
            return refuse(input, whyParseRefused(input.bytes()));
    }
    QByteArray out;
    if (types) {
        out = writeTypes(value);
    } else {
        QString why;
        if (!writeJson(std::move(value), pretty, out, why))
            return refuse(input, {valueStart(input.bytes()), why});
    }
    return writeOutput(out);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Converts between ordinary JSON and the texts that the Tolvane library writes and "
            "reads.\n"
            "\n"
            "  serialize  Reads ordinary JSON (any top-level value, lone values included) and\n"
            "             writes the text that Tolvane::serialize makes of it: a lone bool,\n"
            "             number or string comes out in its single-value envelope.\n"
            "  parse      Reads a text as Tolvane::parse does and writes the value as ordinary\n"
            "             JSON: an envelope comes out as the bare value.\n"
            "\n"
            "Without a file, or with -, the text is read from standard input. A refused text\n"
            "is reported on standard error as file:line:column: message, with columns counted\n"
            "in characters.\n"
            "Exit status: 0 on success, 1 when the text is refused, 2 for a usage or file "
            "error."));
    const QCommandLineOption helpOption = parser.addHelpOption();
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
    if (parser.isSet(helpOption) || parser.optionNames().contains(QLatin1String("help-all")))
        parser.showHelp(Success);
    if (parser.isSet(versionOption))
        parser.showVersion();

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

    Input input;
    if (!input.open(arguments.value(1))) {
        printError(QStringLiteral("tolvane: cannot read %1: %2")
                           .arg(input.name(), input.errorString()));
        return UsageOrFileError;
    }
    // RFC 8259, section 8.1: JSON text is UTF-8. Checked here because the
    // decoding that both commands go through would quietly put U+FFFD in
    // place of a broken sequence.
    QString why;
    const qsizetype invalid = findInvalidUtf8(input.bytes(), why);
    if (invalid >= 0)
        return refuse(
                input,
                {invalid,
                 QStringLiteral("invalid UTF-8 at byte offset %1: %2").arg(invalid).arg(why)});

    return serialize ? serializeCommand(input) : parseCommand(input, pretty, types);
}

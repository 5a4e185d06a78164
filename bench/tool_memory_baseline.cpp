// SPDX-License-Identifier: MIT
// The bare Qt steps that the tolvane tool is weighed against in memory: a
// host that reads a file into a QString and hands it to Qt's parser, as
// Tolvane::parse does, or reads the bytes and converts the document to
// variants, as Tolvane::serialize's caller would. Built and run by
// scripts/tool-memory.
#include <QtCore/qfile.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 3
        || (std::strcmp(argv[1], "parse") != 0 && std::strcmp(argv[1], "serialize") != 0)) {
        std::fprintf(stderr, "usage: %s parse|serialize FILE\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    if (std::strcmp(argv[1], "parse") == 0) {
        const QString text = QString::fromUtf8(file.readAll());
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        return document.isNull() ? 1 : 0;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isNull())
        return 1;
    const QVariant value = document.toVariant();
    return value.isValid() ? 0 : 1;
}

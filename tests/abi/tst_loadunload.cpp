// SPDX-License-Identifier: MIT
//
// Loads the library the way a plugin host does, without linking it: load,
// convert, unload, make sure it is really gone, load it again. Where the exit
// list can be watched, also checks what the library does at load and unload:
// it builds the three keys, each owning its text, and destroys them in the
// reverse order.

#include "../testvalues.h"
#include "loadedlibrary.h"

#ifdef TOLVANE_WATCH_EXIT_LIST
#    include "exitlist.h"
#endif

#include <QtCore/qfileinfo.h>
#include <QtCore/qhash.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>
#include <QtTest/qtest.h>

namespace {

const QString libraryFile = QStringLiteral(TOLVANE_LIBRARY_FILE);

using SerializeFunction = bool (*)(const QVariant &, QString &);
using ParseFunction = bool (*)(const QString &, QVariant &);

// Static member functions are called like free functions; only the names are
// mangled as members of class Tolvane, alike on Linux and MinGW.
constexpr char serializeSymbol[] = "_ZN7Tolvane9serializeERK8QVariantR7QString";
constexpr char parseSymbol[] = "_ZN7Tolvane5parseERK7QStringR8QVariant";

using TestValues::boolKey;
using TestValues::numberKey;
using TestValues::stringKey;

// What one load of the library makes of a fixed set of values.
QStringList convertAll(const LoadedLibrary &library)
{
    const auto serialize = reinterpret_cast<SerializeFunction>(library.resolve(serializeSymbol));
    const auto parse = reinterpret_cast<ParseFunction>(library.resolve(parseSymbol));
    if (!serialize || !parse)
        return {QStringLiteral("symbols not found")};

    QStringList results;
    const auto write = [&](const QVariant &value) {
        QString json = TestValues::untouchedText;
        const bool ok = serialize(value, json);
        results << QString::number(ok) + QLatin1Char(' ') + json;
    };
    const auto read = [&](const QString &json) {
        QVariant value = TestValues::untouchedValue;
        const bool ok = parse(json, value);
        results << QString::number(ok) + QLatin1Char(' ') + QString::fromLatin1(value.typeName())
                        + QLatin1Char(' ') + value.toString();
    };
    // The first call after the load needs the first key.
    write(true);
    write(QStringLiteral("text"));
    write(42);
    write(QVariantMap {{QStringLiteral("a"), QVariantList {1, QStringLiteral("b")}}});
    write(QVariant());
    read(TestValues::envelope(boolKey, QStringLiteral("false")));
    read(TestValues::envelope(stringKey, QStringLiteral("\"text\"")));
    read(TestValues::envelope(numberKey, QStringLiteral("2.5")));
    read(QStringLiteral("[1,2]"));
    read(QStringLiteral("1"));
    return results;
}

#ifdef TOLVANE_WATCH_EXIT_LIST
QString keyName(const QString &text)
{
    if (text == boolKey)
        return QStringLiteral("Bool");
    if (text == stringKey)
        return QStringLiteral("String");
    if (text == numberKey)
        return QStringLiteral("Number");
    return QStringLiteral("other: ") + text;
}
#endif

} // namespace

class tst_LoadUnload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(libraryFile), qPrintable(libraryFile));
        QVERIFY2(!LoadedLibrary::isLoaded(libraryFile), "this test must not link the library");
    }

    void loadConvertUnloadLoad()
    {
        QStringList first;
        {
            LoadedLibrary library(libraryFile);
            QVERIFY2(library.isOpen(), qPrintable(library.error()));
            first = convertAll(library);
            QVERIFY(library.close());
        }
        const QStringList expected = {
                QStringLiteral("1 ") + TestValues::envelope(boolKey, QStringLiteral("true")),
                QStringLiteral("1 ") + TestValues::envelope(stringKey, QStringLiteral("\"text\"")),
                QStringLiteral("1 ") + TestValues::envelope(numberKey, QStringLiteral("42")),
                QStringLiteral("1 {\"a\":[1,\"b\"]}"),
                QStringLiteral("0 untouched"),
                QStringLiteral("1 bool false"),
                QStringLiteral("1 QString text"),
                QStringLiteral("1 double 2.5"),
                QStringLiteral("1 QVariantList "),
                QStringLiteral("0 QString untouched"),
        };
        QCOMPARE(first, expected);

        // On Linux GNU unique symbols (inline statics from headers) or a
        // NODELETE flag would keep the library in the process after dlclose.
        QVERIFY2(!LoadedLibrary::isLoaded(libraryFile), "still loaded after the unload");

        LoadedLibrary again(libraryFile);
        QVERIFY2(again.isOpen(), qPrintable(again.error()));
        QCOMPARE(convertAll(again), first);
        QVERIFY(again.close());
        QVERIFY(!LoadedLibrary::isLoaded(libraryFile));
    }

    void loadingStartsNoThread()
    {
        const int before = LoadedLibrary::threadCount();
        QVERIFY(before > 0);
        LoadedLibrary library(libraryFile);
        QVERIFY2(library.isOpen(), qPrintable(library.error()));
        QCOMPARE(LoadedLibrary::threadCount(), before);
        QVERIFY(!convertAll(library).isEmpty());
        QCOMPARE(LoadedLibrary::threadCount(), before);
        QVERIFY(library.close());
        QCOMPARE(LoadedLibrary::threadCount(), before);
    }

    // Each load builds Bool, String, Number and registers each destructor
    // right after; each unload runs them last registered first. Nothing else
    // enters the exit list.
    void keysAreBuiltInOrderAndDestroyedInReverse()
    {
#ifdef TOLVANE_WATCH_EXIT_LIST
        ExitList::watch(libraryFile);
        QStringList seen;
        for (int load = 0; load < 2; ++load) {
            LoadedLibrary library(libraryFile);
            QVERIFY2(library.isOpen(), qPrintable(library.error()));
            QVERIFY(!convertAll(library).isEmpty());
            QVERIFY(library.close());
            QHash<const void *, QString> names;
            for (const ExitEvent &event : ExitList::takeEvents()) {
                if (event.kind == ExitEvent::Registered) {
                    names.insert(event.object, keyName(event.text));
                    seen << QStringLiteral("built ") + names.value(event.object);
                } else {
                    seen << QStringLiteral("destroyed ")
                                    + names.value(event.object, QStringLiteral("unknown"));
                }
            }
        }
        const QStringList oneLoad = {
                QStringLiteral("built Bool"),       QStringLiteral("built String"),
                QStringLiteral("built Number"),     QStringLiteral("destroyed Number"),
                QStringLiteral("destroyed String"), QStringLiteral("destroyed Bool"),
        };
        QCOMPARE(seen, oneLoad + oneLoad);
#else
        QSKIP("the exit list cannot be watched on this platform");
#endif
    }

    // A key that pointed into the library's image (QStringLiteral,
    // fromRawData) would leave every copy of it dangling after an unload.
    void keysOwnTheirText()
    {
#ifdef TOLVANE_WATCH_EXIT_LIST
        ExitList::watch(libraryFile);
        LoadedLibrary library(libraryFile);
        QVERIFY2(library.isOpen(), qPrintable(library.error()));
        const QList<ExitEvent> events = ExitList::takeEvents();
        QCOMPARE(events.size(), 3);
        for (const ExitEvent &event : events)
            QVERIFY2(event.ownsText, qPrintable(keyName(event.text)));
        QVERIFY(library.close());
        ExitList::takeEvents();
#else
        QSKIP("the exit list cannot be watched on this platform");
#endif
    }
};

QTEST_GUILESS_MAIN(tst_LoadUnload)
#include "tst_loadunload.moc"

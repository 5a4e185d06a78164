// SPDX-License-Identifier: MIT
//
// Loads the library the way a plugin host does, without linking it: dlopen,
// convert, dlclose, make sure it is really gone, load it again. Also reads the
// library's own symbol table to check that the reserved keys are its only
// state and its only work at load and unload.

#include "../testvalues.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>
#include <QtTest/qtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace {

const QString libraryFile = QStringLiteral(TOLVANE_LIBRARY_FILE);

using SerializeFunction = bool (*)(const QVariant &, QString &);
using ParseFunction = bool (*)(const QString &, QVariant &);

// Static member functions are called like free functions; only the names are
// mangled as members of class Tolvane.
constexpr char serializeSymbol[] = "_ZN7Tolvane9serializeERK8QVariantR7QString";
constexpr char parseSymbol[] = "_ZN7Tolvane5parseERK7QStringR8QVariant";

using TestValues::boolKey;
using TestValues::numberKey;
using TestValues::stringKey;

bool isLoaded()
{
    void *handle = dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle); // RTLD_NOLOAD took a reference of its own
    return true;
}

// dlopen(RTLD_NOLOAD) asks the loader by name; the process's mappings show
// whether the file itself is still mapped under any name.
bool isMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray path = QFile::encodeName(QFileInfo(libraryFile).canonicalFilePath());
    return maps.readAll().contains(path);
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .size());
}

int symbolType(const ElfW(Sym) & symbol)
{
    return symbol.st_info & 0xf; // ELF32_ST_TYPE and ELF64_ST_TYPE alike
}

class Library
{
public:
    Library()
        : handle(dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle)
            error = QString::fromLocal8Bit(dlerror());
    }
    ~Library() { close(); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    int close()
    {
        const int result = handle ? dlclose(handle) : 0;
        handle = nullptr;
        return result;
    }

    template<typename Function> Function resolve(const char *symbol) const
    {
        return reinterpret_cast<Function>(dlsym(handle, symbol));
    }

    // The address that the library's file offsets and symbol values are relative to.
    quintptr base() const
    {
        link_map *map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
            return 0;
        return map->l_addr;
    }

    void *handle;
    QString error;
};

// What one load of the library makes of a fixed set of values.
QStringList convertAll(const Library &library)
{
    const auto serialize = library.resolve<SerializeFunction>(serializeSymbol);
    const auto parse = library.resolve<ParseFunction>(parseSymbol);
    if (!serialize || !parse)
        return {QStringLiteral("symbols not found")};

    QStringList results;
    const auto write = [&](const QVariant &value) {
        QString json = QStringLiteral("untouched");
        const bool ok = serialize(value, json);
        results << QString::number(ok) + QLatin1Char(' ') + json;
    };
    const auto read = [&](const QString &json) {
        QVariant value = QStringLiteral("untouched");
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
    read(QLatin1String("{\"%1\":false}").arg(boolKey));
    read(QLatin1String("{\"%1\":\"text\"}").arg(stringKey));
    read(QLatin1String("{\"%1\":2.5}").arg(numberKey));
    read(QStringLiteral("[1,2]"));
    read(QStringLiteral("1"));
    return results;
}

// The library's file, read as ELF: its full symbol table (present unless the
// file was stripped) and the contents of its sections.
class ElfFile
{
public:
    explicit ElfFile(const QString &path)
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (bytes.size() < qsizetype(sizeof(ElfW(Ehdr)))
            || std::memcmp(bytes.constData(), ELFMAG, SELFMAG) != 0)
            bytes.clear();
    }

    bool isValid() const { return !bytes.isEmpty(); }

    const ElfW(Ehdr) & header() const
    {
        return *reinterpret_cast<const ElfW(Ehdr) *>(bytes.constData());
    }

    const ElfW(Shdr) * sectionHeaders() const
    {
        return reinterpret_cast<const ElfW(Shdr) *>(bytes.constData() + header().e_shoff);
    }

    int sectionCount() const { return header().e_shnum; }

    const ElfW(Shdr) * section(const char *name) const
    {
        for (int i = 0; i < sectionCount(); ++i) {
            if (sectionName(i) == name)
                return &sectionHeaders()[i];
        }
        return nullptr;
    }

    QByteArray sectionName(int index) const
    {
        const ElfW(Shdr) &names = sectionHeaders()[header().e_shstrndx];
        return QByteArray(bytes.constData() + names.sh_offset + sectionHeaders()[index].sh_name);
    }

    template<typename Entry>
    const Entry *entries(const ElfW(Shdr) & section, qsizetype *count) const
    {
        *count = section.sh_type == SHT_NOBITS ? 0 : qsizetype(section.sh_size / sizeof(Entry));
        return reinterpret_cast<const Entry *>(bytes.constData() + section.sh_offset);
    }

    struct Symbol
    {
        QByteArray name;
        const ElfW(Sym) * entry;
    };

    QList<Symbol> symbols() const
    {
        QList<Symbol> result;
        for (int i = 0; i < sectionCount(); ++i) {
            const ElfW(Shdr) &table = sectionHeaders()[i];
            if (table.sh_type != SHT_SYMTAB)
                continue;
            const char *names = bytes.constData() + sectionHeaders()[table.sh_link].sh_offset;
            qsizetype count = 0;
            const auto *symbol = entries<ElfW(Sym)>(table, &count);
            for (qsizetype s = 0; s < count; ++s)
                result.append({QByteArray(names + symbol[s].st_name), &symbol[s]});
        }
        return result;
    }

    QByteArray functionAt(ElfW(Addr) address) const
    {
        for (const Symbol &symbol : symbols()) {
            if (symbolType(*symbol.entry) == STT_FUNC && symbol.entry->st_value == address)
                return symbol.name;
        }
        return QByteArray("0x") + QByteArray::number(quint64(address), 16);
    }

    // The functions that a pointer array (.init_array, .fini_array) calls. A
    // slot holds the address itself, or is zero with the address as addend of
    // its dynamic relocation.
    QByteArrayList functionsIn(const char *arrayName) const
    {
        QByteArrayList result;
        const ElfW(Shdr) *array = section(arrayName);
        if (!array)
            return result;
        qsizetype count = 0;
        const auto *slot = entries<ElfW(Addr)>(*array, &count);
        for (qsizetype i = 0; i < count; ++i) {
            ElfW(Addr) target = slot[i];
            if (target == 0)
                target = relocationAddend(array->sh_addr + i * sizeof(ElfW(Addr)));
            result << functionAt(target);
        }
        return result;
    }

    ElfW(Addr) relocationAddend(ElfW(Addr) offset) const
    {
        for (int i = 0; i < sectionCount(); ++i) {
            if (sectionHeaders()[i].sh_type != SHT_RELA)
                continue;
            qsizetype count = 0;
            const auto *rela = entries<ElfW(Rela)>(sectionHeaders()[i], &count);
            for (qsizetype r = 0; r < count; ++r) {
                if (rela[r].r_offset == offset)
                    return ElfW(Addr)(rela[r].r_addend);
            }
        }
        return 0;
    }

    QByteArray bytes;
};

bool hasSymbolTable(const ElfFile &elf)
{
    for (int i = 0; i < elf.sectionCount(); ++i) {
        if (elf.sectionHeaders()[i].sh_type == SHT_SYMTAB)
            return true;
    }
    return false;
}

const ElfW(Sym) * findKey(const ElfFile &elf, const char *name)
{
    for (const ElfFile::Symbol &symbol : elf.symbols()) {
        if (symbolType(*symbol.entry) == STT_OBJECT && symbol.name.contains(name))
            return symbol.entry;
    }
    return nullptr;
}

// Objects that the compiler, its start-up files and Qt's version tag put into
// every shared library. None of them is state of the library's own.
bool isToolchainObject(const QByteArray &name)
{
    static const QRegularExpression toolchain(
            QStringLiteral("^(__.*|_DYNAMIC|_GLOBAL_OFFSET_TABLE_|completed\\.[0-9]+|DW\\.ref\\..*|"
                           "qt_version_tag_use)$"));
    return toolchain.match(QString::fromLatin1(name)).hasMatch();
}

// What the start-up files (frame_dummy, __do_global_dtors_aux) and sanitizer
// instrumentation (asan.module_ctor, sancov.module_ctor_...) put into the
// initialiser and finaliser arrays of every shared library.
bool isToolchainFunction(const QByteArray &name)
{
    return name == "frame_dummy" || name.startsWith("__") || name.contains(".module_ctor")
            || name.contains(".module_dtor");
}

} // namespace

class tst_LoadUnload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(libraryFile), qPrintable(libraryFile));
        QVERIFY2(!isLoaded(), "this test must not link the library");
    }

    void loadConvertUnloadLoad()
    {
        QStringList first;
        {
            Library library;
            QVERIFY2(library.handle, qPrintable(library.error));
            first = convertAll(library);
            QCOMPARE(library.close(), 0);
        }
        const QStringList expected = {
                QLatin1String("1 {\"%1\":true}").arg(boolKey),
                QLatin1String("1 {\"%1\":\"text\"}").arg(stringKey),
                QLatin1String("1 {\"%1\":42}").arg(numberKey),
                QStringLiteral("1 {\"a\":[1,\"b\"]}"),
                QStringLiteral("0 untouched"),
                QStringLiteral("1 bool false"),
                QStringLiteral("1 QString text"),
                QStringLiteral("1 double 2.5"),
                QStringLiteral("1 QVariantList "),
                QStringLiteral("0 QString untouched"),
        };
        QCOMPARE(first, expected);

        // GNU unique symbols (inline statics from headers) or a NODELETE flag
        // would keep the library in the process after dlclose.
        QVERIFY2(!isLoaded(),
                 "still loaded after dlclose: the library is NODELETE "
                 "(a GNU unique symbol, `nm -D` type u, or DF_1_NODELETE)");
        QVERIFY2(!isMapped(), "the library's file is still mapped after dlclose");

        Library again;
        QVERIFY2(again.handle, qPrintable(again.error));
        QCOMPARE(convertAll(again), first);
        QCOMPARE(again.close(), 0);
        QVERIFY(!isLoaded());
    }

    void loadingStartsNoThread()
    {
        const int before = threadCount();
        QVERIFY(before > 0);
        Library library;
        QVERIFY2(library.handle, qPrintable(library.error));
        QCOMPARE(threadCount(), before);
        QVERIFY(!convertAll(library).isEmpty());
        QCOMPARE(threadCount(), before);
        QCOMPARE(library.close(), 0);
        QCOMPARE(threadCount(), before);
    }

    // Each key is a QString built at load, whose character data it owns on
    // the heap: a key that pointed into the library's image (QStringLiteral,
    // fromRawData) would leave every copy of it dangling after an unload.
    void keysAreBuiltAtLoadAndOwnTheirText_data()
    {
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<QString>("text");
        QTest::newRow("Bool") << QByteArray("singleValueBoolKey") << boolKey;
        QTest::newRow("String") << QByteArray("singleValueStringKey") << stringKey;
        QTest::newRow("Number") << QByteArray("singleValueNumberKey") << numberKey;
    }

    void keysAreBuiltAtLoadAndOwnTheirText()
    {
        QFETCH(QByteArray, symbol);
        QFETCH(QString, text);
        const ElfFile elf(libraryFile);
        QVERIFY(elf.isValid());
        if (!hasSymbolTable(elf))
            QSKIP("the library was stripped of its symbol table");
        const ElfW(Sym) *key = findKey(elf, symbol.constData());
        QVERIFY2(key, symbol.constData());
        // AddressSanitizer pads each global with a red zone.
        QVERIFY(key->st_size >= sizeof(QString));

        Library library;
        QVERIFY2(library.handle, qPrintable(library.error));
        const auto *string = reinterpret_cast<const QString *>(library.base() + key->st_value);
        QCOMPARE(*string, text);
        // A key built from text holds the only reference to its own block.
        QVERIFY2(string->isDetached(), "the key does not own its character data");
        Dl_info owner = {};
        QVERIFY2(dladdr(string->constData(), &owner) == 0
                         || owner.dli_fbase != reinterpret_cast<void *>(library.base()),
                 "the key's characters live in the library's image");
        QCOMPARE(library.close(), 0);
    }

    void keysAreTheOnlyStateAndTheOnlyWorkAtLoad()
    {
        const ElfFile elf(libraryFile);
        QVERIFY(elf.isValid());
        if (!hasSymbolTable(elf))
            QSKIP("the library was stripped of its symbol table");

        QByteArrayList state;
        for (const ElfFile::Symbol &symbol : elf.symbols()) {
            const int type = symbolType(*symbol.entry);
            QVERIFY2(type != STT_TLS, symbol.name.constData());
            const ElfW(Half) index = symbol.entry->st_shndx;
            if (type != STT_OBJECT || index == SHN_UNDEF || index >= elf.sectionCount())
                continue;
            // Constants: read-only, or read-only once relocated (RELRO).
            if (!(elf.sectionHeaders()[index].sh_flags & SHF_WRITE)
                || elf.sectionName(index).startsWith(".data.rel.ro"))
                continue;
            if (isToolchainObject(symbol.name))
                continue;
            // The keys have internal linkage; their mangled names vary with it.
            static const QRegularExpression key(
                    QStringLiteral("singleValue(Bool|String|Number)Key"));
            const QRegularExpressionMatch match = key.match(QString::fromLatin1(symbol.name));
            state << (match.hasMatch() ? match.captured().toLatin1() : symbol.name);
        }
        std::sort(state.begin(), state.end());
        const QByteArrayList keys
                = {"singleValueBoolKey", "singleValueNumberKey", "singleValueStringKey"};
        QVERIFY2(state == keys, ("writable objects: " + state.join(", ")).constData());
        QVERIFY(!elf.section(".tdata") && !elf.section(".tbss"));

        // One static initialiser, the envelope's, builds the keys and
        // registers their destructors. The start-up files and sanitizers add
        // their own.
        QByteArrayList initialisers = elf.functionsIn(".init_array");
        initialisers.removeIf(isToolchainFunction);
        QVERIFY2(initialisers.size() == 1 && initialisers.first().startsWith("_GLOBAL__sub_I_")
                         && initialisers.first().contains("envelope"),
                 ("initialisers: " + initialisers.join(", ")).constData());
        QByteArrayList finalisers = elf.functionsIn(".fini_array");
        finalisers.removeIf(isToolchainFunction);
        QVERIFY2(finalisers.isEmpty(), ("finalisers: " + finalisers.join(", ")).constData());
        QVERIFY(!elf.section(".preinit_array"));
    }
};

QTEST_GUILESS_MAIN(tst_LoadUnload)
#include "tst_loadunload.moc"

// SPDX-License-Identifier: MIT
#include "benchdata.h"

#include <tolvane.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmap.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace TolvaneBench {

// Turns an input name into the text, values and byte counts that the benchmark programs work on.
// loadInput tries the fixed values first, then the synthetic generators, then a corpus or file. A
// fixed value is serialized to obtain its text, while generated or read text is parsed to obtain
// its value. It finishes by running the library both ways and recording whether the results agree
// with the Qt path. The generators start a new Random on each call, so they repeat the same
// sequence rather than continue an earlier one.
QString sharedDir()
{
    // The environment overrides the folder compiled in; a variable that is set but empty counts as
    // unset.
    const QByteArray fromEnvironment = qgetenv("TOLVANE_SHARED_DIR");
    const QString dir = fromEnvironment.isEmpty() ? QStringLiteral(TOLVANE_SHARED_DIR)
                                                  : QString::fromLocal8Bit(fromEnvironment);
    // Anything but an existing directory becomes an empty string, which corpora takes to mean that
    // there is nothing to find.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    return dir;
}

// Lists the known corpora in a fixed order and leaves out those whose file is absent, so the
// result holds from none to three entries.
std::vector<Corpus> corpora()
{
    std::vector<Corpus> found;
    const QString dir = sharedDir();
    if (dir.isEmpty())
        return found;
    for (const char *name : {"canada", "citm_catalog", "twitter"}) {
        const QString path
                = QDir(dir).filePath(QStringLiteral("bench-data/%1.json").arg(QLatin1String(name)));
        if (QFileInfo::exists(path))
            found.push_back({name, path});
    }
    return found;
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, just as an
// empty file does, so the caller cannot tell the two apart.
std::string readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// splitmix64: tiny, fast and the same on every platform, so every run measures
// the same documents.
class Random
{
public:
    // The state itself moves on by a constant only; the shifts and multiplications work on a copy.
    // Unsigned arithmetic wraps, which the algorithm relies on.
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // The bound must not be zero. Results run from 0 to bound - 1; the slight bias of the
    // remainder does not matter for test data.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // below(100) gives 0 to 99, so chance(70) holds for 70 of the 100 outcomes, chance(0) for none
    // and chance(100) for all.
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    // A fixed start, so two generators asked for the same draws give the same numbers.
    std::uint64_t state = 0x746F6C76616E65ULL;
};

// Takes the array by reference so that its length is deduced. Adding or removing a word therefore
// changes which words are picked, and with them the documents measured.
template<std::size_t N> const char *pick(Random &random, const char *const (&words)[N])
{
    return words[random.below(N)];
}

const char *const firstNames[]
        = {"Åsa",    "Björn", "Chloé", "Dmitri", "Emma", "Zoë", "Øystein", "José",
           "Haruto", "陽翔",  "Иван",  "Lena",   "Noah", "Mia", "Aarav",   "Sofía"};
const char *const lastNames[]
        = {"Lindqvist", "Müller",    "Dubois", "Kowalski", "Smith",  "Nakamura", "García",
           "Petrov",    "Johansson", "Rossi",  "O'Brien",  "Nguyen", "Fischer",  "Søndergaard"};
const char *const cities[] = {"Göteborg",  "Zürich", "Montréal",  "Kraków",   "Tokyo",
                              "São Paulo", "Oslo",   "Reykjavík", "New York", "Berlin"};
const char *const words[] = {"lorem", "ipsum",  "dolor",  "sit",     "amet",     "café",
                             "naïve", "über",   "data",   "sync",    "backup",   "export",
                             "draft", "review", "urgent", "archive", "settings", "profile"};
const char *const events[] = {"login", "logout", "purchase", "refund", "view", "share"};

// Escapes quotes and backslashes only, so the text must hold no control characters. Multi-byte
// UTF-8 passes through intact, because its bytes are all 0x80 or above and never match either
// character.
void appendString(std::string &out, const std::string &text, bool leadingByteOrderMark)
{
    out += '"';
    // U+FEFF goes inside the quotes as its three UTF-8 bytes, making it part of the string rather
    // than a mark at the start of the document.
    if (leadingByteOrderMark)
        out += "\xEF\xBB\xBF";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

void appendNumber(std::string &out, const char *format, double value)
{
    char buffer[32];
    // snprintf returns the full length even when it truncates, so the number must fit in 31
    // characters. The longest written here has the form -180.000000, which is 11.
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    out.append(buffer, static_cast<std::size_t>(length));
}

void appendInteger(std::string &out, long long value)
{
    out += std::to_string(value);
}

// Makes the name part of a mail address by dropping apostrophes and every byte outside ASCII:
// "O'Brien" becomes "obrien" and "Åsa" becomes "sa". A name with no ASCII letters, such as "陽翔",
// leaves nothing and becomes "user".
std::string lowercaseAscii(const char *text)
{
    std::string result;
    for (const char *c = text; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 0x80 && *c != '\'')
            result += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
    }
    return result.empty() ? std::string("user") : result;
}

// Appends one object with no separator; the callers write the commas. Fields draw from the shared
// generator as they are written, so adding, removing or moving a draw changes the rest of the
// document.
void appendRecord(std::string &out, Random &random, std::size_t index, bool marks)
{
    const char *first = pick(random, firstNames);
    const char *last = pick(random, lastNames);
    char uuid[40];
    // The masks keep each group within its printed width, 36 characters in all, which fits the
    // buffer with its terminator. In the fourth group, 0x0012 becomes 0x8012: the result stays
    // between 0x8000 and 0xBFFF.
    std::snprintf(uuid, sizeof uuid,
                  "%08" PRIx64 "-%04" PRIx64 "-4%03" PRIx64 "-%04" PRIx64 "-%012" PRIx64,
                  random.next() & 0xFFFFFFFF, random.next() & 0xFFFF, random.next() & 0xFFF,
                  (random.next() & 0x3FFF) | 0x8000, random.next() & 0xFFFFFFFFFFFF);

    out += "{\"id\":";
    appendInteger(out, static_cast<long long>(index));
    out += ",\"uuid\":";
    appendString(out, uuid, marks);
    out += ",\"active\":";
    out += random.chance(70) ? "true" : "false";
    out += ",\"name\":";
    appendString(out, std::string(first) + ' ' + last, marks);
    out += ",\"email\":";
    appendString(out, lowercaseAscii(first) + '.' + lowercaseAscii(last) + "@example.org", marks);
    out += ",\"age\":";
    appendInteger(out, 18 + static_cast<long long>(random.below(70)));
    out += ",\"balance\":";
    // Drawn as whole hundredths: 0 to 9999999 becomes 0.00 to 99999.99.
    appendNumber(out, "%.2f", static_cast<double>(random.below(10000000)) / 100.0);
    out += ",\"city\":";
    appendString(out, pick(random, cities), marks);
    out += ",\"location\":{\"lat\":";
    // Drawn in millionths and shifted: 0 gives -90.000000 and 179999999 gives 89.999999. The
    // longitude below works the same way around 180.
    appendNumber(out, "%.6f", static_cast<double>(random.below(180000000)) / 1e6 - 90.0);
    out += ",\"lon\":";
    appendNumber(out, "%.6f", static_cast<double>(random.below(360000000)) / 1e6 - 180.0);
    out += "},\"tags\":[";
    // The count, 0 to 4, is drawn once in the initializer; in the condition it would be drawn
    // again on every pass.
    for (std::size_t tag = 0, count = random.below(5); tag < count; ++tag) {
        if (tag)
            out += ',';
        appendString(out, pick(random, words), marks);
    }
    out += "],\"history\":[";
    for (std::size_t event = 0, count = random.below(4); event < count; ++event) {
        if (event)
            out += ',';
        out += "{\"at\":";
        appendInteger(out, 1700000000 + static_cast<long long>(random.below(50000000)));
        out += ",\"event\":";
        appendString(out, pick(random, events), marks);
        out += ",\"ok\":";
        out += random.chance(90) ? "true" : "false";
        out += '}';
    }
    out += "],\"note\":";
    // About 40 in 100 notes are null; the others hold 3 to 12 words and a full stop.
    if (random.chance(40)) {
        out += "null";
    } else {
        std::string note;
        for (std::size_t word = 0, count = 3 + random.below(10); word < count; ++word) {
            if (word)
                note += ' ';
            note += pick(random, words);
        }
        note += '.';
        appendString(out, note, marks);
    }
    out += '}';
}

} // namespace

// Appends whole records until the text reaches the target, so it usually ends somewhat above it. A
// target of 2 or less gives "[]".
std::string syntheticDocument(std::size_t targetBytes, bool leadingByteOrderMarks)
{
    Random random;
    std::string out;
    // The extra room is for the last record, which may start just below the target and run past
    // it.
    out.reserve(targetBytes + 1024);
    out += '[';
    // The added one stands for the closing bracket, not yet written.
    for (std::size_t index = 0; out.size() + 1 < targetBytes; ++index) {
        if (index)
            out += ',';
        appendRecord(out, random, index, leadingByteOrderMarks);
    }
    out += ']';
    return out;
}

// Stops at a number of records instead of a size. Starting from the same generator state, it
// yields the records that open an unmarked syntheticDocument; a count of zero gives "[]".
std::string syntheticRecords(std::size_t count)
{
    Random random;
    std::string out = "[";
    for (std::size_t index = 0; index < count; ++index) {
        if (index)
            out += ',';
        appendRecord(out, random, index, false);
    }
    out += ']';
    return out;
}

std::string syntheticText(std::size_t targetBytes)
{
    // Long strings, mostly outside ASCII: the shape where the document and the
    // UTF-8 text are each as large as the decoded string.
    static const char *const phrases[]
            = {"東京の天気は晴れ、", "気温は二十度です。", "Ünïcödé ",
               "Привет, мир. ",      "café crème ",        "日本語のテキスト"};
    Random random;
    std::string out = "[";
    // The size is checked between strings, so even a target of 1000 yields one complete string of
    // at least 16384 bytes.
    while (out.size() + 1 < targetBytes) {
        if (out.size() > 1)
            out += ',';
        std::string text;
        // Whole phrases are appended, so no UTF-8 sequence is cut; the string ends less than one
        // phrase past the limit.
        while (text.size() < 16384)
            text += pick(random, phrases);
        appendString(out, text, false);
    }
    out += ']';
    return out;
}

// Uses the largest unit that divides the size exactly: 1048576 gives "1M", 1572864 gives "1536K",
// and 1536 stays "1536". Distinct sizes therefore keep distinct labels.
std::string sizeLabel(std::size_t bytes)
{
    if (bytes >= (std::size_t(1) << 20) && bytes % (std::size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + "M";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + "K";
    return std::to_string(bytes);
}

// Builds from the inside out, each pass wrapping the previous value: 0 levels give the bare
// number, 2 give [[1.0]].
QVariant nestedList(int levels)
{
    QVariant value = 1.0;
    for (int level = 0; level < levels; ++level)
        value = QVariantList {value};
    return value;
}

// Each name needs a branch in valueCase, or loadInput would go on to look for a file called that.
// bench_values registers its cases in this order.
std::vector<std::string> valueCaseNames()
{
    return {"bool",    "int",      "double",    "string",     "map-small", "map-settings",
            "request", "response", "nested-30", "records-10", "records-25"};
}

namespace {

// Returns false and leaves value untouched for an unknown name, which tells loadInput to try the
// other kinds of input.
bool valueCase(const std::string &name, QVariant &value)
{
    if (name == "bool") {
        value = true;
    } else if (name == "int") {
        value = 42;
    } else if (name == "double") {
        value = 2.718281828459045;
    } else if (name == "string") {
        value = QStringLiteral("Settings saved at 12:30, café Zürich");
    } else if (name == "list-one") {
        // Not measured for itself: the depth check's baseline (see benchdata.h).
        value = QVariantList {0};
    } else if (name == "map-small") {
        value = QVariantMap {{QStringLiteral("enabled"), true},
                             {QStringLiteral("name"), QStringLiteral("Tolvane")},
                             {QStringLiteral("volume"), 0.8}};
    } else if (name == "map-settings") {
        value = QVariantMap {{QStringLiteral("window"),
                              QVariantMap {{QStringLiteral("x"), 120},
                                           {QStringLiteral("y"), 80},
                                           {QStringLiteral("width"), 1280},
                                           {QStringLiteral("height"), 720},
                                           {QStringLiteral("maximized"), false}}},
                             {QStringLiteral("recentFiles"),
                              QVariantList {QStringLiteral("/home/åsa/notes.txt"),
                                            QStringLiteral("/home/åsa/report.json"),
                                            QStringLiteral("/tmp/draft.md")}},
                             {QStringLiteral("language"), QStringLiteral("sv_SE")},
                             {QStringLiteral("volume"), 0.8},
                             {QStringLiteral("autosave"), true},
                             {QStringLiteral("autosaveMinutes"), 5}};
    } else if (name == "request") {
        // A call as a host sends it to a service, 98 bytes written.
        value = QVariantMap {{QStringLiteral("id"), 42},
                             {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                             {QStringLiteral("method"), QStringLiteral("prefs/set")},
                             {QStringLiteral("params"),
                              QVariantMap {{QStringLiteral("key"), QStringLiteral("volume")},
                                           {QStringLiteral("scope"), QStringLiteral("app")},
                                           {QStringLiteral("value"), 0.8}}}};
    } else if (name == "response") {
        // A service's answer listing three files, about 400 bytes written.
        QVariantList files;
        const char *const names[] = {"notes.txt", "report.json", "Åsa's draft.md"};
        // Gives ids 1001 to 1003 and sizes 1204, 2408 and 3612; only the second file is marked as
        // shared.
        for (int index = 0; index < 3; ++index) {
            files.append(QVariantMap {
                    {QStringLiteral("id"), 1001 + index},
                    {QStringLiteral("name"), QString::fromUtf8(names[index])},
                    {QStringLiteral("size"), 1204 * (index + 1)},
                    {QStringLiteral("modified"), QStringLiteral("2026-12-30T18:04:11Z")},
                    {QStringLiteral("shared"), index == 1},
                    {QStringLiteral("tags"),
                     QVariantList {QStringLiteral("work"), QStringLiteral("draft")}}});
        }
        value = QVariantMap {
                {QStringLiteral("id"), 42},
                {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                {QStringLiteral("result"),
                 QVariantMap {{QStringLiteral("files"), files}, {QStringLiteral("more"), false}}}};
    } else if (name == "records-10" || name == "records-25") {
        // Records of the synthetic documents, about 370 bytes each.
        const std::string text = syntheticRecords(name == "records-10" ? 10 : 25);
        value = qtParse(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    } else if (name == "nested-30") {
        // A tree 30 objects deep, each with a name and a number.
        QVariant tree = QVariantMap {{QStringLiteral("name"), QStringLiteral("leaf")}};
        // Runs 29 times, from 30 down to 2, and with the leaf that makes 30 maps. The outermost
        // map therefore carries level 2 and the one around the leaf carries 30.
        for (int level = 30; level > 1; --level) {
            tree = QVariantMap {{QStringLiteral("child"), tree},
                                {QStringLiteral("level"), level},
                                {QStringLiteral("name"), QStringLiteral("node")}};
        }
        value = tree;
    } else {
        return false;
    }
    return true;
}

std::size_t utf8Size(const QString &text)
{
    return static_cast<std::size_t>(text.toUtf8().size());
}

} // namespace

// Returns false with a reason, if error is not null, when the input cannot be produced; input may
// then be partly filled. A disagreement between the paths is not a failure: it is recorded in
// pathsAgree and the call still returns true.
bool loadInput(const std::string &inputName, Input &input, std::string *error)
{
    auto fail = [error](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };

    input = Input();
    input.name = inputName;
    // Fixed names are tried first, so a file called "int" in the working directory can be reached
    // only by another spelling, such as "./int".
    if (valueCase(inputName, input.value)) {
        const int type = input.value.typeId();
        // A JSON document in Qt has an object or an array at its top, so any other type needs the
        // envelope.
        input.lone = type != QMetaType::QVariantMap && type != QMetaType::QVariantList;
        if (!Tolvane::serialize(input.value, input.text))
            return fail("Tolvane::serialize refused the value " + inputName);
        // The library's own text carries the envelope; read back with Qt
        // alone it is the map that the library writes.
        input.qtValue = input.lone ? qtParse(input.text) : input.value;
        if (input.lone) {
            // The key is taken from what the library wrote, so the envelope made by hand follows
            // it. firstKey needs a map that is not empty.
            input.envelopeKey = input.qtValue.toMap().firstKey();
            // JSON has a single number type, so the int case is expected back as a double, as the
            // double case is.
            input.loneType = type == QMetaType::Bool ? QMetaType::Bool
                    : type == QMetaType::QString     ? QMetaType::QString
                                                     : QMetaType::Double;
        }
    } else {
        std::string utf8;
        const auto colon = inputName.find(':');
        // Without a colon, substr takes the whole name. A path that contains a colon still reaches
        // the file branch unless the part before it is one of the three kinds.
        const std::string kind = inputName.substr(0, colon);
        if (colon != std::string::npos
            && (kind == "synthetic" || kind == "synthetic-feff" || kind == "synthetic-text")) {
            const auto bytes = std::strtoull(inputName.c_str() + colon + 1, nullptr, 10);
            // strtoull gives 0 when no digits follow, so "synthetic:" is refused along with
            // "synthetic:0".
            if (bytes == 0)
                return fail("no size in " + inputName);
            utf8 = kind == "synthetic-text" ? syntheticText(bytes)
                                            : syntheticDocument(bytes, kind == "synthetic-feff");
        } else {
            // The name is taken as a path unless it matches a corpus, whose path then replaces it.
            QString path = QString::fromStdString(inputName);
            for (const Corpus &corpus : corpora()) {
                if (corpus.name == inputName)
                    path = corpus.path;
            }
            if (!QFileInfo(path).isFile())
                return fail("no such input: " + inputName);
            utf8 = readFile(path);
        }
        input.text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        input.value = qtParse(input.text);
        input.qtValue = input.value;
        // Without a value there would be nothing to serialize, so text that gives a null one is
        // refused here.
        if (input.value.isNull())
            return fail("Qt does not parse " + inputName);
    }
    // Measured as UTF-8 for every kind of input, since a QString's own length counts UTF-16 units.
    input.textBytes = utf8Size(input.text);

    QVariant parsed;
    QString written;
    const bool parsedOk = Tolvane::parse(input.text, parsed);
    const bool writtenOk = Tolvane::serialize(input.value, written);
    // The size of the library's output, which can differ from textBytes: a file with indentation
    // is written back without it.
    input.serializedBytes = utf8Size(written);
    if (inputName.rfind("synthetic-feff:", 0) == 0) {
        // Strings that open with U+FEFF are where the library differs from
        // Qt on purpose: Qt drops the character, the library keeps it.
        input.pathsAgree = parsedOk && writtenOk && parsed != input.value;
    } else {
        // The library must read the text as Qt does and write the same characters. For a lone
        // value it must return the bare value, 42 and not the map around it, and the envelope made
        // by hand must match in both directions.
        input.pathsAgree = parsedOk && writtenOk
                && parsed == (input.lone ? input.value : input.qtValue)
                && written == qtSerialize(input.qtValue)
                && (!input.lone
                    || (written == qtSerializeEnvelope(input.envelopeKey, input.value)
                        && parsed
                                == qtParseEnvelope(input.envelopeKey, input.loneType, input.text)));
    }
    return true;
}

// The order of the two elements matters: with the chain first, the refusal would come before value
// had been walked, and the case would measure the chain alone.
QVariant depthCheckOnly(const QVariant &value)
{
    // The library reads a list front to back: all of value first, then the
    // chain, whose last level is one more than the parser reads back.
    return QVariantList {value, nestedList(1100)};
}

// No JSON value begins with x, so parsing fails at once while the whole text still follows it. The
// prefix adds a single byte in UTF-8, so textBytes remains a fair size for the rate.
QString byteOrderMarkSearchOnly(const QString &text)
{
    return QLatin1Char('x') + text;
}

} // namespace TolvaneBench

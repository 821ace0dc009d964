// Key generator: writes the cipher table file and the key material that the
// cipher builds at run time, from a seed or from explicit values (a key file,
// for example an existing server's). Nothing it writes is committed.
//
//   bw_keygen [--seed TEXT] [--key-file=PATH] [--table OUT.bweset] [--source OUT.inc]
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int key1_size = 558;
constexpr int key2_size = 599;
constexpr int mask_size = 399;
constexpr int table_size = 256;

struct material
{
    std::vector<uint8_t> key1;
    std::vector<uint8_t> key2;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> table; // row by row, 256 x 256
    QByteArray table_file;      // an existing table file to install as it stands
};

// A fixed generator (splitmix64 over an FNV-1a hash of the seed), so a seed
// gives the same values with every compiler and toolkit version.
class seeded_bytes
{
public:
    explicit seeded_bytes(const QByteArray& seed)
    {
        state = 0xcbf29ce484222325ULL;
        for (const char c : seed)
        {
            state ^= static_cast<uint8_t>(c);
            state *= 0x100000001b3ULL;
        }
    }
    uint8_t next()
    {
        if (left == 0)
        {
            state += 0x9e3779b97f4a7c15ULL;
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            current = z ^ (z >> 31);
            left = 8;
        }
        const uint8_t b = static_cast<uint8_t>(current & 0xff);
        current >>= 8;
        --left;
        return b;
    }
    std::vector<uint8_t> take(int count)
    {
        std::vector<uint8_t> v(static_cast<size_t>(count));
        for (auto& b : v)
            b = next();
        return v;
    }

private:
    uint64_t state = 0;
    uint64_t current = 0;
    int left = 0;
};

[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "bw_keygen: %s\n", qPrintable(text));
    std::exit(2);
}

QByteArray element(const QByteArray& text, const QByteArray& key)
{
    const QByteArray open = "<" + key + ">";
    const QByteArray close = "</" + key + ">";
    const int start = text.indexOf(open);
    if (start < 0)
        return QByteArray();
    const int end = text.indexOf(close, start + open.size());
    if (end < 0)
        return QByteArray();
    return text.mid(start + open.size(), end - start - open.size());
}

std::vector<uint8_t> hex_values(const QByteArray& text, const QByteArray& key, int expected)
{
    std::vector<uint8_t> out;
    const QList<QByteArray> parts = element(text, key).simplified().split(' ');
    for (const QByteArray& part : parts)
    {
        if (part.isEmpty())
            continue;
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok || value > 255)
            fail(QStringLiteral("key file: element %1 holds a value that is not a byte: %2")
                     .arg(QString::fromLatin1(key), QString::fromLatin1(part)));
        out.push_back(static_cast<uint8_t>(value));
    }
    if (static_cast<int>(out.size()) != expected)
        fail(QStringLiteral("key file: element %1 must hold %2 byte values, it holds %3")
                 .arg(QString::fromLatin1(key))
                 .arg(expected)
                 .arg(out.size()));
    return out;
}

// Checks an existing table file the way the cipher reads it.
void check_table_file(const QByteArray& contents, const QString& path)
{
    const QByteArray text = qUncompress(QByteArray::fromBase64(contents));
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != table_size)
        fail(QStringLiteral("%1: %2 lines, not 256").arg(path).arg(lines.size()));
    for (const QByteArray& line : lines)
    {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != table_size)
            fail(QStringLiteral("%1: a line of %2 fields, not 256").arg(path).arg(fields.size()));
        for (const QByteArray& field : fields)
        {
            bool ok = false;
            field.toUInt(&ok, 16);
            if (!ok)
                fail(QStringLiteral("%1: a field that is not hexadecimal").arg(path));
        }
    }
}

material make_material(const QString& seed, const QString& key_file)
{
    material m;
    seeded_bytes random(seed.toUtf8());
    m.key1 = random.take(key1_size);
    m.key2 = random.take(key2_size);
    m.mask = random.take(mask_size);
    m.table = random.take(table_size * table_size);
    if (key_file.isEmpty())
        return m;

    QFile f(key_file);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the key file %1").arg(key_file));
    const QByteArray text = f.readAll();
    m.key1 = hex_values(text, "key1", key1_size);
    m.key2 = hex_values(text, "key2", key2_size);
    m.mask = hex_values(text, "mask", mask_size);
    const QString table_name = QString::fromUtf8(element(text, "table_file")).trimmed();
    if (!table_name.isEmpty())
    {
        const QString table_path = QFileInfo(key_file).absoluteDir().absoluteFilePath(table_name);
        QFile t(table_path);
        if (!t.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read the table file %1").arg(table_path));
        m.table_file = t.readAll();
        check_table_file(m.table_file, table_path);
    }
    return m;
}

QByteArray table_file_contents(const material& m)
{
    if (!m.table_file.isEmpty())
        return m.table_file;
    QByteArray text;
    text.reserve(table_size * table_size * 3);
    char field[4];
    for (int r = 0; r < table_size; ++r)
    {
        if (r > 0)
            text += '\n';
        for (int c = 0; c < table_size; ++c)
        {
            if (c > 0)
                text += ' ';
            std::snprintf(field, sizeof field, "%02x", m.table[static_cast<size_t>(r * table_size + c)]);
            text += field;
        }
    }
    const QByteArray encoded = qCompress(text, 9).toBase64();
    QByteArray out;
    for (int i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + '\n';
    return out;
}

void append_function(QByteArray& out, const char* name, const std::vector<uint8_t>& bytes)
{
    out += "static void ";
    out += name;
    out += "(QByteArray& bytes)\n{\n    bytes.reserve(bytes.size() + " + QByteArray::number(int(bytes.size())) + ");\n";
    char line[48];
    for (const uint8_t b : bytes)
    {
        std::snprintf(line, sizeof line, "    bytes.append(char(0x%02x));\n", b);
        out += line;
    }
    out += "}\n\n";
}

QByteArray source_contents(const material& m)
{
    QByteArray out = "// Generated by bw_keygen from the configured key seed or key file; do not edit or commit.\n"
                     "// Included by bw_encrypt.cpp inside its anonymous namespace.\n\n";
    append_function(out, "append_default_key1", m.key1);
    append_function(out, "append_default_key2", m.key2);
    append_function(out, "append_table_mask", m.mask);
    return out;
}

void write_file(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents)
        return; // unchanged: keep its time so nothing rebuilds
    existing.close();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size() || !f.commit())
        fail(QStringLiteral("cannot write %1").arg(path));
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString seed;
    QString key_file;
    QString table_out;
    QString source_out;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
    {
        const QString& a = args.at(i);
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                fail(QStringLiteral("%1 needs a value").arg(a));
            return args.at(++i);
        };
        if (a == QLatin1String("--seed"))
            seed = value();
        else if (a == QLatin1String("--key-file"))
            key_file = value();
        else if (a.startsWith(QLatin1String("--key-file=")))
            key_file = a.mid(11);
        else if (a == QLatin1String("--table"))
            table_out = value();
        else if (a == QLatin1String("--source"))
            source_out = value();
        else
            fail(QStringLiteral("unknown argument %1").arg(a));
    }
    if (seed.isEmpty() && key_file.isEmpty())
        fail(QStringLiteral("give --seed or --key-file"));
    if (table_out.isEmpty() && source_out.isEmpty())
        fail(QStringLiteral("give --table and/or --source"));

    const material m = make_material(seed, key_file);
    if (!table_out.isEmpty())
        write_file(table_out, table_file_contents(m));
    if (!source_out.isEmpty())
        write_file(source_out, source_contents(m));
    return 0;
}

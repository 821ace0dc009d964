#include "bw_encrypt.h"

#include "bw_tag_record.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// append_default_key1, append_default_key2 and append_table_mask: generated
// by bw_keygen from the configured seed or key file, so no key value is
// written in the source.
#include "bw_key_material.inc"

constexpr int table_size = 256;
constexpr int min_key_size = 50;
constexpr int max_key_size = 1999;

// The table file is read once per process; every object takes an implicitly
// shared, read-only copy of the rows.
struct shared_table
{
    bool loaded = false;
    QString folder;
    bool missing = false;
    bool ok = false;
    QString failure; // the critical line of a malformed table
    QList<QByteArray> rows;
};

shared_table& cached_table()
{
    static shared_table table;
    return table;
}

bool first_initialize_done = false;

// A hexadecimal number of digits and letters a to f only (no sign, prefix or
// white space: a carriage return left on a field makes it fail); its low 8
// bits. Any number of digits: hand-written keys often carry leading zeros.
bool hex_byte(const QByteArray& text, char& byte)
{
    if (text.isEmpty())
        return false;
    unsigned value = 0;
    for (const char c : text)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = ((value << 4) | static_cast<unsigned>(digit)) & 0xff;
    }
    byte = static_cast<char>(value);
    return true;
}

void log_line(e_log_level level, const QString& text)
{
    bw_tag_record log;
    log.write_log(level, text, log_shared_classes);
}

void load_table(shared_table& t, const QString& folder)
{
    t = shared_table();
    t.loaded = true;
    t.folder = folder;
    QFile file(folder + QStringLiteral("/bw_enabled.bweset"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        t.missing = true;
        return;
    }
    const QByteArray text = qUncompress(QByteArray::fromBase64(file.readAll()));
    file.close();

    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != table_size)
    {
        t.failure = QStringLiteral("The number of lines in the encryption table is wrong: ") + QString::number(lines.size());
        return;
    }
    for (int j = 0; j < table_size; ++j)
    {
        const QList<QByteArray> fields = lines.at(j).split(' ');
        if (fields.size() != table_size)
        {
            t.failure = QStringLiteral("Line ") + QString::number(j) +
                        QStringLiteral(" in the encryption table is this number of characters in length: ") +
                        QString::number(fields.size());
            return;
        }
        QByteArray row;
        row.reserve(table_size);
        for (const QByteArray& field : fields)
        {
            char entry = 0;
            if (!hex_byte(field, entry))
            {
                t.failure = QStringLiteral("Failed to convert a number in the encryption table: ");
                t.rows.append(row);
                return;
            }
            row.append(entry);
        }
        t.rows.append(row);
    }

    QByteArray mask;
    append_table_mask(mask);
    const int mask_size = mask.size();
    int k = 0;
    for (QByteArray& row : t.rows)
    {
        char* entry = row.data();
        for (int c = 0; c < table_size; ++c)
        {
            entry[c] = static_cast<char>(static_cast<uchar>(entry[c]) + static_cast<uchar>(mask.at(k)));
            if (++k == mask_size)
                k = 0;
        }
    }
    mask.fill('\0');
    t.ok = true;
}

bool table_usable(const QList<QByteArray>& table)
{
    if (table.size() != table_size)
        return false;
    for (const QByteArray& row : table)
        if (row.size() != table_size)
            return false;
    return true;
}

// Adds or subtracts the key stream, eight bytes at a time, each byte on its
// own modulo 256: the top bit of each lane is kept out of the carry and put
// back by the exclusive or.
void apply_stream(uchar* data, const uchar* key, int n, bool adding)
{
    constexpr quint64 high = 0x8080808080808080ULL;
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        quint64 x;
        quint64 y;
        std::memcpy(&x, data + j, 8);
        std::memcpy(&y, key + j, 8);
        const quint64 r = adding ? ((x & ~high) + (y & ~high)) ^ ((x ^ y) & high)
                                 : ((x | high) - (y & ~high)) ^ ((x ^ ~y) & high);
        std::memcpy(data + j, &r, 8);
    }
    for (; j < n; ++j)
        data[j] = static_cast<uchar>(adding ? data[j] + key[j] : data[j] - key[j]);
}

// The keys' common period; a period beyond any message's length never wraps.
int common_period(int a, int b)
{
    int x = a;
    int y = b;
    while (y != 0)
    {
        const int t = x % y;
        x = y;
        y = t;
    }
    return static_cast<int>(std::min<qint64>(qint64(a / x) * b, std::numeric_limits<int>::max()));
}

// The bytes the substitution adds at each position depend on the keys and the
// table alone, so they are kept for the next message: table[key2[j]][key1[j]]
// for j below the longest message so far, repeating after the keys' common
// period. Every object mostly uses the same table rows and default keys.
struct key_stream
{
    QByteArray key1;
    QByteArray key2;
    QList<QByteArray> table; // holds the rows, so a row changed since detaches
    QByteArray bytes;
    int period = 0;
};

// One pass of the substitution over the text in place: text[j] +/- table[key2[j]][key1[j]],
// with both keys cycling over the text. False when a key is empty.
bool substitute(QByteArray& text, const QList<QByteArray>& table, const QByteArray& key1, const QByteArray& key2,
                bool adding)
{
    const int l1 = key1.size();
    const int l2 = key2.size();
    if (l1 == 0 || l2 == 0)
        return false;
    thread_local key_stream stream;
    bool same = stream.period != 0 && key1 == stream.key1 && key2 == stream.key2;
    for (int r = 0; same && r < table_size; ++r)
        same = stream.table.at(r).constData() == table.at(r).constData();
    if (!same)
    {
        stream.key1 = key1;
        stream.key2 = key2;
        stream.table = table;
        stream.bytes.clear();
        stream.period = common_period(l1, l2);
    }
    const int n = text.size();
    const int wanted = std::min(n, stream.period);
    if (stream.bytes.size() < wanted)
    {
        const uchar* rows[table_size];
        for (int r = 0; r < table_size; ++r)
            rows[r] = reinterpret_cast<const uchar*>(stream.table.at(r).constData());
        const uchar* k1 = reinterpret_cast<const uchar*>(stream.key1.constData());
        const uchar* k2 = reinterpret_cast<const uchar*>(stream.key2.constData());
        int j = stream.bytes.size();
        stream.bytes.resize(wanted);
        uchar* out = reinterpret_cast<uchar*>(stream.bytes.data());
        for (; j < wanted; ++j)
            out[j] = rows[k2[j % l2]][k1[j % l1]];
    }
    uchar* data = reinterpret_cast<uchar*>(text.data());
    const uchar* key = reinterpret_cast<const uchar*>(stream.bytes.constData());
    for (int j = 0; j < n; j += stream.period)
        apply_stream(data + j, key, std::min(stream.period, n - j), adding);
    return true;
}

bool key_size_ok(const QByteArray& key)
{
    return key.size() >= min_key_size && key.size() <= max_key_size;
}

void warn_key_size(int size)
{
    log_line(log_warning, QStringLiteral("A key sent to an encryption routine was too small or too large. The default key "
                                         "has been substituted. Wrong key size: ") +
                              QString::number(size));
}

// Base64 decoding, table-driven: the toolkit's decoder branches on every
// character, which is slow on the random-looking text the cipher produces.
struct base64_alphabet
{
    signed char value[256];
    base64_alphabet()
    {
        for (signed char& v : value)
            v = -1;
        const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            value[static_cast<uchar>(letters[i])] = static_cast<signed char>(i);
    }
};

const signed char* base64_values()
{
    static const base64_alphabet alphabet;
    return alphabet.value;
}

// As QByteArray::fromBase64: characters outside the alphabet ("=" included)
// are skipped.
QByteArray base64_decode(const QByteArray& text)
{
    const signed char* values = base64_values();
    const uchar* in = reinterpret_cast<const uchar*>(text.constData());
    const int n = text.size();
    // In 64 bits: three times a text of over 715 million characters is past an int.
    QByteArray out(static_cast<int>((qint64(n) * 3) / 4 + 3), Qt::Uninitialized);
    uchar* o = reinterpret_cast<uchar*>(out.data());
    int i = 0;
    int written = 0;
    // Whole groups of four alphabet characters while they last.
    for (; i + 4 <= n; i += 4)
    {
        const int a = values[in[i]];
        const int b = values[in[i + 1]];
        const int c = values[in[i + 2]];
        const int d = values[in[i + 3]];
        if ((a | b | c | d) < 0)
            break;
        const unsigned group = (static_cast<unsigned>(a) << 18) | (static_cast<unsigned>(b) << 12) |
                               (static_cast<unsigned>(c) << 6) | static_cast<unsigned>(d);
        o[written] = static_cast<uchar>(group >> 16);
        o[written + 1] = static_cast<uchar>(group >> 8);
        o[written + 2] = static_cast<uchar>(group);
        written += 3;
    }
    unsigned buffer = 0;
    int bits = 0;
    for (; i < n; ++i)
    {
        const int d = values[in[i]];
        if (d < 0)
            continue;
        buffer = (buffer << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            o[written++] = static_cast<uchar>(buffer >> bits);
            buffer &= (1u << bits) - 1;
        }
    }
    out.truncate(written);
    return out;
}

// Decodes only what toBase64 writes: full groups, padding only at the end,
// and no stray bits in the last character before the padding.
bool base64_decode_canonical(const QByteArray& text, QByteArray& out)
{
    const int n = text.size();
    out.clear();
    if (n % 4 != 0)
        return false;
    if (n == 0)
        return true;
    const signed char* values = base64_values();
    const uchar* in = reinterpret_cast<const uchar*>(text.constData());
    int pad = 0;
    if (in[n - 1] == '=')
        pad = in[n - 2] == '=' ? 2 : 1;
    const int full = pad == 0 ? n : n - 4;
    out.resize(full / 4 * 3 + (pad == 0 ? 0 : 3 - pad));
    uchar* o = reinterpret_cast<uchar*>(out.data());
    for (int i = 0; i < full; i += 4)
    {
        const int a = values[in[i]];
        const int b = values[in[i + 1]];
        const int c = values[in[i + 2]];
        const int d = values[in[i + 3]];
        if ((a | b | c | d) < 0)
            return false;
        o[0] = static_cast<uchar>((a << 2) | (b >> 4));
        o[1] = static_cast<uchar>((b << 4) | (c >> 2));
        o[2] = static_cast<uchar>((c << 6) | d);
        o += 3;
    }
    if (pad == 0)
        return true;
    const int a = values[in[n - 4]];
    const int b = values[in[n - 3]];
    if ((a | b) < 0)
        return false;
    o[0] = static_cast<uchar>((a << 2) | (b >> 4));
    if (pad == 2)
        return (b & 0xf) == 0;
    const int c = values[in[n - 2]];
    if (c < 0 || (c & 0x3) != 0)
        return false;
    o[1] = static_cast<uchar>((b << 4) | (c >> 2));
    return true;
}
}

bw_encrypt::bw_encrypt()
{
    for (int r = 0; r < table_size; ++r)
        table.append(QByteArray());
}

void bw_encrypt::initialize()
{
    default_key1.clear();
    append_default_key1(default_key1);
    default_key2.clear();
    append_default_key2(default_key2);

    const QString folder = bw_tag_record::program_folder();
    shared_table& cache = cached_table();
    if (!cache.loaded || cache.folder != folder)
        load_table(cache, folder);
    const bool first = !first_initialize_done;
    first_initialize_done = true;

    if (cache.missing)
    {
        const QString line =
            QStringLiteral("An essential file required for encrypted message processing is missing from this installation: ") +
            folder;
        if (first)
        {
            log_line(log_fatal, line);
            bw_tag_record::stop_program(QStringLiteral("App stopped because of missing encrypted message processing file."));
        }
        // Later objects stay unusable but the program goes on.
        log_line(log_critical, line);
        return;
    }
    if (!cache.ok)
    {
        table = cache.rows;
        while (table.size() < table_size)
            table.append(QByteArray());
        log_line(log_critical, cache.failure);
        return;
    }
    table = cache.rows;
    not_initialized = false;
}

QByteArray bw_encrypt::encrypt(QByteArray input, QByteArray key1, QByteArray key2)
{
    if (not_initialized || !table_usable(table))
    {
        log_line(log_critical, QStringLiteral("Encrypt called before initialize."));
        return QByteArray();
    }
    if (!key_size_ok(key1))
    {
        warn_key_size(key1.size());
        key1 = default_key1;
    }
    if (!key_size_ok(key2))
    {
        warn_key_size(key2.size());
        key2 = default_key2;
    }
    QByteArray text = input.toBase64();
    if (!substitute(text, table, key1, key2, true))
        return QByteArray();
    return text.toBase64();
}

QByteArray bw_encrypt::encrypt(QByteArray input)
{
    return encrypt(input, default_key1, default_key2);
}

QString bw_encrypt::encrypt_text(QString text)
{
    return QString::fromLatin1(encrypt(text.toUtf8()));
}

QByteArray bw_encrypt::decrypt(QByteArray input, QByteArray key1, QByteArray key2, bool* ok)
{
    if (ok)
        *ok = false;
    if (not_initialized || !table_usable(table))
    {
        log_line(log_critical, QStringLiteral("Encrypt called before initialize."));
        return QByteArray();
    }
    // The outer layer is read as leniently as the toolkit reads base64: a
    // stored file's line break or white space must not make it unreadable.
    QByteArray inner = base64_decode(input);
    // An empty key stands for the default one without a word.
    if (key1.isEmpty())
        key1 = default_key1;
    else if (!key_size_ok(key1))
    {
        warn_key_size(key1.size());
        key1 = default_key1;
    }
    if (key2.isEmpty())
        key2 = default_key2;
    else if (!key_size_ok(key2))
    {
        warn_key_size(key2.size());
        key2 = default_key2;
    }
    if (!substitute(inner, table, key1, key2, false))
        inner.clear();
    if (!ok)
        return base64_decode(inner);
    // Strict on the inner layer: a wrong key or damaged text almost never
    // deciphers to canonical base64.
    QByteArray plain;
    if (!base64_decode_canonical(inner, plain))
        return QByteArray();
    *ok = true;
    return plain;
}

QByteArray bw_encrypt::decrypt(QByteArray input, QByteArray key1, QByteArray key2)
{
    return decrypt(input, key1, key2, nullptr);
}

QByteArray bw_encrypt::decrypt(QByteArray input)
{
    return decrypt(input, default_key1, default_key2, nullptr);
}

QByteArray bw_encrypt::decrypt(QByteArray input, bool* ok)
{
    return decrypt(input, default_key1, default_key2, ok);
}

QString bw_encrypt::decrypt_text(QByteArray input)
{
    return bw_tag_record::utf8_text(decrypt(input));
}

QString bw_encrypt::decrypt_text(QByteArray input, bool* ok)
{
    return bw_tag_record::utf8_text(decrypt(input, ok));
}

QByteArray bw_encrypt::key_from_hex(QByteArray input)
{
    const QList<QByteArray> parts = input.split(' ');
    if (parts.size() >= 2000)
    {
        // A key this long would only be replaced by the default key later, silently.
        log_line(log_warning, QStringLiteral("A byte array key sent for conversion was found to be too long and was "
                                             "truncated. The maximum size is 2000 The array has this many parts: ") +
                                  QString::number(parts.size()));
        return QByteArray();
    }
    QByteArray key;
    key.reserve(parts.size());
    for (const QByteArray& part : parts)
    {
        char byte = 0;
        if (!hex_byte(part, byte))
        {
            log_line(log_critical, QStringLiteral("Failed to convert a number in the byte array sent as a key: "));
            return QByteArray();
        }
        key.append(byte);
    }
    return key;
}

#include "bw_tag_record.h"
#include "bw_missing_key_watch.h"

#include "bw_message_split.h"
#include "bw_write_cut.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// Where one element stands in a text: [open, end) is the whole element,
// [value_start, value_end) its value. open is -1 when it is missing.
struct element_span
{
    int open = -1;
    int value_start = -1;
    int value_end = -1;
    int end = -1;
    bool found() const { return open >= 0; }
};

// The first element of the key at or after from. The closing tag is sought
// from the end of the opening tag, so a stray closing tag earlier in the text
// cannot hide an element.
element_span find_element(QStringView text, const QString& key, int from)
{
    element_span span;
    if (from < 0 || from > text.size())
        return span;
    // "<key></key>" in one buffer on the stack for all but long keys: this
    // runs for every field read from every record.
    const int size = key.size();
    QVarLengthArray<QChar, 64> tags;
    tags.append(QLatin1Char('<'));
    tags.append(key.constData(), size);
    tags.append(QLatin1Char('>'));
    tags.append(QLatin1Char('<'));
    tags.append(QLatin1Char('/'));
    tags.append(key.constData(), size);
    tags.append(QLatin1Char('>'));
    const QStringView open_tag(tags.constData(), size + 2);
    const QStringView close_tag(tags.constData() + size + 2, size + 3);
    const int open = static_cast<int>(text.indexOf(open_tag, from));
    if (open < 0)
        return span;
    const int value_start = open + open_tag.size();
    const int close = static_cast<int>(text.indexOf(close_tag, value_start));
    if (close < 0)
        return span;
    span.open = open;
    span.value_start = value_start;
    span.value_end = close;
    span.end = close + close_tag.size();
    return span;
}

QString program_folder_override;

enum log_group_kind
{
    group_editor = 0,
    group_monitor = 9,
    group_webserver = 13,
    group_dated = 100
};

int log_group_of(int category)
{
    if (category == log_editor || category == log_monitor || category == log_webserver)
        return category;
    return group_dated;
}

QString category_name(int category)
{
    static const char* const names[] = {"editor", "controller", "email", "finance", "user", "oracle",
                                        "sync", "analysis", "shared_classes", "monitor", "pdf",
                                        "first_messages", "external_messages", "webserver", "utility",
                                        "content_edit", "security", "other"};
    if (category >= 0 && category <= log_other)
        return QString::fromLatin1(names[category]);
    return QStringLiteral("default");
}

QString program_file_name()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
}

// True when the path lies in the user's data folder, whose files and folders
// hold enciphered passwords and must be private to the user.
bool in_data_folder(const QString& path)
{
    const QString data = bw_tag_record::folder_path(0);
    if (data == QLatin1String("/"))
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath()) + QLatin1Char('/');
    return absolute.startsWith(data);
}

// Appends bytes to a log file, creating it when its folder exists. A new file
// is the user's only from the moment it exists, wherever the folder lies:
// logs tell what the user did and where.
bool append_to_file(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        return false;
    }
    file.write(bytes);
    file.close();
    return true;
}

// Outside text must not be able to forge the log's record structure.
QString neutralise_log_markers(QString message)
{
    message.replace(QLatin1String("bwlogbrk"), QLatin1String("bw_logbrk"));
    message.replace(QLatin1String("bwlogsep"), QLatin1String("bw_logsep"));
    return message;
}

QString data_log_folder()
{
    return bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/logs/");
}

bool folder_writable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool valid_field_name(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
    {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Appends one form field as an element, unless its name is not one we accept
// or its value would end the element early.
void append_field(QString& out, const QString& name, const QString& value)
{
    if (!valid_field_name(name))
        return;
    const QString close_tag = QLatin1String("</") + name + QLatin1Char('>');
    if (value.contains(close_tag))
        return;
    out += QLatin1Char('<') + name + QLatin1Char('>') + value + close_tag;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "+" is a space; "%XX" a byte; the bytes are read as UTF-8. A "%" without two
// hexadecimal digits stays as it stands.
QString url_decode(QString text)
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i)
    {
        if (in.at(i) == '%' && i + 2 < in.size())
        {
            const int hi = hex_digit(in.at(i + 1));
            const int lo = hex_digit(in.at(i + 2));
            if (hi >= 0 && lo >= 0)
            {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in.at(i);
    }
    return bw_tag_record::utf8_text(out);
}

constexpr int max_form_fields = 200;

QString multipart_to_tags(const QString& body, const QString& boundary)
{
    QString out;
    if (boundary.isEmpty())
        return out;
    const QString name_marker = QStringLiteral("name=\"");
    const QString blank_line = QStringLiteral("\r\n\r\n");
    const QString line_break = QStringLiteral("\r\n");
    int fields = 0;
    int from = 0;
    while (fields < max_form_fields && from <= body.size())
    {
        int next = body.indexOf(boundary, from);
        const int part_end = next < 0 ? body.size() : next;
        const QStringRef part = body.midRef(from, part_end - from);
        const int name_at = part.indexOf(name_marker);
        if (name_at >= 0)
        {
            ++fields;
            const int name_start = name_at + name_marker.size();
            const int name_end = part.indexOf(QLatin1Char('"'), name_start);
            const QString name = (name_end < 0 ? part.mid(name_start) : part.mid(name_start, name_end - name_start)).toString();
            QString value;
            const int blank = part.indexOf(blank_line);
            if (blank >= 0)
            {
                const int value_start = blank + blank_line.size();
                const int last_break = part.lastIndexOf(line_break);
                if (last_break >= value_start)
                    value = part.mid(value_start, last_break - value_start).toString();
            }
            append_field(out, name, value);
        }
        if (next < 0)
            break;
        from = next + boundary.size();
    }
    return out;
}

QString url_encoded_to_tags(QString body)
{
    QString out;
    body.prepend(QLatin1Char('&'));
    int amp = 0;
    for (int fields = 0; fields < max_form_fields; ++fields)
    {
        amp = body.indexOf(QLatin1Char('&'), amp);
        if (amp < 0)
            break;
        const int eq = body.indexOf(QLatin1Char('='), amp + 1);
        if (eq < 0)
            break;
        const int next = body.indexOf(QLatin1Char('&'), eq + 1);
        const int value_end = next < 0 ? body.size() : next;
        // Names are taken as they stand: the name rule decides, not a decoding of them.
        const QString name = body.mid(amp + 1, eq - amp - 1);
        const QString value = url_decode(body.mid(eq + 1, value_end - eq - 1));
        append_field(out, name, value);
        if (next < 0)
            break;
        amp = next;
    }
    return out;
}
}

bw_tag_record::bw_tag_record() = default;

bw_tag_record::bw_tag_record(QString text)
    : data(std::move(text))
{
}

QString bw_tag_record::get_tag(QString key) const
{
    if (!key.contains(QLatin1Char('.')))
    {
        const element_span span = find_element(data, key, 0);
        if (!span.found())
        {
            bw_missing_key_watch::report(key, data);
            return QString();
        }
        return data.mid(span.value_start, span.value_end - span.value_start);
    }
    QStringView text(data);
    const QStringList parts = key.split(QLatin1Char('.'));
    for (const QString& part : parts)
    {
        const element_span span = find_element(text, part, 0);
        if (!span.found())
        {
            bw_missing_key_watch::report(key, data);
            return QString();
        }
        text = text.mid(span.value_start, span.value_end - span.value_start);
    }
    return text.toString();
}

qint64 bw_tag_record::get_tag_int(QString key, qint64 default_value) const
{
    bool ok = false;
    const qint64 value = get_tag(key).toLongLong(&ok, 10);
    return ok ? value : default_value;
}

double bw_tag_record::get_tag_double(QString key, double default_value) const
{
    bool ok = false;
    const double value = get_tag(key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : default_value;
}

QStringList bw_tag_record::get_tag_list(QString key, QString separator) const
{
    return get_tag(key).split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QStringList bw_tag_record::get_tag_list_skip_empty(QString key, QString separator) const
{
    return get_tag(key).split(separator, Qt::SkipEmptyParts, Qt::CaseSensitive);
}

QByteArray bw_tag_record::get_tag_utf8(QString key) const
{
    return get_tag(key).toUtf8();
}

QString bw_tag_record::take_tag(QString key)
{
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0)
    {
        const element_span span = find_element(data, key, 0);
        if (!span.found())
            return QString();
        const QString value = data.mid(span.value_start, span.value_end - span.value_start);
        data.remove(span.open, span.end - span.open);
        return value;
    }
    // A path removes the innermost element and writes its parents back.
    const QString first = key.left(dot);
    const element_span span = find_element(data, first, 0);
    if (!span.found())
        return QString();
    bw_tag_record inner(data.mid(span.value_start, span.value_end - span.value_start));
    const QString before = inner.data;
    const QString value = inner.take_tag(key.mid(dot + 1));
    if (inner.data != before)
        data.replace(span.value_start, span.value_end - span.value_start, inner.data);
    return value;
}

void bw_tag_record::set_tag(QString key, QString value)
{
    if (key.isEmpty())
        return;
    const int dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0)
    {
        const QString first = key.left(dot);
        bw_tag_record inner(get_tag(first));
        inner.set_tag(key.mid(dot + 1), value);
        set_tag(first, inner.data);
        return;
    }
    // The value is written straight into the text, once: a screen's object
    // list of pictures is tens of megabytes, and each copy of it costs the
    // window its pages again.
    const element_span span = find_element(data, key, 0);
    if (span.found())
    {
        data.replace(span.value_start, span.value_end - span.value_start, value);
        return;
    }
    data += QLatin1Char('<');
    data += key;
    data += QLatin1Char('>');
    data += value;
    data += QLatin1String("</");
    data += key;
    data += QLatin1String(">\n");
}

void bw_tag_record::set_tag_int(QString key, qint64 value)
{
    set_tag(key, QString::number(value));
}

void bw_tag_record::set_tag_int(QString key, int value)
{
    set_tag(key, QString::number(static_cast<qint64>(value)));
}

void bw_tag_record::set_tag_double(QString key, double value)
{
    set_tag(key, QString::number(value, 'g', 10));
}

qint64 bw_tag_record::remove_tag(QString key)
{
    const element_span span = find_element(data, key, 0);
    if (!span.found())
        return 0;
    data.remove(span.open, span.end - span.open);
    return span.open;
}

bool bw_tag_record::is_empty() const
{
    return data.isEmpty();
}

QString bw_tag_record::read_tag_at(qint64& position, QString key) const
{
    if (position < 0 || position > data.size())
        return QString();
    const element_span span = find_element(data, key, static_cast<int>(position));
    if (!span.found())
        return QString();
    position = span.end;
    return data.mid(span.value_start, span.value_end - span.value_start);
}

QString bw_tag_record::read_tag_at(QString key, qint64& position) const
{
    return read_tag_at(position, key);
}

QString bw_tag_record::read_tag_at(QString key, int& position) const
{
    qint64 p = position;
    const QString value = read_tag_at(p, key);
    position = static_cast<int>(p);
    return value;
}

QString bw_tag_record::next_element(qint64& position, QString& name) const
{
    if (position < 0 || position > data.size())
        return QString();
    const int start = data.indexOf(QLatin1Char('<') + name, static_cast<int>(position));
    if (start < 0)
        return QString();
    const int close = data.indexOf(QLatin1Char('>'), start + 1);
    name = close < 0 ? data.mid(start + 1) : data.mid(start + 1, close - start - 1);
    return read_tag_at(position, name);
}

QString bw_tag_record::next_element(QString prefix, int& position, QString& name) const
{
    name = prefix;
    qint64 p = position;
    const QString value = next_element(p, name);
    position = static_cast<int>(p);
    return value;
}

bool bw_tag_record::read_text_file(QString path)
{
    data.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    bytes.replace("\r\n", "\n");
    data = utf8_text(bytes);
    // The file's own byte-order mark is no part of its text.
    if (data.startsWith(QChar(0xFEFF)))
        data.remove(0, 1);
    return true;
}

bool bw_tag_record::write_text_file(QString path)
{
    return write_file_atomically(path, data.toUtf8());
}

QString bw_tag_record::utf8_text(const char* bytes, qsizetype size)
{
    // QString::fromUtf8 takes one byte-order mark at the start for a header and
    // drops it; every leading one is put back as the character it is. (A codec
    // state would keep them too, but it holds back a character cut at the end
    // instead of replacing it.)
    static const char mark[] = "\xEF\xBB\xBF";
    qsizetype marks = 0;
    while (size - marks * 3 >= 3 && std::memcmp(bytes + marks * 3, mark, 3) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(bytes, int(size));
    QString text(int(marks), QChar(0xFEFF));
    text += QString::fromUtf8(bytes + marks * 3, int(size - marks * 3));
    return text;
}

QString bw_tag_record::utf8_text(const QByteArray& bytes)
{
    return utf8_text(bytes.constData(), bytes.size());
}

bool bw_tag_record::write_file_atomically(QString path, QByteArray bytes, bool user_data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (user_data || in_data_folder(path))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A small write sits in the buffer until commit, and commit does not notice
    // when flushing it fails: flush here so a full disk is seen before the rename.
    const auto write_bytes = [&file, &bytes]() { return file.write(bytes) == bytes.size() && file.flush(); };
    if (!write_bytes() || !bw_write_cut::cut_after_writing(file, path, write_bytes))
    {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

QString bw_tag_record::folder_path(int kind)
{
    QString path;
    if (kind == 0)
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    else if (kind == 1)
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty())
        return QStringLiteral("/");
    path = QDir::cleanPath(QDir::fromNativeSeparators(QDir(path).absolutePath()));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString bw_tag_record::unique_id(QString prefix)
{
    // A version-4 UUID written in place, as QUuid writes it without braces.
    // Its bits come from the securely seeded generator: the system's own
    // source costs a slow processor instruction for every eight bytes, and an
    // import makes an id for every object it reads.
    quint32 bits[4];
    QRandomGenerator::global()->fillRange(bits);
    QString id(prefix.size() + 37, Qt::Uninitialized);
    QChar* out = std::copy(prefix.cbegin(), prefix.cend(), id.data());
    auto hex = [&out](quint64 value, int digits) {
        *out++ = QLatin1Char('-');
        for (int k = digits - 1; k >= 0; --k, value >>= 4)
            out[k] = QLatin1Char("0123456789abcdef"[value & 0xF]);
        out += digits;
    };
    hex(bits[0], 8);
    hex(bits[1] & 0xFFFF, 4);
    hex(((bits[1] >> 16) & 0x0FFF) | 0x4000, 4);   // the version
    hex((bits[2] & 0x3FFF) | 0x8000, 4);           // the variant
    hex(quint64(bits[2] >> 16) << 32 | bits[3], 12);
    return id;
}

QString bw_tag_record::hundredths_to_decimal(qint64 number)
{
    return hundredths_to_decimal(QString::number(number));
}

QString bw_tag_record::hundredths_to_decimal(QString text)
{
    QString digits = text;
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    int points = 0;
    int digit_count = 0;
    bool valid = true;
    for (const QChar c : qAsConst(digits))
    {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            valid = false;
        else
            ++digit_count;
    }
    // Empty text is nought; a sign or a point without a digit is not a number.
    if (!valid || points > 1 || (digit_count == 0 && !text.isEmpty()))
    {
        bw_tag_record log;
        log.write_log(log_warning, QStringLiteral("A number of hundredths to show as a decimal is not a number: ") + text,
                      log_shared_classes);
        return text;
    }
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    if (points == 0)
        digits.insert(digits.size() - 2, QLatin1Char('.'));
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

QStringList bw_tag_record::split_messages(QByteArray& buffer, QString end_marker, QString tag)
{
    qint64 searched = 0;
    return split_messages(buffer, end_marker, tag, searched);
}

QStringList bw_tag_record::split_messages(QByteArray& buffer, QString end_marker, QString tag, qint64& searched)
{
    QStringList messages;
    const QList<QByteArray> pieces = bw_message_split::split(buffer, end_marker.toUtf8(), tag.toUtf8(), searched);
    for (const QByteArray& piece : pieces)
        messages += utf8_text(piece);
    return messages;
}

QString bw_tag_record::form_body_to_tags(QString request)
{
    const QString blank_line = QStringLiteral("\r\n\r\n");
    const int blank = request.indexOf(blank_line);
    const QString body = blank < 0 ? request : request.mid(blank + blank_line.size());

    // The boundary comes from the Content-Type header alone, never from the body.
    QString boundary;
    bool multipart = false;
    if (blank >= 0)
    {
        const QStringList lines = request.left(blank).split(QStringLiteral("\r\n"));
        for (int i = 1; i < lines.size(); ++i)
        {
            const QString& line = lines.at(i);
            if (!line.startsWith(QLatin1String("content-type:"), Qt::CaseInsensitive))
                continue;
            const int at = line.indexOf(QLatin1String("boundary="));
            if (at >= 0)
            {
                multipart = true;
                boundary = line.mid(at + 9);
            }
            break;
        }
    }
    if (multipart)
        return multipart_to_tags(body, boundary);
    return url_encoded_to_tags(body);
}

bool bw_tag_record::make_folder(QString folder, bool user_data)
{
    if (folder.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
    {
        // A folder an earlier version made open to others is closed again.
        if (user_data && QFileInfo(absolute).ownerId() == ::getuid())
            ::chmod(QFile::encodeName(absolute).constData(), 0700);
        return true;
    }
    const QString data = folder_path(0);
    const bool private_levels = data != QLatin1String("/") && (absolute + QLatin1Char('/')).startsWith(data);
    // Create level by level so each new level inside the data folder is 0700
    // from the moment it exists.
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts)
    {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isDir())
            continue;
        const bool inside = user_data || (private_levels && (path + QLatin1Char('/')).size() > data.size());
        const mode_t mode = inside ? 0700 : 0777;
        if (::mkdir(QFile::encodeName(path).constData(), mode) != 0 && !QFileInfo(path).isDir())
            return false;
    }
    return true;
}

QString bw_tag_record::program_folder()
{
    if (!program_folder_override.isEmpty())
        return program_folder_override;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

void bw_tag_record::set_program_folder(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    program_folder_override = folder;
}

void bw_tag_record::stop_program(QString fatal_message)
{
    // qFatal would abort (and dump core); the handler gets the same message
    // type, and the program then exits with a failure status.
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handler);
    if (handler)
        handler(QtFatalMsg, QMessageLogContext(), fatal_message);
    else
        std::fprintf(stderr, "%s\n", fatal_message.toLocal8Bit().constData());
    std::fflush(nullptr);
    std::exit(EXIT_FAILURE);
}

void bw_tag_record::write_log(e_log_level level, QString message, e_log_category category)
{
    const int level_number = (level >= log_information && level <= log_fatal) ? static_cast<int>(level) : 0;
    const int category_number = static_cast<int>(category);
    const bool plain = category_number == log_editor || category_number == log_webserver;
    const QDateTime now = QDateTime::currentDateTime();
    message = neutralise_log_markers(message);

    QString record;
    if (plain)
    {
        static const char* const words[] = {"", "Warning: ", "Critical: ", "Fatal: "};
        record = QLatin1Char('\n') + now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QStringLiteral(" - ") +
                 QLatin1String(words[level_number]) + message;
    }
    else
    {
        record = QString::number(level_number) + QStringLiteral("bwlogsep") + message;
    }
    const QString name = category_name(category_number);

    // The path is kept for later calls, but worked out again when a call
    // belongs to another group of categories than the one it was made for.
    const int group = log_group_of(category_number);
    if (log_path.isEmpty() || (log_group >= 0 && log_group != group))
    {
        log_group = group;
        if (group == group_editor)
        {
            const QString folder = data_log_folder();
            make_folder(folder, true);
            log_path = folder + QStringLiteral("editor.log");
        }
        else if (group == group_monitor || group == group_webserver)
        {
            QString folder = program_folder() + QStringLiteral("/logs/");
            if (!folder_writable(program_folder()) && !folder_writable(folder))
                folder = data_log_folder();
            make_folder(folder, true);
            log_path = folder;
            if (group == group_webserver)
                log_path += QStringLiteral("webserver_");
        }
        else
        {
            bw_tag_record settings;
            settings.read_text_file(program_folder() + QStringLiteral("/settings.txt"));
            QString folder = settings.get_tag(QStringLiteral("default_path"));
            if (folder.isEmpty())
            {
                folder = program_folder() + QStringLiteral("/default_path/");
                if (!folder_writable(program_folder()) && !folder_writable(folder + QStringLiteral("logs/")))
                {
                    folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/");
                    make_folder(folder + QStringLiteral("logs/"), true);
                }
            }
            log_path = folder + QStringLiteral("logs/");
            log_suffix = QStringLiteral(" (") + program_file_name() + QLatin1Char(')');
        }
    }

    const QString date = now.toString(QStringLiteral("yyyyMMdd"));
    QString file;
    if (category_number == log_editor)
    {
        if (!QFileInfo::exists(log_path))
            return;
        file = log_path;
    }
    else if (category_number == log_webserver)
    {
        file = log_path + date + QStringLiteral(".log");
    }
    else
    {
        record = QStringLiteral("\nbwlogbrk") + now.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral("bwlogsep") +
                 name + QStringLiteral("bwlogsep__server_name__bwlogsep") + record + log_suffix;
        file = log_path + name + QLatin1Char('_') + date + QStringLiteral(".bwlog");
        if (level_number > 1)
            append_to_file(log_path + QStringLiteral("critical_") + date + QStringLiteral(".bwlog"), record.toUtf8());
    }

    const QByteArray bytes = record.toUtf8();
    if (!append_to_file(file, bytes))
        return;
    if (!plain)
        append_to_file(log_path + QStringLiteral("latest.bwlog"), bytes);
}

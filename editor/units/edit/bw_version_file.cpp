/*
 * Turns the bytes of a stored version into its content record, screen records and style data, and
 * writes style files out to a folder. Reading fills the three fields; the writer is static and
 * works only from the style text it is handed, so a caller passes that text on itself. Names
 * inside that text are checked before they become part of a path, and refused entries are logged
 * without stopping the rest.
 */
#include "bw_version_file.h"

#include <QFile>
#include <QRegularExpression>

#include "bw_encrypt.h"
#include "bw_tag_record.h"

namespace
{

void log_line(const QString& message)
{
    bw_tag_record().write_log(log_warning, message, log_editor);
}

// A name from outside as a log line may hold it: short, no control characters.
QString shown_name(const QString& name)
{
    QString shown = name.left(200);
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return shown;
}

} // namespace

bool bw_version_file::bare_file_name(const QString& name)
{
    // Stricter than plain_segment: "a..b" and ".css" are refused here but pass there.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

bool bw_version_file::plain_segment(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    return true;
}

bool bw_version_file::read(const QByteArray& bytes, bw_encrypt& cipher)
{
    // Cleared before any check, so a failed read leaves no data of an earlier version behind.
    content_record.clear();
    screen_records.clear();
    style_data.clear();
    if (bytes.isEmpty())
        return false;
    QString text = bw_tag_record::utf8_text(bytes);
    if (!text.contains(QLatin1String("<content_record>")))
    {
        // Without the tag in the plain text, the original bytes, not the decoded text, go to the
        // cipher.
        bool ok = false;
        text = cipher.decrypt_text(bytes, &ok);
        if (!ok || !text.contains(QLatin1String("<content_record>")))
            return false;
    }
    const bw_tag_record file(text);
    content_record = file.get_tag(QStringLiteral("content_record"));
    // Both separators have been used for the screen records.
    static const QRegularExpression separators(QStringLiteral("uld15ve|bwv66qk"));
    // Empty parts are dropped, so "Auld15vebwv66qkB" gives just "A" and "B".
    screen_records = file.get_tag(QStringLiteral("screen_list_data")).split(separators, Qt::SkipEmptyParts);
    style_data = file.get_tag(QStringLiteral("style_data"));
    return true;
}

bool bw_version_file::read_file(const QString& path, bw_encrypt& cipher)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        // Reading empty bytes fails at once, but clears the fields first.
        read(QByteArray(), cipher);
        return false;
    }
    return read(file.readAll(), cipher);
}

int bw_version_file::write_style_files(const QString& style_data, const QString& folder)
{
    const bw_tag_record styles(style_data);
    int position = 0;
    int written = 0;
    // Skipped entries count towards the limit too, which bounds the loop whatever the text holds.
    for (int n = 0; n < max_style_files; ++n)
    {
        const QString entry = styles.read_tag_at(QStringLiteral("bwf"), position);
        if (entry.isEmpty())
            break;
        const bw_tag_record file(entry);
        const QString name = file.get_tag(QStringLiteral("bw_nme"));
        if (!bare_file_name(name))
        {
            log_line(QStringLiteral("A style file of an old version was not written, its name is not a file name: ")
                     + shown_name(name));
            continue;
        }
        // With this option a character outside the Base64 alphabet makes the whole result false,
        // instead of being passed over and yielding altered data.
        const auto decoded = QByteArray::fromBase64Encoding(file.get_tag(QStringLiteral("bw_fdata")).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
        {
            log_line(QStringLiteral("A style file of an old version was not written, its data is damaged: ") + shown_name(name));
            continue;
        }
        const QString path = folder + name;
        QFile::remove(path);
        if (bw_tag_record::write_file_atomically(path, *decoded, true))
            ++written;
    }
    return written;
}

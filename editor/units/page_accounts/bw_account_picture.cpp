#include "bw_account_picture.h"

#include "bw_safe_image.h"
#include "bw_tag_record.h"
#include "bw_window_work.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace
{
// The page's logo shows in no scene, decoded straight into its small box.
constexpr const char* own_logo = "the accounts page's logo";

// The suffixes a kept file may show in the src attribute, each with the
// format name the image reader gives for its bytes.
QByteArray format_for_suffix(const QString& suffix)
{
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("png"))
        return "png";
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg"))
        return "jpeg";
    if (lower == QLatin1String("gif"))
        return "gif";
    return QByteArray();
}

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}
} // namespace

QSize bw_account_picture::logo_box()
{
    return QSize(logo_max_width, logo_max_height);
}

QString bw_account_picture::logo_element(const QByteArray& bytes, const QString& file_name)
{
    if (bytes.isEmpty())
        return QString();
    const bw_window_work::exempt logo(own_logo);
    return logo_element(bytes, file_name, bw_safe_image::decode_image(bytes, logo_box()));
}

QString bw_account_picture::logo_element(const QByteArray& bytes, const QString& file_name, const QImage& fitted)
{
    // Checked and decoded once, straight into the logo's size and without
    // unpacking the file's text, which a picture written again would
    // otherwise carry.
    if (bytes.isEmpty() || fitted.isNull())
        return QString();
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    // The header's size tells a picture shrunk into the logo's size from
    // one that fitted it.
    const QSize whole = reader.size().isValid() ? reader.size() : fitted.size();

    QByteArray stored;
    QString ext;
    const int width = fitted.width();
    const int height = fitted.height();
    if (whole.width() > logo_max_width || whole.height() > logo_max_height)
    {
        stored = png_bytes(fitted);
        ext = QStringLiteral("png");
    }
    else
    {
        const QString suffix = QFileInfo(file_name).suffix();
        const QByteArray expected = format_for_suffix(suffix);
        if (!expected.isEmpty() && expected == format)
        {
            stored = bytes;
            ext = suffix;
        }
        else
        {
            stored = png_bytes(fitted);
            ext = QStringLiteral("png");
        }
    }
    if (stored.isEmpty())
        return QString();

    const QString img = QStringLiteral("<img src=\"bw_account_logo.") + ext + QStringLiteral("\" width=\"")
                        + QString::number(width) + QStringLiteral("\" height=\"") + QString::number(height)
                        + QStringLiteral("\" border=\"0\">");
    return QStringLiteral("<lhtml>") + img + QStringLiteral("</lhtml><flogo_data>")
           + QString::fromLatin1(stored.toBase64()) + QStringLiteral("</flogo_data>");
}

QByteArray bw_account_picture::logo_bytes(const QString& logo_data)
{
    if (logo_data.isEmpty())
        return QByteArray();
    return QByteArray::fromBase64(bw_tag_record(logo_data).get_tag(QStringLiteral("flogo_data")).toLatin1());
}

QImage bw_account_picture::logo_image(const QString& logo_data)
{
    // Shown at most at the size the editor stores; a larger logo from the
    // server is decoded straight into it.
    const bw_window_work::exempt logo(own_logo);
    return bw_safe_image::decode_image(logo_bytes(logo_data), logo_box());
}

bw_account_picture::fav_icon bw_account_picture::fav_icon_of(const QByteArray& bytes, const QString& file_name)
{
    if (bytes.isEmpty())
        return no_fav_icon();
    const QFileInfo info(file_name);
    fav_icon icon;
    icon.name = info.baseName() + QStringLiteral(".") + info.suffix();
    icon.data = QString::fromLatin1(bytes.toBase64());
    return icon;
}

bw_account_picture::fav_icon bw_account_picture::no_fav_icon()
{
    return fav_icon();
}

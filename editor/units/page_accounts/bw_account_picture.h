#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// An account's logo and fav icon as the account record stores them, made from
// the bytes of a chosen file. No widgets: the accounts page shows the results.
//
// The logo element is served to browsers inside an <img> tag, so what reaches
// its src attribute is never the user's file name: only a small picture whose
// suffix is png, jpg, jpeg or gif and agrees with the bytes keeps its bytes and
// suffix; every other picture is re-encoded as PNG.
class bw_account_picture
{
public:
    static constexpr int logo_max_width = 200;
    static constexpr int logo_max_height = 90;

    // The "logo_data" value for a picture file; empty when the bytes are no
    // picture (or claim too many pixels to decode).
    static QString logo_element(const QByteArray& bytes, const QString& file_name);
    // The same from the picture already decoded at most logo_box() (as a
    // view's fetch decodes it, away from the window's thread).
    static QString logo_element(const QByteArray& bytes, const QString& file_name, const QImage& fitted);
    static QSize logo_box();
    // The picture bytes a "logo_data" value carries; empty when it has none.
    static QByteArray logo_bytes(const QString& logo_data);
    // The picture a "logo_data" value carries, at most logo_max_width by
    // logo_max_height (a larger one is shrunk, its aspect kept); null when it
    // has none.
    static QImage logo_image(const QString& logo_data);

    // The two fav icon values of the account record.
    struct fav_icon
    {
        QString name;   // "fav_icon_name": base name, ".", suffix
        QString data;   // "fav_icon_data": the bytes in base64
    };
    // The icon of a chosen file; both values empty when the file held no bytes.
    static fav_icon fav_icon_of(const QByteArray& bytes, const QString& file_name);
    // Both values empty: the icon removed.
    static fav_icon no_fav_icon();
};

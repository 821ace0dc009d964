#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;
class bw_tag_record;

// Shows every image of the content's screens with its caption before a
// publication goes on, and asks the author whether they are right. Accepted
// by the yes button; rejected by the no button or by closing.
class bw_image_checker : public QDialog
{
    Q_OBJECT

public:
    static constexpr int max_images = 300;
    static constexpr int dialog_width = 800;
    static constexpr int dialog_height = 500;

    // image_list: repeated "i" elements, each with "n" (caption) and "d"
    // (image file bytes in base64); spec: the editor's settings record text.
    bw_image_checker(QWidget* parent, QString image_list, QString spec);

    // The image of those bytes, decoded at most dialog_width wide (aspect
    // kept); a null image for bytes that are no image or claim too many pixels.
    static QImage decode_at_most_dialog_width(const QByteArray& bytes);
    // The size each picture is decoded at most into, and the image texts
    // of a list that the dialog shows: a view fetches them (bw_picture_fetch)
    // before it builds the dialog, which then takes them from its set.
    static QSize shown_at_most();
    static QStringList image_texts(const QString& image_list);

private:
    // The list's entries, at most max_images, up to the first empty one.
    static QList<bw_tag_record> entries(const QString& image_list);
};

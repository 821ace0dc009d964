/*
 * Turns a text list of pictures and captions into a scrolling column above a yes or no question,
 * whose answer is the dialog's accepted or rejected result. The constructor and image_texts both
 * read the list through entries, so the texts a caller fetches ahead are the ones the dialog asks
 * for, in the same order. The constructor and the single-image decoder share one size limit, so a
 * picture has the same bounds whichever way it is obtained.
 */
#include "bw_image_checker.h"
#include "bw_window_work.h"

#include "bw_safe_image.h"
#include "bw_tag_record.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

// The height is left at the largest int so that only the width limits the picture: one of 1600 by
// 4000 comes down to 800 by 2000, and a tall narrow one is not shrunk to fit the window.
QSize bw_image_checker::shown_at_most()
{
    // Hundreds of photographs decoded at full size can exhaust memory: a wide
    // one is decoded straight at the width it can be shown at.
    return QSize(dialog_width, std::numeric_limits<int>::max());
}

namespace
{
// The check's own dialog shows no scene: it lists what it found, each
// picture decoded no wider than the dialog.
constexpr const char* own_dialog = "the image check dialog";
} // namespace

QImage bw_image_checker::decode_at_most_dialog_width(const QByteArray& bytes)
{
    // Needs a name: an unnamed temporary would be destroyed at the end of this line, before the
    // decoding below.
    const bw_window_work::exempt dialog(own_dialog);
    return bw_safe_image::decode_image(bytes, shown_at_most());
}

QList<bw_tag_record> bw_image_checker::entries(const QString& image_list)
{
    QList<bw_tag_record> found;
    const bw_tag_record list(image_list);
    // Lives outside the loop, which never changes it itself: reaching the next element depends on
    // read_tag_at moving it on.
    qint64 position = 0;
    // Entries past max_images are dropped without notice, so a list of 301 yields the first 300.
    for (int count = 0; count < max_images; ++count)
    {
        const bw_tag_record entry(list.read_tag_at(position, QStringLiteral("i")));
        if (entry.is_empty())
            break;
        found.append(entry);
    }
    return found;
}

// Gives one text per entry, with none filtered out, so an index here matches the index in entries.
QStringList bw_image_checker::image_texts(const QString& image_list)
{
    QStringList texts;
    for (const bw_tag_record& entry : entries(image_list))
        texts.append(entry.get_tag(QStringLiteral("d")));
    return texts;
}

bw_image_checker::bw_image_checker(QWidget* parent, QString image_list, QString spec)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    const bw_tag_record texts(spec);
    resize(dialog_width, dialog_height);
    setMinimumSize(500, 350);
    // The largest size equals the starting size, so the window can only be made smaller, down to
    // 500 by 350.
    setMaximumSize(dialog_width, dialog_height);
    setWindowTitle(texts.get_tag(QStringLiteral("check_images_window")));

    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setBackgroundRole(QPalette::Base);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(2);

    for (const bw_tag_record& entry : entries(image_list))
    {
        auto* picture = new QLabel(inner);
        // From the set the view fetched, else decoded here.
        const bw_window_work::exempt dialog(own_dialog);
        const QPixmap image = bw_safe_image::picture_of_text(entry.get_tag(QStringLiteral("d")), shown_at_most());
        // A picture that gives no image leaves its label empty, but the caption below is still
        // added, so the author sees which one is missing.
        if (!image.isNull())
            picture->setPixmap(image);
        column->addWidget(picture);
        auto* caption = new QLabel(entry.get_tag(QStringLiteral("n")), inner);
        // Captions come from screen names: never read as rich text.
        caption->setTextFormat(Qt::PlainText);
        column->addWidget(caption);
        column->addSpacing(15);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch();
    scroll->setWidget(inner);
    layout->addWidget(scroll);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(texts.get_tag(QStringLiteral("check_images_question")), this));
    row->addStretch();
    auto* no_button = new QPushButton(texts.get_tag(QStringLiteral("check_images_no_button")), this);
    no_button->setObjectName(QStringLiteral("check_images_no_button"));
    // Neither button takes the focus or becomes a default, so a stray Enter or space does not
    // answer the question. Escape still rejects, as in any QDialog.
    no_button->setFocusPolicy(Qt::NoFocus);
    no_button->setAutoDefault(false);
    connect(no_button, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(no_button);
    row->addStretch();
    auto* yes_button = new QPushButton(texts.get_tag(QStringLiteral("check_images_yes_button")), this);
    yes_button->setObjectName(QStringLiteral("check_images_yes_button"));
    yes_button->setFocusPolicy(Qt::NoFocus);
    yes_button->setAutoDefault(false);
    connect(yes_button, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(yes_button);
    row->addStretch();
    layout->addLayout(row);
}

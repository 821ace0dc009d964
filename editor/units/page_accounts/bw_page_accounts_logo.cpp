// The accounts page's fav icon and logo: loading them from files, removing and showing them.
#include "bw_page_accounts.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "bw_account_picture.h"
#include "bw_ask_user.h"
#include "bw_free_text.h"
#include "bw_picture_fetch.h"
#include "bw_shown_text.h"

namespace
{
// The chosen file's bytes; empty (and logged when it cannot be opened) otherwise.
QByteArray read_chosen_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        bw_tag_record log;
        log.write_log(log_warning, QStringLiteral("Could not open file: ") + path, log_editor);
        return QByteArray();
    }
    return file.readAll();
}
} // namespace

// Works as a toggle on the label: with a name shown it removes the icon, otherwise it asks for a
// file. Both ways end in the same two queued changes, so the name and the data are changed
// together.
void bw_page_accounts::change_fav_icon()
{
    if (filling || current_index < 0 || current_index >= account_list.size() || account_list.at(current_index).special)
        return;
    const QString bwid = account_list.at(current_index).bwid;
    bw_account_picture::fav_icon icon;
    if (fav_icon_label && !fav_icon_label->text().isEmpty())
        icon = bw_account_picture::no_fav_icon();
    else
    {
        const QString path = bw_ask_user::current().open_file_name(
            this, page_spec.get_tag(QStringLiteral("individual_icon_button.select_file_title")),
            bw_tag_record::folder_path(1),
            page_spec.get_tag(QStringLiteral("individual_icon_button.select_file_type")) + QStringLiteral(" (*.ico)"));
        if (path.isEmpty())
            return;
        icon = bw_account_picture::fav_icon_of(read_chosen_file(path), path);
        if (icon.name.isEmpty())
            return;
        // The name goes into the record as it stands.
        if (!bw_free_text::acceptable(icon.name))
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("free_text_warning")));
            return;
        }
    }
    show_fav_icon(icon.name);
    add_change_to_queue(bwid, QStringLiteral("fav_icon_name"), icon.name);
    add_change_to_queue(bwid, QStringLiteral("fav_icon_data"), icon.data);
}

// The label is the state that change_fav_icon reads to choose between loading and removing, so it
// and the button's text must be set from the same name.
void bw_page_accounts::show_fav_icon(QString name)
{
    bw_shown_text::set_label(fav_icon_label, name, bw_shown_text::outside_text);
    if (fav_icon_button)
        fav_icon_button->setText(page_spec.get_tag(name.isEmpty() ? QStringLiteral("individual_icon_button.label_load")
                                                                  : QStringLiteral("individual_icon_button.label_unload")));
}

// The button's text decides the way. With the load label it asks for a file; otherwise the element
// stays empty, and that empty element is shown and queued as the removal of the logo.
void bw_page_accounts::change_logo()
{
    if (filling || !logo_button || current_index < 0 || current_index >= account_list.size()
        || account_list.at(current_index).special)
        return;
    // Copied before the dialog and the fetch, since current_index may stand for another account by
    // the time the picture has come.
    const QString bwid = account_list.at(current_index).bwid;
    QString element;
    if (logo_button->text() == page_spec.get_tag(QStringLiteral("individual_logo_button.label_load")))
    {
        const QString path = bw_ask_user::current().open_file_name(
            this, page_spec.get_tag(QStringLiteral("individual_logo_button.select_file_title")),
            bw_tag_record::folder_path(1), page_spec.get_tag(QStringLiteral("individual_logo_button.select_file_type")));
        if (path.isEmpty())
            return;
        const QByteArray bytes = read_chosen_file(path);
        // Covers a file that could not be opened as well as one that is empty; the logo stays as
        // it was.
        if (bytes.isEmpty())
            return;
        if (chosen_logo_pictures)
        {
            // Checked and decoded away from the window's thread; the logo
            // is made and queued when it has come. Its own fetch: showing
            // another account meanwhile does not drop it.
            const QString text = QString::fromLatin1(bytes.toBase64());
            // Becomes null when the page is destroyed, and the reply may come after that.
            QPointer<bw_page_accounts> self(this);
            chosen_logo_pictures->request(
                {text},
                [self, bytes, path, bwid, text] {
                    if (!self)
                        return;
                    QPixmap picture;
                    // When nothing is found the picture stays null and logo_element is given a
                    // null image; an empty element from it is what take_logo refuses.
                    self->chosen_logo_pictures->find(text, picture);
                    self->take_logo(bwid, bw_account_picture::logo_element(bytes, path, picture.toImage()));
                },
                bw_account_picture::logo_box());
            // Nothing is queued yet: take_logo does that from the reply.
            return;
        }
        element = bw_account_picture::logo_element(bytes, path);
        if (element.isEmpty())
        {
            emit msg_display(page_spec.get_tag(QStringLiteral("individual_logo_button.not_a_picture")));
            return;
        }
    }
    show_logo(element);
    add_change_to_queue(bwid, QStringLiteral("logo_data"), element);
}

// Here an empty element means that the file gave no picture, and it is refused. Removing a logo
// does not come this way: change_logo queues the empty element itself.
void bw_page_accounts::take_logo(const QString& bwid, const QString& element)
{
    if (element.isEmpty())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("individual_logo_button.not_a_picture")));
        return;
    }
    // Chosen for the account shown then, which keeps its change.
    if (shown_bwid() == bwid)
        show_logo(element);
    add_change_to_queue(bwid, QStringLiteral("logo_data"), element);
}

void bw_page_accounts::show_logo(QString logo_data)
{
    if (logo_label)
    {
        const QString text = bw_tag_record(logo_data).get_tag(QStringLiteral("flogo_data"));
        // The old logo goes at once, so it does not stand in for the new one while that is
        // fetched, or when there is none.
        logo_label->clear();
        // Set before the request, because the reply compares its own text with this and paints
        // only when they match. With A requested and then B, A's late reply finds B here and
        // paints nothing.
        shown_logo_text = text;
        if (logo_pictures && !text.isEmpty())
        {
            // Shown when it has come, unless another logo or none has been
            // shown since: the label never shows what the field no longer holds.
            QPointer<bw_page_accounts> self(this);
            logo_pictures->request(
                {text},
                [self, text] {
                    QPixmap picture;
                    if (self && self->logo_label && self->shown_logo_text == text
                        && self->logo_pictures->find(text, picture) && !picture.isNull())
                        self->logo_label->setPixmap(picture);
                },
                bw_account_picture::logo_box());
        }
        else if (!text.isEmpty())
        {
            const QImage image = bw_account_picture::logo_image(logo_data);
            if (!image.isNull())
                logo_label->setPixmap(QPixmap::fromImage(image));
        }
    }
    // Set from the whole element and not from whether a picture could be drawn, so stored data
    // that gives no picture can still be removed.
    if (logo_button)
        logo_button->setText(page_spec.get_tag(logo_data.isEmpty() ? QStringLiteral("individual_logo_button.label_load")
                                                                   : QStringLiteral("individual_logo_button.label_unload")));
}

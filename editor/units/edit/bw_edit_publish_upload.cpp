// Publishing: the two uploads, as the content's preview and as a new version:
// their refusals, file name, version number, upload command, settings command
// and the local version file.
#include "bw_edit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QUuid>

#include "bw_image_checker.h"
#include "bw_picture_fetch.h"
#include "bw_version_file.h"
#include "connection_handler.h"

namespace
{

void log_line(e_log_level level, const QString& message)
{
    bw_tag_record().write_log(level, message, log_editor);
}

// The value goes in as it stands, which lets nested elements be made by passing the result of one
// call as the value of another.
QString element(const QString& name, const QString& value)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>');
}

// An exclusive bound: the highest number given out is 999.
const int version_limit = 1000;

} // namespace

QDateTime bw_edit::now() const
{
    return QDateTime::currentDateTime();
}

// Finds the first free number from the current version upwards. With current_version 3 and
// elements for version3 and version4 in the record, the answer is 5; gaps below the current
// version are not filled. The result is -1 when nothing is free below the limit.
int bw_edit::next_version_number(const bw_tag_record& record)
{
    // A negative current version names no version element.
    const qint64 current = qMax<qint64>(0, record.get_tag_int(QStringLiteral("current_version")));
    for (qint64 n = current; n < version_limit; ++n)
        if (!record.data.contains(QStringLiteral("<version") + QString::number(n) + QLatin1Char('>')))
            return int(n);
    return -1;
}

// Builds the name as id, an optional preview mark, version and random part. Dashes become
// underscores at the end, in the id as well: ab-1 as type 9 with version 3 gives ab_1_v3__
// followed by the random part with its dashes replaced.
QString bw_edit::upload_file_name(const QString& content_id, int publish_type, int version)
{
    QString name = content_id;
    if (publish_type == 8)
        name += QStringLiteral("_preview");
    name += QStringLiteral("_v") + QString::number(version) + QLatin1Char('_');
    // A name the server may serve: its random part from the system's source,
    // not the quicker generator the editor's own ids come from.
    name += QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return name.replace(QLatin1Char('-'), QLatin1Char('_'));
}

// The change_list names the tags that change and change_data carries their values, so the two must
// name the same tags. A preview changes one flag alone; its version and file name do not appear in
// the command.
QString bw_edit::make_new_version_command(int publish_type, int version, const QString& file_name) const
{
    QString command = QStringLiteral("<cmd>editor_c_edit_new_version_settings</cmd><content0>")
                      + element(QStringLiteral("bwid"), content_id);
    if (publish_type == 8)
        return command + QStringLiteral("<change_list><tag>preview_available</tag></change_list><change_data>")
               + element(QStringLiteral("preview_available"), QStringLiteral("1"))
               + QStringLiteral("</change_data></content0>");

    // For version 5 the changed tags are current_version, version5 and preview_available, the last
    // going back to 0 because a new version takes the preview's place.
    const QString n = QString::number(version);
    const QString version_key = QStringLiteral("version") + n;
    // Taken once, so the version's name and its date come from the same moment even if the
    // formatting runs past midnight.
    const QDateTime time = now();
    command += QStringLiteral("<change_list><tag>current_version</tag><tag>") + version_key
               + QStringLiteral("</tag><tag>preview_available</tag></change_list><change_data><") + version_key
               + QLatin1Char('>');
    command += element(QStringLiteral("version_file"), file_name);
    command += element(QStringLiteral("version_name"),
                       time.toString(database_settings.get_tag(QStringLiteral("date_format_short"))));
    command += element(QStringLiteral("version_instigator"),
                       element(QStringLiteral("in_id"), user_record.get_tag(QStringLiteral("bwid")))
                           + element(QStringLiteral("in_first_name"), user_record.get_tag(QStringLiteral("first_name")))
                           + element(QStringLiteral("in_last_name"), user_record.get_tag(QStringLiteral("last_name")))
                           + element(QStringLiteral("in_username"), user_record.get_tag(QStringLiteral("username"))));
    command += element(QStringLiteral("version_date"),
                       time.toString(database_settings.get_tag(QStringLiteral("date_format_long_day"))));
    command += element(QStringLiteral("xsize"), QString::number(screen_width))
               + element(QStringLiteral("ysize"), QString::number(screen_height));
    // Closes the version element opened above; current_version and preview_available stand beside
    // it in change_data, not inside it.
    command += QStringLiteral("</") + version_key + QLatin1Char('>') + element(QStringLiteral("current_version"), n)
               + element(QStringLiteral("preview_available"), QStringLiteral("0"))
               + QStringLiteral("</change_data></content0>");
    return command;
}

// Gives the text to show when an upload cannot go ahead, or an empty string when there is no
// objection. Types other than 8 and 9 are no uploads and get the empty string at once.
QString bw_edit::upload_refusal(int publish_type) const
{
    if (publish_type != 8 && publish_type != 9)
        return QString();
    // The personal database answers no upload: its dialog would wait for ever.
    if (!server_connection)
        return text(QStringLiteral("publish.upload_needs_server"));
    // The id becomes part of the upload's and the version file's names.
    if (!bw_version_file::bare_file_name(content_id))
        return text(QStringLiteral("publish.upload_bad_content_id"));
    if (next_version_number(content_record) < 0)
        return text(QStringLiteral("publish.no_free_version"));
    return QString();
}

// Carries a finished build on to the server. The order is: test the refusals again, turn the
// dialog over to the upload, choose version and name, emit the upload, keep a local copy for type
// 9, then let the build process go.
void bw_edit::take_upload_finished(connection_handler* socket_in, const bw_tag_record& message)
{
    QPointer<connection_handler> socket(socket_in);
    QPointer<bw_edit> self(this);
    const int type = build_link.current_publish_type;
    if (build_link.preview_server)
        build_link.preview_server->clear_served_files();

    // The record may have changed while the build ran.
    const QString refusal = upload_refusal(type);
    if (!refusal.isEmpty())
    {
        send_close_down(socket);
        end_build(refusal);
        return;
    }

    // 2.1 The dialog now shows the upload's parts.
    if (QProgressDialog* dialog = build_link.build_progress_dialog)
    {
        build_link.build_feedback_key = QStringLiteral("publish.build_msg_4");
        dialog->setLabelText(text(build_link.build_feedback_key));
        // The build's range was the screen count plus 100. The upload counts afresh from 0 to 100,
        // so both the maximum and the value are reset.
        dialog->setMaximum(100);
        dialog->setValue(0);
        dialog->setCancelButtonText(QStringLiteral(" - "));
        dialog->repaint();
        QCoreApplication::processEvents();
    }
    if (!self || !build_link.build_active)
        return;

    // 2.2, 2.3
    const int version = next_version_number(content_record);
    const QString file_name = upload_file_name(content_id, type, version);
    // Made together with the upload's name and number so that they agree, and kept in build_link;
    // it is not sent from this method.
    build_link.new_version_command = make_new_version_command(type, version, file_name);
    // Set before the signal, as a directly connected slot runs inside the emit and must already
    // find the upload under way.
    build_link.uploading = true;
    const QString all_pack_files = message.get_tag(QStringLiteral("all_pack_files"));
    emit call_to_connection_signal(QStringLiteral("<upload_command>new_version</upload_command>")
                                       + element(QStringLiteral("file_name"), file_name)
                                       + element(QStringLiteral("all_pack_files"), all_pack_files),
                                   -1000);
    // The slots may have ended the editor, and the code below uses its members.
    if (!self)
        return;

    // 2.4 A version not kept here can be downloaded later, so the upload goes on.
    if (type == 9)
    {
        const QString folder = data_folder + QStringLiteral("bwcontent/");
        const QString path = folder + file_name + QStringLiteral(".bwef");
        // The editable files are an element inside the pack's text, so that text is read as a
        // record of its own.
        const QString edit_files = bw_tag_record(all_pack_files).get_tag(QStringLiteral("edit_46files"));
        // The tests run from left to right and stop at the first failure: a data folder must be
        // set, the folder is made, and then the enciphered file is written. A failure in any of
        // the three gives the same message.
        if (data_folder.isEmpty() || !bw_tag_record::make_folder(folder, true)
            || !bw_tag_record::write_file_atomically(path, cipher.encrypt_text(edit_files).toUtf8(), true))
        {
            log_line(log_warning, QStringLiteral("The version file could not be written: ") + path);
            emit msg_display(text(QStringLiteral("publish.version_file_not_written")) + QLatin1Char(' ') + path);
        }
    }

    // 4. The process's end leaves the dialog to the upload.
    send_close_down(socket);
    arm_build_end_timer();
}

void bw_edit::end_upload()
{
    build_link.uploading = false;
    if (QProgressDialog* dialog = build_link.build_progress_dialog)
    {
        // The shared pointer is cleared first, so code that runs during the close finds no dialog.
        // Closing a QProgressDialog emits its canceled signal, so the editor is disconnected
        // before it; otherwise the end of an upload would look like the user's cancel.
        build_link.build_progress_dialog.clear();
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
}

// Turns a screen's picture data into entries for the review, each with a caption and the image
// text. The caption's number starts at 1 for each call: the label Q1 gives Q1: 1, Q1: 2 and so on.
QString bw_edit::image_review_entries(const QString& label, const QString& images)
{
    const bw_tag_record record(images);
    QString entries;
    int position = 0;
    int number = 0;
    // At most 200 elements are read, and those that are no pictures count towards it. An empty
    // value ends the walk earlier.
    for (int n = 0; n < 200; ++n)
    {
        QString name;
        const QString value = record.next_element(QStringLiteral("bw"), position, name);
        if (value.isEmpty())
            break;
        if (!name.contains(QLatin1String("drag_image")) && !name.contains(QLatin1String("pic_image")))
            continue;
        entries += QStringLiteral("<i>") + element(QStringLiteral("n"), label + QStringLiteral(": ") + QString::number(++number))
                   + element(QStringLiteral("d"), value) + QStringLiteral("</i>");
    }
    return entries;
}

// Shows the pictures for approval and returns true when they were accepted and the editor still
// exists. A refusal marks the build as cancelled, closes the progress dialog and tells the process
// to quit, so the caller just has to stop.
bool bw_edit::review_images(connection_handler* socket_in, const QString& review_list)
{
    QPointer<connection_handler> socket(socket_in);
    QPointer<bw_edit> self(this);
    if (build_link.build_progress_dialog)
        build_link.build_progress_dialog->hide();
    QPointer<bw_image_checker> checker;
    {
        const bw_picture_fetch::scope pictures(build_pictures);
        // Made inside the scope so that its constructor can reach the fetched pictures. The scope
        // ends before the dialog runs its event loop.
        checker = new bw_image_checker(this, review_list, spec.data);
    }
    const bool accepted = checker->exec() == QDialog::Accepted;
    // The editor is the dialog's parent. If the editor was deleted while the dialog was open, the
    // dialog went with it and this pointer is null.
    if (checker)
        checker->deleteLater();
    if (!self)
        return false;
    if (!accepted)
    {
        // Declined: the utility quits on close_down and its end is no failure.
        build_link.build_cancelled = true;
        send_close_down(socket);
        if (QProgressDialog* dialog = build_link.build_progress_dialog)
        {
            build_link.build_progress_dialog.clear();
            dialog->disconnect(this);
            dialog->close();
            dialog->deleteLater();
        }
        arm_build_end_timer();
        return false;
    }
    if (build_link.build_progress_dialog)
        build_link.build_progress_dialog->show();
    return true;
}

// Publishing: the build link's messages, the start request with the style
// measurements, progress, failure and the built files of a browser build or
// an export.
#include "bw_edit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include "bw_image_checker.h"
#include "bw_local_envelope.h"
#include "bw_picture_fetch.h"
#include "bw_publish_files.h"
#include "bw_safe_image.h"
#include "bw_screen.h"
#include "bw_time_scale.h"
#include "bw_wire.h"
#include "connection_handler.h"
#include "e_local_command.h"

namespace
{

void log_line(e_log_level level, const QString& message)
{
    bw_tag_record().write_log(level, message, log_editor);
}

// Keeps the dialog painted and its cancel button alive between steps.
void step_dialog(const QPointer<QProgressDialog>& dialog, int value)
{
    // The pointer turns null once the dialog is deleted, so a step taken after that does nothing
    // and runs no events.
    if (!dialog)
        return;
    dialog->setValue(value);
    dialog->repaint();
    // Queued events run inside this call, so a cancel click, a lost connection or the editor's own
    // end can happen before it returns. Callers must test their state again afterwards.
    QCoreApplication::processEvents();
}

} // namespace

// Entry point for what the build process sends. The command picks the handler: ready starts the
// rendering of screens and the request, progress moves the dialog, and failed or finished leads to
// close_down. Other commands are ignored.
void bw_edit::build_message(connection_handler* socket, e_local_command command, const QString& message_text)
{
    // A message that arrives after its build has ended is dropped here, before it is parsed or can
    // change the build's state.
    if (!build_link.build_active)
        return;
    // The first connection to speak is kept as the build's; a later one does not replace it. The
    // handlers still answer on the connection the message came from.
    if (!build_link.build_socket)
        build_link.build_socket = socket;
    const bw_tag_record message(message_text);
    switch (command)
    {
    case e_local_command::build_ready:
        answer_build_ready(socket);
        break;
    case e_local_command::build_progress:
        take_build_progress(socket, message);
        break;
    case e_local_command::build_failed:
        take_build_failed(socket, message);
        break;
    case e_local_command::build_finished:
        take_build_finished(socket, message);
        break;
    default:
        break;
    }
}

// Tells the build process to quit. Both the handler and its inner socket are tested, so callers
// may pass a QPointer that has turned null while events ran.
void bw_edit::send_close_down(connection_handler* socket)
{
    if (!socket || !socket->socket)
        return;
    socket->send(bw_local_envelope::wrap(cipher, QStringLiteral("<cmd>close_down</cmd>")));
}

void bw_edit::prepare_screen_for_build(bw_screen* screen)
{
    screen->set_run_mode(2);
}

// Changes the caller's copy of the record, so the content's own settings stay as the author left
// them. Type 7 loses its pause button and keeps the rest.
void bw_edit::apply_preview_overrides(bw_tag_record& record, int publish_type) const
{
    if (publish_type == 7)
    {
        record.set_tag(QStringLiteral("options_and_buttons.pause_button"), QStringLiteral("0"));
        return;
    }
    // Types 5, 6 and those from 9 up leave with the record unchanged. Types up to 4 and type 8 go
    // on to the fixed settings below, so a type 8 upload is built with them and a type 9 upload is
    // not.
    if (publish_type > 4 && publish_type != 8)
        return;
    record.set_tag(QStringLiteral("random_order"), QStringLiteral("0"));
    record.set_tag(QStringLiteral("screen_selection_type"), QStringLiteral("0"));
    record.set_tag(QStringLiteral("random_select_number"), QStringLiteral("0"));
    record.set_tag(QStringLiteral("options_and_buttons.mark_button"), QStringLiteral("1"));
    record.set_tag(QStringLiteral("options_and_buttons.cheat_button"), QStringLiteral("1"));
    record.set_tag(QStringLiteral("options_and_buttons.pause_button"), QStringLiteral("0"));
    record.set_tag(QStringLiteral("options_and_buttons.finish_button"), QStringLiteral("1"));
    record.set_tag(QStringLiteral("options_and_buttons.forward_only"), QStringLiteral("0"));
}

// Collects the build's state and starts the chain: build_next_screen renders one screen after
// another, then send_build_request sends the result. Type, version and screen index are copied at
// the start, so the later steps do not follow changes made in build_link while events run.
void bw_edit::answer_build_ready(connection_handler* socket_in)
{
    QPointer<connection_handler> socket(socket_in);
    QPointer<bw_edit> self(this);
    // Shared, because the chain goes on in callbacks that run after this method has returned; the
    // last of them to go releases the state.
    auto building = std::make_shared<build_screens_state>();
    building->type = build_link.current_publish_type;
    building->version_number = version_shown;
    building->index = build_link.publish_screen_index;
    building->review = (building->type == 8 || building->type == 9) && check_published_images;
    // Every processEvents may end the build or the editor.
    auto still_building = [&]() { return self && build_link.build_active && !build_link.build_cancelled && socket; };

    // 1.
    const QList<QPointer<bw_screen>> all = build_screens();
    // An index outside the list, such as -1, means no edited screen has to be prepared, and an
    // entry whose screen has been deleted is passed over too.
    if (building->index >= 0 && building->index < all.size())
        if (bw_screen* edited = all.at(building->index))
        {
            prepare_screen_for_build(edited);
            edited->show_screen(false);
        }
    // 2.
    step_dialog(build_link.build_progress_dialog, 1);
    // The test looks at self before it reads build_link. If the editor was destroyed during the
    // events, its members must not be touched.
    if (!still_building())
        return;

    // Types 1 and 2 build just the screen at the index. With an index outside the list nothing is
    // appended, and the chain goes straight on to the request without screens.
    if (building->type == 1 || building->type == 2)
    {
        // 3.
        if (building->index >= 0 && building->index < all.size())
            building->screens.append(all.at(building->index));
    }
    else
    {
        // 4.
        building->screens = all;
        building->prepare = true;
        // The range is one step for each screen plus 100 for the percentages the build process
        // reports later. take_build_progress relies on those last 100 steps.
        if (build_link.build_progress_dialog)
            build_link.build_progress_dialog->setMaximum(all.size() + 100);
    }
    build_next_screen(socket, building);
}

// Handles one screen for each call and then calls itself for the next, directly or from the
// picture callback. It is also entered from a timer, so the build's state is tested anew at the
// top.
void bw_edit::build_next_screen(QPointer<connection_handler> socket, std::shared_ptr<build_screens_state> building)
{
    if (!build_link.build_active || build_link.build_cancelled || !socket)
        return;
    if (building->next >= building->screens.size())
    {
        send_build_request(socket, building);
        return;
    }
    bw_screen* screen = building->screens.at(building->next);
    // A deleted screen, or an editor without a picture fetcher, has nothing to wait for.
    // render_build_screen ignores a null screen, so a deleted one adds no text and the chain still
    // moves on.
    if (!screen || !build_pictures)
    {
        render_build_screen(screen, *building);
        ++building->next;
        build_next_screen(socket, building);
        return;
    }
    // A screen is rendered only once every picture it shows has come.
    QPointer<bw_screen> asked(screen);
    QPointer<bw_edit> self(this);
    QVector<bw_picture_fetch::text_part> texts;
    QVector<bw_picture_fetch::shown_size> shown;
    // Fills both lists with what the screen will show, so that the request covers its pictures
    // before rendering begins.
    picture_parts(screen, texts, shown);
    build_pictures->request(texts, shown, [self, socket, building, asked] {
        if (!self || !self->build_link.build_active || !socket)
            return;
        // The screen may have been deleted while its pictures were on the way; asked is then null
        // and the render does nothing. A cancel made meanwhile is met at the head of the next
        // build_next_screen call.
        self->render_build_screen(asked, *building);
        ++building->next;
        // Progress is counted here for a build of the whole list, whose dialog got a step for each
        // screen. With 12 screens this takes the bar from 1 to 12 of 112.
        if (self->build_link.build_progress_dialog && building->prepare)
            self->build_link.build_progress_dialog->setValue(building->next);
        // The next screen is asked for from the event loop: this one's
        // answer is not held up.
        QTimer::singleShot(0, self, [self, socket, building] {
            if (self)
                self->build_next_screen(socket, building);
        });
    });
}

// Renders one screen and appends its live parts, picture data and drag data to the state. The
// order matters: drag data is read before the screen is shown anew, the picture data after it, and
// the live parts are taken last.
void bw_edit::render_build_screen(bw_screen* screen, build_screens_state& building)
{
    if (!screen)
        return;
    // The fetched pictures are in reach for as long as this scope object lives, so it has to stand
    // before the first call that draws.
    const bw_picture_fetch::scope pictures(build_pictures);
    if (building.prepare)
        prepare_screen_for_build(screen);
    const QString drags = screen->drag_image_data();
    // Set by hand before show_screen(false), here and at the end, so the call finds the screen
    // marked as shown even when the author does not have it open.
    screen->shown = true;
    screen->show_screen(false);
    const QString pictures_text = screen->picture_image_data();
    building.screen_texts.append({screen->take_live_parts(), pictures_text, drags});
    // Drag images come before the other pictures in the joined text, and the review's numbering
    // follows that order.
    if (building.review)
        building.review_list += image_review_entries(screen->label, drags + pictures_text);
    screen->shown = true;
    screen->show_screen(false);
}

// Sends the request once everything it needs is there. It may be entered up to three times for one
// build: the first pass can leave to fetch the style's sizes, the next to fetch the review's
// pictures, and each callback enters it again from the top.
void bw_edit::send_build_request(QPointer<connection_handler> socket, std::shared_ptr<build_screens_state> building)
{
    QPointer<bw_edit> self(this);
    auto still_building = [&]() { return self && build_link.build_active && !build_link.build_cancelled && socket; };
    const int type = building->type;
    const int version_number = building->version_number;
    const int index = building->index;
    const bool review = building->review;
    const QString& review_list = building->review_list;
    // The list is fetched anew at each call, because screens may be added or removed while the
    // steps below run events.
    auto screen_at = [this](int at) -> bw_screen* {
        const QList<QPointer<bw_screen>> screens = build_screens();
        return at >= 0 && at < screens.size() ? screens.at(at).data() : nullptr;
    };
    // The style's picture sizes are read away from the window's thread.
    if (version_number == -1 && build_pictures && !building->style_fetched)
    {
        // Set before the request goes out, so the pass started by the callback goes past this
        // block instead of asking again.
        building->style_fetched = true;
        const QStringList paths = style_image_paths();
        QStringList keys;
        for (const QString& path : paths)
            keys.append(bw_picture_fetch::header_key(path));
        // paths and keys run in parallel, so the same index joins a size to its path. A picture
        // without a size is left out of the table, and the measuring later takes it as missing.
        build_pictures->request(keys, [self, socket, building, paths, keys] {
            if (!self || !self->build_link.build_active || !socket)
                return;
            for (int i = 0; i < paths.size(); ++i)
            {
                QSize size;
                if (self->build_pictures->find_size(keys.at(i), size))
                    building->style_sizes.insert(paths.at(i), size);
            }
            self->send_build_request(socket, building);
        });
        return;
    }
    // 5. The review's images are fetched first; the dialog is built from them.
    if (review && !review_list.isEmpty())
    {
        if (build_pictures && !building->review_fetched)
        {
            // Set before the request for the same reason as the style's flag: the callback's pass
            // must reach the review and not fetch again.
            building->review_fetched = true;
            build_pictures->request(
                bw_image_checker::image_texts(review_list),
                [self, socket, building] {
                    if (self && self->build_link.build_active && socket)
                        self->send_build_request(socket, building);
                },
                bw_image_checker::shown_at_most());
            return;
        }
        // The review is a dialog with its own event loop. The build may have been cancelled or
        // ended while it was open, so an accepted review alone is not enough to go on.
        if (!review_images(socket, review_list) || !still_building())
            return;
    }
    // 6.
    int progress = build_link.build_progress_dialog ? build_link.build_progress_dialog->value() : 0;
    step_dialog(build_link.build_progress_dialog, ++progress);
    if (!still_building())
        return;

    // 7.
    QString style_folder = visual_style_folder;
    QString style_settings = visual_style_settings.data;
    bw_build_request request;
    request.screens = building->screen_texts;
    // Judged from the editor's own style folder, before a stored version's folder can take its
    // place below.
    request.drop_final_m = type == 9 && style_folder.contains(QLatin1String("Velmoor"));
    if (version_number != -1)
    {
        // Any number but -1 builds a stored version: 3 reads the tag version3 of the content
        // record and takes the folder named by its version_file. With -1 the editor's current
        // style folder and settings stay in use.
        const bw_tag_record version(content_record.get_tag(QStringLiteral("version") + QString::number(version_number)));
        const QString file = version.get_tag(QStringLiteral("version_file"));
        // The name comes from the server: one plain name inside bwcontent/.
        if (!bw_wire::version_file_name(file))
        {
            // The process is told to quit before the build is ended, so it is not left waiting for
            // a request.
            send_close_down(socket);
            end_build(text(QStringLiteral("publish.bad_version_file")));
            return;
        }
        style_folder = data_folder + QStringLiteral("bwcontent/") + file + QStringLiteral("/");
        bw_tag_record settings;
        // style.txt is preferred, and style.q is read when the first cannot be read or holds
        // nothing.
        if (!settings.read_text_file(style_folder + QStringLiteral("style.txt")) || settings.is_empty())
        {
            // Starts from an empty record, so nothing of the first attempt mixes with the second
            // file.
            settings = bw_tag_record();
            settings.read_text_file(style_folder + QStringLiteral("style.q"));
        }
        style_settings = settings.data;
    }
    step_dialog(build_link.build_progress_dialog, ++progress);
    if (!still_building())
        return;

    // 8.
    if (bw_screen* edited = screen_at(index))
        show_built(edited);

    // 9. The screens text is made with the request, apart.
    step_dialog(build_link.build_progress_dialog, ++progress);
    if (!still_building())
        return;

    // 10.
    bw_tag_record record;
    if (version_number == -1)
    {
        // The header's size only: a style image is never decoded for its
        // measurements. The sizes were fetched away from the window's thread.
        const QHash<QString, QSize>& sizes = building->style_sizes;
        // Without a picture fetcher no sizes were collected, and the reader below goes to the
        // files themselves.
        const bool fetched = building->style_fetched;
        measure_style_images([&sizes, fetched](const QString& path, QSize& size) {
            if (!fetched)
                return bw_safe_image::file_size(path, size);
            // A path that is not in the table gives a default QSize, which is invalid, so it
            // counts as an image that is not there.
            size = sizes.value(path);
            return size.isValid();
        });
        record = content_record;
    }
    else
    {
        for (const version_entry& entry : qAsConst(version_list))
            if (entry.version == version_number)
                record = entry.data;
    }
    apply_preview_overrides(record, type);
    // Kept after the overrides, so it matches the record sent in the request and not the author's
    // own settings.
    build_link.built_record = record;
    request.content_record = record.data;
    request.style_folder = style_folder;
    request.style_settings = style_settings;
    request.database_settings = database_settings.data;
    request.specification = spec.data;
    step_dialog(build_link.build_progress_dialog, ++progress);
    if (!still_building())
        return;

    // 11. Made and enciphered apart: the window goes on drawing, and the
    // progress's Cancel is had meanwhile. A cancelled build is sent nothing.
    request.publish_type = type;
    // The request already holds the texts, so the state's list is let go before the long part of
    // the work.
    building->screen_texts.clear();
    // Another build may have been started by the time the bytes are ready. The number is compared
    // in the callback, so an old request is not sent into a newer build.
    const quint64 number = build_link.build_number;
    bw_build_request::make_apart(request, cipher, this, [self, socket, number](const QByteArray& bytes) {
        if (!self || !self->build_link.build_active || self->build_link.build_cancelled
            || self->build_link.build_number != number || !socket)
            return;
        socket->send_in_pieces(bytes);
        if (QProgressDialog* dialog = self->build_link.build_progress_dialog)
            step_dialog(dialog, dialog->value() + 1);
    });
}

// Writes the sizes of the style's images into the visual style settings. The reader passed in
// decides where a size comes from, which lets the same walk serve for measuring and for listing
// paths. An image it does not find leaves the tags already there alone.
void bw_edit::measure_style_images(const style_size_reader& image_size, bool write)
{
    const QString folder = visual_style_folder;
    bw_tag_record& s = visual_style_settings;
    QSize size;
    // The first suffix that gives a size wins: with both a gif and a png background, the gif is
    // measured and the png is not looked at.
    for (const QString& suffix : {QStringLiteral(".gif"), QStringLiteral(".jpg"), QStringLiteral(".png")})
        if (image_size(folder + QStringLiteral("background") + suffix, size))
        {
            s.set_tag_int(QStringLiteral("background.width"), size.width());
            s.set_tag_int(QStringLiteral("background.height"), size.height());
            s.set_tag(QStringLiteral("background.suffix"), suffix);
            break;
        }
    // Here and for the tick and cross the setting holds the suffix without its dot, so gif gives
    // back0.gif. The button styles and the start button join their suffix as it stands, so theirs
    // must bring the dot along.
    const QString button_suffix = QStringLiteral(".") + s.get_tag(QStringLiteral("control_button.suffix"));
    // Each button has a width of its own but they share one height tag, which ends up with the
    // height of the last one found in this order.
    for (const QString& name : {QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("finish"),
                                QStringLiteral("mark"), QStringLiteral("showanswer")})
        if (image_size(folder + name + QStringLiteral("0") + button_suffix, size))
        {
            s.set_tag_int(QStringLiteral("control_button.height"), size.height());
            s.set_tag_int(QStringLiteral("control_button.") + name + QStringLiteral("_button_width"), size.width());
        }
    if (image_size(folder + QStringLiteral("slider") + button_suffix, size))
        s.set_tag_int(QStringLiteral("slider_width"), size.width());
    const QString tick_suffix = QStringLiteral(".") + s.get_tag(QStringLiteral("tick_cross.suffix"));
    for (const QString& name : {QStringLiteral("tick"), QStringLiteral("cross")})
        if (image_size(folder + name + QStringLiteral("0") + tick_suffix, size))
        {
            s.set_tag_int(QStringLiteral("tick_cross.") + name + QStringLiteral(".height"), size.height());
            s.set_tag_int(QStringLiteral("tick_cross.") + name + QStringLiteral(".width"), size.width());
        }
    // Stops at the first number without an entry, so the styles must be numbered without gaps:
    // with bs0, bs1 and bs3 present, bs3 is not measured. At most 50 are looked at.
    for (int i = 0; i < 50; ++i)
    {
        const QString bs = QStringLiteral("button_styles.bs") + QString::number(i);
        if (s.get_tag(bs).isEmpty())
            break;
        const QString suffix = s.get_tag(bs + QStringLiteral(".suffix"));
        // The digit 1 goes between the file name and the suffix: a file_name of box with the
        // suffix .png is looked up as box1.png.
        for (const QString& kind : {QStringLiteral(".select"), QStringLiteral(".tf")})
            if (image_size(folder + s.get_tag(bs + kind + QStringLiteral(".file_name")) + QStringLiteral("1") + suffix, size))
            {
                s.set_tag_int(bs + kind + QStringLiteral(".height"), size.height());
                s.set_tag_int(bs + kind + QStringLiteral(".width"), size.width());
            }
    }
    if (image_size(folder + s.get_tag(QStringLiteral("start_button.file_name")) + QStringLiteral("0")
                       + s.get_tag(QStringLiteral("start_button.suffix")),
                   size))
    {
        s.set_tag_int(QStringLiteral("start_button.width"), size.width());
        s.set_tag_int(QStringLiteral("start_button.height"), size.height());
    }
    // An empty folder would put style.txt in the working directory, so nothing is written then.
    if (write && !folder.isEmpty())
        s.write_text_file(folder + QStringLiteral("style.txt"));
}

// Since no image is reported as found, the background goes through its three suffixes and no tag
// is changed. The measuring writes none of the tags that make up the file names, so with the same
// settings it asks for paths from this list.
QStringList bw_edit::style_image_paths()
{
    // The measuring's own walk, told that no picture loads: every path it
    // would read, and nothing written.
    QStringList paths;
    measure_style_images(
        [&paths](const QString& path, QSize&) {
            paths.append(path);
            return false;
        },
        false);
    return paths;
}

// Moves the dialog to the reported percentage. Events run in between, so a cancel clicked during
// them is answered with close_down at the end of this same message.
void bw_edit::take_build_progress(connection_handler* socket, const bw_tag_record& message)
{
    // 1.
    if (QProgressDialog* dialog = build_link.build_progress_dialog)
    {
        // The percentage fills the last 100 steps of the range. With 12 screens the maximum is
        // 112, so 30 percent becomes 30 + 112 - 100 = 42.
        dialog->setValue(static_cast<int>(message.get_tag_int(QStringLiteral("percent"))) + dialog->maximum() - 100);
        const QString feedback = message.get_tag(QStringLiteral("feedback"));
        // The label is looked up and set just when the key changes, as many messages in a row can
        // carry the same one.
        if (feedback != build_link.build_feedback_key)
        {
            build_link.build_feedback_key = feedback;
            dialog->setLabelText(text(feedback));
        }
        dialog->repaint();
        QCoreApplication::processEvents();
    }
    // 2.
    if (build_link.build_cancelled)
        send_close_down(socket);
}

// The result is marked as seen before close_down goes out, so the flag already stands when the
// process ends. The user gets the general error text followed by the process's own info.
void bw_edit::take_build_failed(connection_handler* socket, const bw_tag_record& message)
{
    build_link.build_result_seen = true;
    if (build_link.build_progress_dialog)
        build_link.build_progress_dialog->setValue(build_link.build_progress_dialog->maximum());
    send_close_down(socket);
    end_build(text(QStringLiteral("publish.build_error")) + QStringLiteral(" - ") + message.get_tag(QStringLiteral("info")));
}

// Types from 8 up go on to the upload. Type 7 writes the files to the export folder, and the lower
// types hand them to the preview server and open the browser.
void bw_edit::take_build_finished(connection_handler* socket_in, const bw_tag_record& message)
{
    QPointer<connection_handler> socket(socket_in);
    build_link.build_result_seen = true;
    const int type = build_link.current_publish_type;
    // 1.
    build_link.served_file_names.clear();
    // Files of an earlier build must not stay in the lists, whichever way this one goes on.
    build_link.served_file_data.clear();
    if (type >= 8)
    {
        take_upload_finished(socket, message);
        return;
    }

    // 3.1, 3.2
    QList<bw_publish_files::entry> files;
    // The icon comes from the program's own folder and goes in front of the built files. If it
    // cannot be opened, the build goes on without it.
    QFile favicon(bw_tag_record::program_folder() + QStringLiteral("/resources/favicon.ico"));
    if (favicon.open(QIODevice::ReadOnly))
        files.append({QStringLiteral("favicon.ico"), favicon.readAll()});
    QStringList rejected;
    files += bw_publish_files::decode(message.get_tag(QStringLiteral("all_bw792files")), rejected);

    if (type == 7)
    {
        // 3.3 All or nothing: a refused entry or a file that cannot be written
        // leaves the folder as it was.
        QString failed;
        if (!rejected.isEmpty())
        {
            failed = rejected.first();
            log_line(log_warning, QStringLiteral("Build sent a file that was refused: ") + failed);
        }
        else if (!bw_publish_files::export_files(build_link.export_folder, files, failed))
        {
            // A failed export may name no file. The folder stands in then, because the test below
            // tells failure by this text not being empty.
            if (failed.isEmpty())
                failed = build_link.export_folder;
            log_line(log_warning, QStringLiteral("file failed to open for writing: ") + bw_publish_files::shown_name(failed));
        }
        if (!failed.isEmpty())
        {
            send_close_down(socket);
            end_build(text(QStringLiteral("publish.export_failed")) + QStringLiteral(" ") + bw_publish_files::shown_name(failed));
            return;
        }
    }
    for (const QString& name : qAsConst(rejected))
        log_line(log_warning, QStringLiteral("Build sent a file that was refused: ") + name);
    // Names and data are kept in two lists that must stay in step, one entry in each for a file.
    // The name gets a leading slash, so index.html is served as /index.html.
    for (const bw_publish_files::entry& file : qAsConst(files))
    {
        build_link.served_file_names << QStringLiteral("/") + file.name;
        build_link.served_file_data << file.data;
    }
    if (type != 7 && build_link.preview_server)
    {
        build_link.preview_server->set_served_files(build_link.served_file_names, build_link.served_file_data);
        // 3.4
        QTimer::singleShot(bw_time_scale::ms(100), this, &bw_edit::call_browser);
    }
    // 3.5
    if (build_link.build_progress_dialog)
        step_dialog(build_link.build_progress_dialog, build_link.build_progress_dialog->maximum());
    // Said before a candidate finishes and meets the empty page.
    QStringList said;
    if (type == 7)
        said << text(QStringLiteral("publish.export_done"))
                    .replace(QLatin1String("__folder__"), QDir::toNativeSeparators(build_link.export_folder));
    // Types 1 and 2 build a single screen, so a missing results page is not reported for them.
    if (type != 1 && type != 2 && results_page_missing())
        said << text(QStringLiteral("publish.no_results_page"));
    // An export without a results page has two things to say; they go out as one message with a
    // space between.
    if (!said.isEmpty())
        emit msg_display(said.join(QLatin1Char(' ')));
    // 4. The process's end closes the dialog; one that stays is ended.
    send_close_down(socket);
    arm_build_end_timer();
}

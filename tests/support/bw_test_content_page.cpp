/*
 * Hosts a bw_edit and carries data between it and a connection. Changes the editor reports gather
 * in a queue, one entry per content item, until check_for_save turns them into a single command;
 * that command and the editor's own leave through call_to_connection_slot, which logs them in
 * "sent". In the other direction update_data and data_available_slot pass server data to the
 * editor, and pushed changes to the open item are applied tag by tag or by a full reload. Call
 * set_up_for_user before opening items, as it gives the editor its user, lender and settings.
 */
#include "bw_test_content_page.h"

#include <QFile>
#include <QVBoxLayout>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_screen_tree.h"
#include "bw_table.h"

bw_test_content_page::bw_test_content_page(QString spec, QString screens_tab, QString title)
    : page_title(title)
{
    editor = new bw_edit(this, spec, screens_tab);
    editor->title_text = title;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor);
    connect(editor, &bw_edit::call_to_connection_signal, this, &bw_test_content_page::call_to_connection_slot);
    connect(editor, &bw_edit::add_change_to_content_record_queue, this, &bw_test_content_page::add_change_to_queue);
    connect(editor, &bw_edit::check_for_content_save, this, &bw_test_content_page::check_for_save);
    connect(editor, &bw_edit::msg_display, this, &bw_test_content_page::msg_display);
    connect(editor, &bw_edit::show_progress, this, &bw_test_content_page::show_progress);
    connect(editor, &bw_edit::move_progress, this, &bw_test_content_page::move_progress);
}

QString bw_test_content_page::installed_section()
{
    bw_tag_record spec;
    spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
    // The application title stands outside the content section in the specification, but
    // check_for_save asks the editor for it to head its question, so it is appended here.
    return spec.get_tag(QStringLiteral("content_spec"))
           + QStringLiteral("<application_title>") + spec.get_tag(QStringLiteral("application_title"))
           + QStringLiteral("</application_title>");
}

void bw_test_content_page::set_up_for_user(QString settings, int user_type, QString user_details,
                                           bw_table* content_records_in, bw_table* content_edit)
{
    content_records = content_records_in;
    user_read_only = bw_tag_record(user_details).get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;
    editor->set_editable(editable);
    // The lender is cleared first, so that one found for an earlier user does not stay when the
    // new records hold none.
    editor->lender_record = bw_tag_record();
    editor->lender_name.clear();
    // This id is in the list even when there is no table of content records.
    QStringList ids{QStringLiteral("bw_special_template")};
    if (content_records)
        for (qint64 row = 0; row < content_records->row_count; ++row)
        {
            const bw_tag_record record(content_records->get_record_at(row));
            if (record.is_empty())
                continue;
            ids << record.get_tag(QStringLiteral("bwid"));
            const qint64 type = record.get_tag_int(QStringLiteral("c_type"));
            // Only types 1 to 3 can lend their settings. If several records offer, the last one in
            // table order becomes the lender.
            if (type >= 1 && type <= 3 && record.get_tag_int(QStringLiteral("lend_settings")) == 1)
            {
                editor->lender_record = record;
                editor->lender_name = record.get_tag(QStringLiteral("name"));
            }
        }
    // Comes last because the lender and the list of ids must be complete before the editor sets
    // itself up.
    editor->set_up_for_user(user_type, user_details, settings, content_edit, ids);
}

void bw_test_content_page::display_individual(QString record_text)
{
    const bw_tag_record record(record_text);
    shown_bwid = record.get_tag(QStringLiteral("bwid"));
    if (editor->tree)
        editor->tree->setHeaderLabel(record.get_tag(QStringLiteral("name")));
    const qint64 type = record.get_tag_int(QStringLiteral("c_type"));
    // Only types 1 to 3 have versions and screens to show; for another type the editor is emptied,
    // so the item opened before does not stay on view under the new name.
    if (type < 1 || type > 3)
    {
        editor->clear_editor(false);
        return;
    }
    if (local_content_edit)
        editor->display_versions_and_screens(record_text);
}

void bw_test_content_page::clear_page()
{
    if (editor->tree)
        editor->tree->setHeaderLabel(editor->text(QStringLiteral("scns_versions_and_screens.column_label")));
    editor->clear_editor(true);
}

void bw_test_content_page::call_to_connection_slot(QString command, int timeout)
{
    // Logged before the signal goes out, so a test's slot that runs during the emit already finds
    // the command in "sent".
    sent << command;
    emit call_to_connection_signal(command, timeout);
}

void bw_test_content_page::add_change_to_queue(QString content_id, QString key, QString value)
{
    // Changes that come from the page filling its own widgets, or from a user who may only read,
    // never enter the queue.
    if (filling || user_read_only)
        return;
    change_queue_entry* entry = nullptr;
    for (change_queue_entry& e : queue)
        if (e.bwid == content_id)
            entry = &e;
    if (!entry)
    {
        queue.append(change_queue_entry());
        entry = &queue.last();
        entry->bwid = content_id;
    }
    const QString marker = QStringLiteral("<tag>") + key + QStringLiteral("</tag>");
    // The list names each tag once, in the order of first change, while set_tag below keeps only
    // the newest value. Changing "name" to "A" and then to "B" sends one tag with "B".
    if (!entry->change_list.contains(marker))
        entry->change_list += marker;
    entry->change_data.set_tag(key, value);
}

// Sends what is waiting and returns true when the page or the editor sent something. With ask
// false nothing is asked about the page's queue; with ask true a "no" drops that queue, and the
// editor's screens are then dealt with separately.
bool bw_test_content_page::check_for_save(bool ask)
{
    // Editing is closed before the queue is looked at, so that a value still being typed can be
    // queued in time for this save.
    editor->end_object_editing();
    editor->remove_all_cell_widgets();
    emit msg_display(QString());
    bool page_sent = false;
    bool asked_yes = false;
    if (!queue.isEmpty() && ask)
    {
        asked_yes = bw_ask_user::current().question(this, editor->text(QStringLiteral("application_title"))
                                                              + QStringLiteral(": ") + page_title,
                                                    editor->text(QStringLiteral("details_have_changed_warning")));
        if (!asked_yes)
        {
            queue.clear();
            editor->settings_changes_dropped();
        }
    }
    if (!queue.isEmpty())
    {
        QString command = QStringLiteral("<cmd>editor_content_change</cmd>");
        // Entries are numbered from 0, so two changed items travel in one command as content0 and
        // content1.
        for (int i = 0; i < queue.size(); ++i)
        {
            const QString k = QString::number(i);
            command += QStringLiteral("<content") + k + QStringLiteral("><bwid>") + queue.at(i).bwid
                       + QStringLiteral("</bwid><change_list>") + queue.at(i).change_list
                       + QStringLiteral("</change_list><change_data>") + queue.at(i).change_data.data
                       + QStringLiteral("</change_data></content") + k + QStringLiteral(">");
        }
        // Emptied before the command goes out, so a change queued while the signal is handled
        // waits for the next save instead of being wiped.
        queue.clear();
        call_to_connection_slot(command, 20000);
        page_sent = true;
    }
    // A user who has just said yes is not asked a second time: ask true with a yes passes false.
    // After a no, or with an empty queue, true is passed on.
    const bool editor_sent = editor->check_for_screen_save(ask && !asked_yes);
    if (!page_sent && !editor_sent)
    {
        // With nothing sent there is no save to wait for, so the editor is told to go on at once.
        ++publish_after_save_calls;
        editor->publish_after_save();
    }
    return page_sent || editor_sent;
}

void bw_test_content_page::save_button_slot()
{
    ++save_button_presses;
    check_for_save(false);
}

void bw_test_content_page::data_available_slot(QString type, QString data)
{
    if (type == QLatin1String("content_download"))
        editor->downloaded_version_ready(data);
}

void bw_test_content_page::update_data(QStringList type_list, QStringList data_list)
{
    // The two lists are paired by index, and entries without a partner in the other list are
    // ignored.
    for (int i = 0; i < type_list.size() && i < data_list.size(); ++i)
    {
        if (type_list.at(i) == QLatin1String("content_edit"))
            editor->update_content_edit(data_list.at(i));
        else if (type_list.at(i) == QLatin1String("content_records"))
            apply_pushed_content(data_list.at(i));
    }
}

void bw_test_content_page::apply_pushed_content(const QString& item_text)
{
    const bw_tag_record item(item_text);
    const QString bwid = item.get_tag(QStringLiteral("bwid"));
    // Only the item open in the editor is refreshed here; a push for another item is left alone.
    if (bwid.isEmpty() || bwid != editor->content_id)
        return;
    const QString tags = item.get_tag(QStringLiteral("tags_changed"));
    const bw_tag_record values(item.get_tag(QStringLiteral("data_changed")));
    // This tag calls for a full reload, and the pushed values are not used: the record is read
    // from content_records, which must therefore hold the change before this call.
    if (tags.contains(QLatin1String("<tag>version_instigator</tag>")))
    {
        const bool was_updating = editor->updating;
        editor->clear_editor(false);
        const QString record = content_records ? content_records->get_record(bwid) : QString();
        editor->display_versions_and_screens(record);
        editor->updating = was_updating;
        return;
    }
    const bool was_updating = editor->updating;
    // Raised while the pushed values are put in place, then set back to its earlier value rather
    // than to false, so a caller that had already raised it keeps it.
    editor->updating = true;
    const bw_tag_record list(tags);
    int position = 0;
    for (QString tag = list.read_tag_at(QStringLiteral("tag"), position); !tag.isEmpty();
         tag = list.read_tag_at(QStringLiteral("tag"), position))
    {
        const QString value = values.get_tag(tag);
        // The record is updated before the widgets, since show_confirmed_change is given only the
        // tag and not the value.
        editor->content_record.set_tag(tag, value);
        if (tag == QLatin1String("current_version"))
            editor->current_version = value.toInt();
        else if (tag == QLatin1String("options_and_buttons.visual_style"))
            editor->load_visual_style(value);
        else if (tag == QLatin1String("cuid") && editor->cuid.line_edit)
            editor->cuid.line_edit->setText(value);
        else
            editor->show_confirmed_change(tag);
    }
    editor->updating = was_updating;
    // The new screen order reaches the editor as a content-edit item of the
    // open item once its record holds it.
    if (tags.contains(QLatin1String("<tag>screen_list</tag>")))
        editor->update_content_edit(QStringLiteral("<bwid>") + bwid
                                    + QStringLiteral("</bwid><tags_changed><tag>screen_list</tag></tags_changed>"
                                                     "<data_changed><screen_list>")
                                    + values.get_tag(QStringLiteral("screen_list"))
                                    + QStringLiteral("</screen_list></data_changed>"));
}

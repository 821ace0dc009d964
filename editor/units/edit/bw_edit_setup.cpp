// Set-up for the logged-on user, editability, the read-only rule, the edit
// menu's commands, clearing, and the content-id hash with its file.
#include "bw_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

#include "bw_cidhash.h"
#include "bw_sparkle.h"
#include "bw_table.h"
#include "bw_table_widget.h"
#include "bw_version_file.h"

namespace
{

// The one id that does not count as a list of content: if content_ids holds just this,
// read_cidhash_or_rebuild removes no record.
const QString special_template = QStringLiteral("bw_special_template");

// Reading, writing and deleting the hash file all take the path from here. The name is appended as
// it stands, so any separator has to come with the folder text.
QString cidhash_path(bw_table* table)
{
    return table->table_folder() + QStringLiteral("cidhash");
}

} // namespace

// Without full, the content, its version state and any running preview or build are reset, while
// the user, the database settings, the title and the content id stay. With full, those go too, and
// the editor is left locked until set_up_for_user fills it again.
void bw_edit::clear_editor(bool full)
{
    if (sparkle)
        sparkle->stop();
    tab_index = 0;
    if (full)
    {
        user_record = bw_tag_record();
        database_settings = bw_tag_record();
        user_type = 0;
        create_publish_menu();
        title_text.clear();
        content_id.clear();
        screen_templates.clear();
        if (align_button && align_button->menu())
        {
            for (QObject* child : align_button->children())
            {
                auto* action = qobject_cast<QAction*>(child);
                if (action && action->objectName() == QLatin1String("align_no_grid"))
                {
                    action->setChecked(true);
                    break;
                }
            }
        }
        // Read-only holds from here until the next user's record has been read.
        user_read_only = true;
        // Slots that test updating stay quiet while the fields are emptied and refilled;
        // set_up_for_user puts the earlier value back after its lists are filled.
        updating = true;
        // The path is still that of the outgoing table, because set_up_for_user assigns the new
        // one after this call. With the file gone, the next set-up on that table builds the hash
        // from its records.
        if (cidhash_stale && content_edit_table)
            QFile::remove(cidhash_path(content_edit_table));
    }
    if (report_window)
    {
        report_window->clear();
        report_window->hide();
    }
    remove_all_cell_widgets();
    content_record = bw_tag_record();
    current_version = 0;
    // The next version is -1, so -2 matches no entry and the next activation in the tree displays
    // the settings afresh.
    version_shown = -2;
    show_overall_score = true;
    show_feedback_rules = true;
    percent_or_score = 2;
    show_ticks = true;
    stop_publishing();
    if (build_link.preview_server)
    {
        build_link.preview_server->close();
        // The object lives until control returns to the event loop. Clearing the pointer at once
        // makes the rest of the code see no server in the meantime; the dialog and the process
        // below are let go in the same way.
        build_link.preview_server->deleteLater();
        build_link.preview_server.clear();
    }
    if (build_link.build_progress_dialog)
    {
        build_link.build_progress_dialog->close();
        build_link.build_progress_dialog->deleteLater();
        build_link.build_progress_dialog.clear();
    }
    if (build_link.build_process)
    {
        build_link.build_process->deleteLater();
        build_link.build_process.clear();
    }
}

// The order matters: clear_editor wipes the settings and the user, so the new values are stored
// after it, and the lists are filled last because they read database_settings and the table.
void bw_edit::set_up_for_user(int user_type_in, QString user_record_in, QString database_settings_in,
                              bw_table* content_edit_table_in, QStringList content_ids)
{
    // Saved before clear_editor(true), which sets the flag itself.
    const bool was_updating = updating;
    updating = true;
    ++set_up_count;
    clear_editor(true);
    tab_index = 0;
    // Passes the value it already has, to bring the widgets in line with tab_index 0: the
    // categories box, for one, is hidden there.
    set_editable(editable);

    database_settings = bw_tag_record(database_settings_in);
    user_type = user_type_in;
    // clear_editor has already called this with user type 0 and empty settings; the second call
    // comes once both have their new values.
    create_publish_menu();
    user_record = bw_tag_record(user_record_in);
    user_read_only = user_record.get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;
    content_record = bw_tag_record();
    content_edit_table = content_edit_table_in;
    if (!content_edit_table)
        return;

    read_cidhash_or_rebuild(content_ids);
    fill_results_templates();
    fill_visual_styles();
    for (bw_table_widget* table : {results_rules_table.data(), categories_table.data()})
        if (table)
            table->clearContents();
    updating = was_updating;
}

// A readable file is taken as it is. Otherwise the hash is built from every record in the table,
// and records whose content is not in content_ids may be removed on the way.
void bw_edit::read_cidhash_or_rebuild(const QStringList& content_ids)
{
    cidhash.clear();
    const QString path = cidhash_path(content_edit_table);
    if (QFile::exists(path) && bw_cidhash::read_file(path, cidhash))
        return;
    // Whatever a failed read left behind must not mix with the rebuilt entries.
    cidhash.clear();

    // Removing needs a list that can be trusted to name every item: on the
    // personal database the content-edit table is the data itself, and a list
    // naming only the templates means the content table was empty or unread.
    bool may_remove = editable;
    if (content_ids.isEmpty() || (content_ids.size() == 1 && content_ids.first() == special_template))
        may_remove = false;
    const QSet<QString> known(content_ids.begin(), content_ids.end());
    for (qint64 row = 0; row < content_edit_table->row_count; ++row)
    {
        const QString text = content_edit_table->get_record_at(row);
        if (text.isEmpty())
            continue;
        const bw_tag_record record(text);
        const QString owner = record.get_tag(QStringLiteral("content_id"));
        // With "a1" as the only known id, a record of "b2" is removed when may_remove is true and
        // entered in the hash when it is false. A record of "a1" is entered either way.
        if (known.contains(owner) || !may_remove)
        {
            cidhash.insert(owner, record.get_tag(QStringLiteral("bwid")));
            continue;
        }
        // The record stays out of the hash whether or not the removal works; the log line ends in
        // 1 or 0 to tell which.
        const bool removed = content_edit_table->remove_record_at(row);
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("A record in content edit did not belong to any item of content. "
                                                 "It has been removed: ")
                                      + (removed ? QStringLiteral("1") : QStringLiteral("0")),
                                  log_editor);
    }
    // Lets the next set-up read the file instead of walking the table.
    write_cidhash();
}

void bw_edit::fill_results_templates()
{
    QComboBox* box = results_template.combo_box;
    if (!box)
        return;
    box->clear();
    box->addItem(text(QStringLiteral("results_template_custom_label")), QStringLiteral("0"));
    const bw_tag_record templates(database_settings.get_tag(QStringLiteral("results_tempate")));
    // The first empty tag ends the list: with t1, t2 and t4 set, only t1 and t2 are offered. The
    // custom entry holds index 0, so template n sits at index n.
    for (int n = 1; n <= 49; ++n)
    {
        const QString value = templates.get_tag(QStringLiteral("t") + QString::number(n));
        if (value.isEmpty())
            break;
        box->addItem(value, QString::number(n));
    }
}

void bw_edit::fill_visual_styles()
{
    // Filled before the combo box is tested, since load_visual_style and version_file_path need
    // the folder even when there is no box. A folder already set is kept.
    if (data_folder.isEmpty())
        data_folder = database_settings.get_tag(QStringLiteral("db_path"));
    QComboBox* box = visual_style.combo_box;
    if (!box)
        return;
    box->clear();
    box->addItem(text(QStringLiteral("visual_style_default_label")), QStringLiteral("0"));
    const QDir styles(data_folder + QStringLiteral("styles/"));
    // With an empty data_folder the path would be relative and point into the working directory.
    if (data_folder.isEmpty() || !styles.exists())
        return;
    const QStringList folders =
        styles.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : folders)
    {
        // load_visual_style refuses names that fail this test, so they are not offered.
        if (!bw_version_file::plain_segment(name))
            continue;
        const QDir folder(styles.filePath(name));
        if (folder.exists(QStringLiteral("style.q")) || folder.exists(QStringLiteral("style.txt")))
            box->addItem(name, name);
    }
}

void bw_edit::set_editable(bool editable_in)
{
    editable = editable_in;
    // Without the table the flag is still stored, but no widget is touched.
    if (!categories_table)
        return;
    categories_table->setEnabled(editable);
    if (categories_box)
        categories_box->setVisible(editable && tab_index > 1);
    // These are only switched on here. apply_read_only decides their final state, as it also
    // weighs read_only and the score type.
    for (QWidget* w : std::initializer_list<QWidget*>{score_max_type_label, score_max_type_box, max_score_label,
                                                      max_score_box, min_score_label, min_score_box})
        if (w && editable)
            w->setEnabled(true);
    for (bw_form_control* c : {&screen_selection_group_box, &screen_options_group_box, &results_template,
                               &try_again_group_box, &time_limit_group_box, &control_confidence_menu,
                               &control_pause_button})
        c->set_disabled(!editable);
    explain_server_only_settings();
}

void bw_edit::explain_server_only_settings()
{
    // An empty reason goes to the widgets when the settings can be edited, so no explanation stays
    // on an enabled control.
    const QString why = editable ? QString() : text(QStringLiteral("server_only_setting_tooltip"));
    for (QWidget* widget : std::initializer_list<QWidget*>{score_max_type_label, score_max_type_box, max_score_label,
                                                           max_score_box, min_score_label, min_score_box,
                                                           categories_table})
        bw_form_control::explain_disabled(widget, why);
    for (bw_form_control* c : {&screen_selection_group_box, &screen_options_group_box, &results_template,
                               &try_again_group_box, &time_limit_group_box, &control_confidence_menu,
                               &control_pause_button})
        c->explain_disabled(why);
}

// Content widgets depend on read_only alone, the score limits on editable as well. It has to run
// after read_only or the shown screen changes.
void bw_edit::apply_read_only()
{
    for (QWidget* w : std::initializer_list<QWidget*>{screen_button, create_button, align_button, flagged_box,
                                                      screen_type_box, max_selections_box, save_button,
                                                      publish_button})
        if (w)
            w->setEnabled(!read_only);
    for (const QPointer<QAction>& action : qAsConst(editing_actions))
        if (action)
            action->setEnabled(!read_only);
    if (score_max_type_box)
        score_max_type_box->setEnabled(!read_only && editable);
    if (min_score_box)
        min_score_box->setEnabled(!read_only && editable);
    // Index 0 of the score type keeps the maximum box off even when everything else may be edited.
    if (max_score_box)
        max_score_box->setEnabled(score_max_type_box && score_max_type_box->currentIndex() != 0 && !read_only
                                  && editable);
}

void bw_edit::edit_command(QString command)
{
    // Object commands apply to the layout tab only; elsewhere, and for an unknown letter, nothing
    // happens.
    if (tab_index != 2)
        return;
    if (command == QLatin1String("c"))
        copy_object();
    else if (command == QLatin1String("x"))
        cut_object();
    else if (command == QLatin1String("v"))
        paste_object();
    else if (command == QLatin1String("d"))
        duplicate_object();
    else if (command == QLatin1String("a"))
        select_all();
    else if (command == QLatin1String("r"))
        delete_object();
}

void bw_edit::write_cidhash()
{
    if (!content_edit_table)
        return;
    bw_cidhash::write_file(cidhash_path(content_edit_table), cidhash);
}

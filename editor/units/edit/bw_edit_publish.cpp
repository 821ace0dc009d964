// Publishing: the publish menu, requests and their checks, the save
// handshake, the build process and its end, and the browser.
#include "bw_edit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "bw_action.h"
#include "bw_ask_user.h"
#include "bw_build_token.h"
#include "bw_edit_preview_owner.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_sparkle.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"
#include "connection_handler.h"

namespace
{

// The browser_list tag holds all chosen browsers as one string: this separator stands between
// entries, and browser_path_separator stands between the name and the path inside an entry.
// create_publish_menu() and choose_browser() both parse that form, so a change to either text
// makes lists already stored unreadable.
const QString browser_separator = QStringLiteral("<bwbrowser_5522>");
const QString browser_path_separator = QStringLiteral("<bwspec_split_3562>");
// Counts characters of the joined warning text, not the number of warnings.
const int warnings_limit = 500;
// A build utility that outlives its close_down this long is ended.
const int close_down_grace_ms = 5000;

void log_line(e_log_level level, const QString& message)
{
    bw_tag_record().write_log(level, message, log_editor);
}

// Works by exclusion: a type added to e_tree_item_type later counts as a screen until it is named
// here.
bool screen_item_type(int type)
{
    return type != e_tree_item_type::next_version && type != e_tree_item_type::old_version
           && type != e_tree_item_type::old_version_local;
}

} // namespace

// Keeps everything from the first underscore on, so an editor named edit_test_2 looks for
// bw4build_test_2, and one without an underscore looks for plain bw4build. The two programs must
// therefore be renamed together.
QString bw_edit::build_program_name(const QString& editor_base_name)
{
    const int underscore = editor_base_name.indexOf(QLatin1Char('_'));
    return QStringLiteral("bw4build") + (underscore < 0 ? QString() : editor_base_name.mid(underscore));
}

QString bw_edit::build_program() const
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return bw_tag_record::program_folder() + QLatin1Char('/') + build_program_name(base);
}

version_entry* bw_edit::shown_version()
{
    return find_version(version_shown);
}

// The screens of the version shown in the order the tree shows them, which
// is the order of its screen list.
QList<QPointer<bw_screen>> bw_edit::build_screens()
{
    // The position of a screen in the returned list is what publish() stores as
    // publish_screen_index, so the order matters and not just the contents. With no version shown
    // the list is empty.
    version_entry* version = shown_version();
    if (!version)
        return {};
    bw_tree_item* top = nullptr;
    for (int i = 0; tree && i < tree->topLevelItemCount() && !top; ++i)
    {
        auto* item = dynamic_cast<bw_tree_item*>(tree->topLevelItem(i));
        if (item && item->value == version_shown)
            top = item;
    }
    // Without tree items to order by, the version's own list is returned. That list can hold null
    // pointers, since QPointer clears itself when a screen is deleted, so callers test each entry.
    if (!top || top->childCount() == 0)
        return version->screens;
    QHash<QString, bw_screen*> by_id;
    for (const QPointer<bw_screen>& screen : qAsConst(version->screens))
        if (screen)
            by_id.insert(screen->screen_id, screen);
    QList<QPointer<bw_screen>> ordered;
    for (int i = 0; i < top->childCount(); ++i)
    {
        // Only screens found in both places are returned: a tree child without a live screen is
        // passed over, and so is a screen without a tree child.
        auto* child = dynamic_cast<bw_tree_item*>(top->child(i));
        if (child && by_id.contains(child->id))
            ordered << by_id.value(child->id);
    }
    return ordered;
}

bool bw_edit::question_no_default(const QString& message)
{
    return bw_ask_user::current().warning_question(
        this, text(QStringLiteral("application_title")) + QStringLiteral(": ") + content_record.get_tag(QStringLiteral("name")),
        message);
}

// Can be called again at any time, as choose_browser() does after changing the list. The menu
// object is kept and only its contents are rebuilt, so the button keeps the same menu.
void bw_edit::create_publish_menu()
{
    if (!publish_button)
        return;
    if (!publish_menu)
    {
        publish_menu = new QMenu(publish_button);
        publish_button->setMenu(publish_menu);
    }
    else
    {
        publish_menu->clear();
        // clear() removes the actions but not the submenu objects, which are children of
        // publish_menu and would pile up with each rebuild.
        for (QMenu* old : publish_menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            old->deleteLater();
    }

    const qint64 c_type = content_record.get_tag_int(QStringLiteral("c_type"));
    const QString content_key = c_type == 3   ? QStringLiteral("publish.preview_lesson")
                                : c_type == 2 ? QStringLiteral("publish.preview_survey")
                                              : QStringLiteral("publish.preview_exam");

    QList<QPair<QString, QString>> browsers;
    // Entries without a path part are dropped here. An empty tag gives no browsers at all, and
    // then add_browsers makes no submenus.
    for (const QString& entry : spec.get_tag(QStringLiteral("browser_list")).split(browser_separator, Qt::SkipEmptyParts))
    {
        const QStringList parts = entry.split(browser_path_separator);
        if (parts.size() > 1)
            browsers.append({parts.at(0), parts.at(1)});
    }

    const QString web = QStringLiteral(" ") + text(QStringLiteral("publish.web_browser"));
    // Each action carries a browser path and a code, which view_signal hands to publish_slot(). An
    // empty path means that no particular browser was picked, and call_browser() then falls back
    // to the desktop's default.
    auto add_action = [this](QMenu* menu, const QString& label, const QString& id, int code) {
        auto* action = new bw_action(label, menu, id, code);
        menu->addAction(action);
        connect(action, &bw_action::view_signal, this, &bw_edit::publish_slot);
        return action;
    };
    // Returns null when no browsers are listed, so preview_screen_menu can be null and is tested
    // before use.
    auto add_browsers = [&](const QString& key, int code) -> QMenu* {
        if (browsers.isEmpty())
            return nullptr;
        auto* sub = new QMenu(text(key) + QStringLiteral(" ") + text(QStringLiteral("publish.in")), publish_menu);
        for (const auto& browser : qAsConst(browsers))
            add_action(sub, browser.first, browser.second, code);
        publish_menu->addMenu(sub);
        return sub;
    };

    preview_screen_action = add_action(publish_menu, text(QStringLiteral("publish.preview_screen")) + web, QString(), 1);
    preview_screen_menu = add_browsers(QStringLiteral("publish.preview_screen"), 1);
    add_action(publish_menu, text(QStringLiteral("publish.preview_all_screens")) + web, QString(), 3);
    add_browsers(QStringLiteral("publish.preview_all_screens"), 3);
    add_action(publish_menu, text(content_key) + web, QString(), 5);
    add_browsers(content_key, 5);
    publish_menu->addSeparator();
    add_action(publish_menu, text(QStringLiteral("publish.publish_export")), QString(), 7);
    publish_menu->addSeparator();
    add_action(publish_menu, text(QStringLiteral("publish.publish_preview")), QString(), 8);
    add_action(publish_menu, text(QStringLiteral("publish.publish_new_version")), QString(), 9);
    publish_menu->addSeparator();
    add_action(publish_menu, text(QStringLiteral("publish.select_browser")), QString(), 10);

    // The tree enables the preview-screen entries for screen items only.
    auto* current = tree ? dynamic_cast<bw_tree_item*>(tree->currentItem()) : nullptr;
    // New actions start out enabled, so the state for the selected tree item has to be set again
    // after a rebuild.
    if (current)
    {
        const bool enabled = screen_item_type(current->item_type);
        if (preview_screen_action)
            preview_screen_action->setEnabled(enabled);
        if (preview_screen_menu)
            preview_screen_menu->setEnabled(enabled);
    }
}

void bw_edit::preview_screen_slot()
{
    publish_slot(QString(), 1);
}

// Turns a menu code and the selected tree item into a publish type. For codes 1, 3 and 5 the type
// is the code itself when the item belongs to the next version and the code plus one when it
// belongs to an older version: code 3 on an old version's screen becomes type 4. Codes 7 to 9 pass
// through unchanged, and 10 only edits the browser list.
void bw_edit::publish_slot(QString browser_path, int type)
{
    if (!tree)
        return;
    if (sparkle)
        sparkle->stop();
    QTreeWidgetItem* current = tree->currentItem();
    if (!current)
    {
        emit msg_display(
            QStringLiteral("Oops, it is not clear what to build from the selection in the versions and screens tree!"));
        return;
    }
    auto* item = dynamic_cast<bw_tree_item*>(current);
    if (!item)
        return;
    const bool next = item->item_type == e_tree_item_type::next_version || item->item_type == e_tree_item_type::screen;
    switch (type)
    {
    // A single screen can be previewed only from a screen item, so with a version item selected
    // nothing happens.
    case 1:
        if (item->item_type == e_tree_item_type::screen)
            publish(1, item->id, browser_path);
        else if (item->item_type == e_tree_item_type::old_version_screen)
            publish(2, item->id, browser_path);
        break;
    case 3:
        publish(next ? 3 : 4, item->id, browser_path);
        break;
    case 5:
        publish(next ? 5 : 6, item->id, browser_path);
        break;
    case 7:
    case 8:
        publish(type, item->id, QString());
        break;
    // The confirmation is asked here and not in publish(), because publish() runs a second time
    // after the save and would ask twice.
    case 9:
        emit msg_display(QString());
        // Titled with the connection, as every other question of the editor.
        if (bw_ask_user::current().question(this, text(QStringLiteral("application_title")) + QStringLiteral(": ")
                                                      + title_text,
                                            text(QStringLiteral("publish_check"))))
            publish(9, item->id, QString());
        break;
    case 10:
        choose_browser();
        break;
    default:
        break;
    }
}

// Works as a toggle: choosing a program that is not in the list adds it, and choosing one that is
// there removes it. The match is by path, so two programs with the same name can both be listed.
void bw_edit::choose_browser()
{
    const QString path = bw_ask_user::current().open_file_name(this, text(QStringLiteral("select_browser_title")),
                                                               bw_tag_record::folder_path(1),
                                                               text(QStringLiteral("select_browser_types"))
                                                                   + QStringLiteral(" (*)"));
    if (path.isEmpty())
        return;
    // The path is run as a program later: only a program is taken.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
    {
        emit msg_display(text(QStringLiteral("select_browser_not_program")));
        return;
    }
    // The menu label comes from the last path part without its program suffix and with a capital
    // first letter: /opt/tools/viewer.exe is listed as Viewer. The full path is stored beside it
    // unchanged.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".exe"));
    name.remove(QStringLiteral(".app"));
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();

    QStringList list = spec.get_tag(QStringLiteral("browser_list")).split(browser_separator, Qt::SkipEmptyParts);
    bool removed = false;
    for (int i = 0; i < list.size(); ++i)
    {
        const QStringList parts = list.at(i).split(browser_path_separator);
        if (parts.size() > 1 && parts.at(1) == path)
        {
            list.removeAt(i);
            removed = true;
            break;
        }
    }
    if (!removed)
        list << name + browser_path_separator + path;
    spec.set_tag(QStringLiteral("browser_list"), list.join(browser_separator));
    // The menu is built from the tag, so it must be rebuilt after the tag is set.
    create_publish_menu();
}

// The pass rules' cover of every percentage, then the categories they name.
bool bw_edit::rules_coverage_check()
{
    // The numeric part of a pass rule: comp selects the comparison used in the switch below, num
    // is the percentage compared with, and level must be at least 1 for the rule to count as
    // cover.
    struct rule
    {
        qint64 comp;
        qint64 num;
        qint64 level;
    };
    // The rules are a record nested in a tag: rule_list names the ids, separated by commas, and
    // each id is itself a tag holding one rule. An id whose record is empty is ignored, along with
    // its category.
    const bw_tag_record rules(content_record.get_tag(QStringLiteral("pass_rules")));
    QList<rule> kept;
    QStringList categories;
    for (const QString& id : rules.get_tag(QStringLiteral("rule_list")).split(QLatin1Char(','), Qt::SkipEmptyParts))
    {
        const bw_tag_record r(rules.get_tag(id));
        if (r.is_empty())
            continue;
        kept.append({r.get_tag_int(QStringLiteral("comp")), r.get_tag_int(QStringLiteral("num")),
                     r.get_tag_int(QStringLiteral("level"))});
        const QString cat = r.get_tag(QStringLiteral("cat"));
        if (!categories.contains(cat))
            categories << cat;
    }
    // Whole percentages are tried one by one against the kept rules. With the rules "below 50"
    // (comp 0) and "above 50" (comp 2), 0 to 49 and 51 to 100 are covered, and the user is asked
    // about 50. Had the second rule been "50 or more" (comp 3), nothing would be asked.
    for (int p = 0; p <= 100; ++p)
    {
        bool covered = false;
        for (const rule& r : qAsConst(kept))
        {
            bool holds = false;
            switch (r.comp)
            {
            case 0:
                holds = r.num != 100 && p < r.num;
                break;
            case 1:
                holds = p <= r.num;
                break;
            case 2:
                holds = p > r.num;
                break;
            case 3:
                holds = p >= r.num;
                break;
            case 4:
                holds = p == r.num;
                break;
            case 5:
                holds = p != r.num;
                break;
            default:
                break;
            }
            // A rule that matches the percentage but has a level below 1 leaves it uncovered, so
            // the search goes on to the next rule.
            if (holds && r.level >= 1)
            {
                covered = true;
                break;
            }
        }
        if (!covered)
        {
            // Only the lowest uncovered percentage is named. Declining ends publishing; accepting
            // leaves the loop, so further gaps are not asked about, and goes on to the categories.
            QString message = text(QStringLiteral("publish.rule_warning"));
            message.replace(QStringLiteral("__mark__"), QString::number(p));
            if (!question_no_default(message))
                return false;
            break;
        }
    }

    for (const QString& cat : qAsConst(categories))
    {
        // Category 0 and categories without a record are not checked. The first remaining one with
        // an empty s_list is asked about, and that answer decides the result for the whole check.
        if (cat == QLatin1String("0"))
            continue;
        const bw_tag_record category(content_record.get_tag(QStringLiteral("bwcats.") + cat));
        if (category.is_empty() || !category.get_tag(QStringLiteral("s_list")).isEmpty())
            continue;
        QString message = text(QStringLiteral("publish.category_rule_warning"));
        message.replace(QStringLiteral("__cat_name__"), category.get_tag(QStringLiteral("cat_name")));
        return question_no_default(message);
    }
    return true;
}

QString bw_edit::screen_warnings(bw_screen* screen)
{
    return screen ? screen->build_results_text(false, 0, false, false, true) : QString();
}

// The page a candidate meets on finishing: the database's results page that
// the item chose, or the item's own. Built without one, the end is an empty
// page, which a preview's finish takes for a failed send.
bool bw_edit::results_page_missing() const
{
    // Starts from the current content and switches to the stored data of the version shown when
    // version_shown is not negative and is found in the list.
    bw_tag_record record = content_record;
    if (version_shown >= 0)
        for (const version_entry& entry : qAsConst(version_list))
            if (entry.version == version_shown)
                record = entry.data;
    // A nonzero choice selects a page from the database settings, so 7 reads
    // results_tempate.t7_data; zero selects the item's own page. A page of only white space counts
    // as missing.
    const qint64 chosen = record.get_tag_int(QStringLiteral("options_and_buttons.results_template"), 0);
    const QString page =
        chosen != 0 ? database_settings.get_tag(QStringLiteral("results_tempate.t") + QString::number(chosen)
                                                + QStringLiteral("_data"))
                    : record.get_tag(QStringLiteral("options_and_buttons.custom_results_template"));
    return page.trimmed().isEmpty();
}

// Runs twice for each request. The first pass makes the early checks, stores the request and asks
// for a save; publish_after_save() then calls again, and the second pass goes on to the warnings,
// the questions and start_build(). Everything above step 5 is thus checked again after the save.
void bw_edit::publish(int publish_type, QString item_id, QString browser_path_in)
{
    // 1, 2.
    build_link.browser_path = browser_path_in;
    // The dialog is tested as well as the process because end_build() leaves it open while an
    // upload is under way, when the build itself is already over.
    if (build_link.build_process || build_link.build_progress_dialog || build_link.build_active)
    {
        emit msg_display(text(QStringLiteral("publish.already_in_progress_1")));
        return;
    }
    const QString refusal = upload_refusal(publish_type);
    if (!refusal.isEmpty())
    {
        emit msg_display(refusal);
        return;
    }
    // 3.
    // The check looks at the editable next version: type 6 builds a published
    // version's own content, which the draft's ids say nothing about.
    if ((publish_type == 3 || publish_type == 5 || publish_type >= 7) && check_duplicate_ids())
        return;
    // 4.
    if (!build_link.publish_save_done)
    {
        // The request must be stored in full before the signal is sent: a directly connected
        // receiver may call publish_after_save() before emit returns.
        build_link.current_publish_type = publish_type;
        build_link.publish_item_id = item_id;
        build_link.publish_pending = true;
        build_link.publish_save_done = true;
        emit check_for_content_save(true);
        return;
    }
    // 5.
    build_link.publish_save_done = false;
    QString warnings;
    // Stays -1 when item_id matches no screen, for instance when a version item was selected.
    build_link.publish_screen_index = -1;
    const QList<QPointer<bw_screen>> screens = build_screens();

    if (publish_type == 1 || publish_type == 2)
    {
        // 6.
        for (int i = 0; i < screens.size(); ++i)
        {
            bw_screen* screen = screens.at(i);
            if (!screen || screen->screen_id != item_id)
                continue;
            // A preparation screen cannot be previewed by itself, so the request ends here with a
            // message.
            if (screen->screen_type == 1)
            {
                emit msg_display(text(QStringLiteral("publish.single_prep_screen_warning")));
                return;
            }
            warnings += screen_warnings(screen);
            build_link.publish_screen_index = i;
            break;
        }
    }
    else
    {
        // 7.1 A preparation screen needs a start button when there are any.
        bool prep_seen = false;
        bool start_found = false;
        for (const QPointer<bw_screen>& screen : screens)
        {
            if (!screen || screen->screen_type != 1)
                continue;
            prep_seen = true;
            // The screen's raw data is searched for the tag of the start button. One such button
            // on any preparation screen is enough, and an item without preparation screens needs
            // none.
            if (screen->current_data.data.contains(QLatin1String("<otype>11</otype>")))
            {
                start_found = true;
                break;
            }
        }
        if (prep_seen && !start_found)
        {
            emit msg_display(text(QStringLiteral("publish.no_start_button")));
            return;
        }
        // 7.2
        for (int i = 0; i < screens.size(); ++i)
        {
            bw_screen* screen = screens.at(i);
            if (!screen)
                continue;
            // Unlike the single-screen types, these collect the warnings of all screens; item_id
            // only marks the screen to remember.
            warnings += screen_warnings(screen);
            if (screen->screen_id == item_id)
                build_link.publish_screen_index = i;
        }
        // 7.3, 7.4
        if (!rules_coverage_check())
            return;
    }

    // 8.
    if (!warnings.isEmpty())
    {
        emit msg_display(QString());
        // The text is cut so that the question still fits a dialog: 620 characters of warnings
        // become the first 500 and a closing note.
        if (warnings.size() > warnings_limit)
            warnings = warnings.left(warnings_limit) + text(QStringLiteral("publish.too_many_warnings"));
        if (!question_no_default(text(QStringLiteral("publish.warning")) + QStringLiteral("\n\n") + warnings))
            return;
    }

    // 9.
    if (publish_type == 7)
    {
        // Asked last, after every check has passed. Cancelling the folder choice ends the request
        // before any build state has been set up.
        const QString folder = bw_ask_user::current().folder_name(
            this, text(QStringLiteral("publish.publish_export_save_as")), bw_tag_record::folder_path(1));
        if (folder.isEmpty())
            return;
        build_link.export_folder = folder;
    }

    // 10.
    start_build(publish_type);
}

void bw_edit::publish_after_save()
{
    // Saves that publish() did not ask for end here. The flag is cleared before publish() is
    // called, so one save continues a request only once.
    if (!build_link.publish_pending)
        return;
    build_link.publish_save_done = true;
    build_link.publish_pending = false;
    publish(build_link.current_publish_type, build_link.publish_item_id, build_link.browser_path);
}

// Sets up the server, the token, the process and the dialog in that order, because each must be
// ready before the utility runs. Returns false only when no port could be opened; a utility that
// fails to start is reported later through build_process_error().
bool bw_edit::start_build(int publish_type)
{
    // 10.1 to 10.4
    build_link.preview_port = static_cast<quint16>(spec.get_tag_int(QStringLiteral("local_preview_port"), 5858));
    // Two path parts are cut from data_folder, so /a/b/c gives /a/logs/. A trailing slash counts
    // as one of the two cuts.
    QString logs = data_folder;
    logs = logs.left(logs.lastIndexOf(QLatin1Char('/')));
    logs = logs.left(logs.lastIndexOf(QLatin1Char('/')));
    QStringList arguments{QString::number(build_link.preview_port), logs + QStringLiteral("/logs/")};
    build_link.local_buffer.clear();
    build_link.build_feedback_key = QStringLiteral("publish.build_msg_0");
    build_link.build_cancelled = false;
    ++build_link.build_number;
    build_link.current_publish_type = publish_type;
    // Left set from the build before, this flag would make build_process_error() and
    // build_process_finished() end a failed build without any message.
    build_link.build_result_seen = false;
    build_link.build_socket.clear();

    // 10.5
    if (!build_link.preview_owner)
        build_link.preview_owner = std::make_shared<bw_edit_preview_owner>(*this);
    const quint16 asked_port = build_link.preview_port;
    // The server outlives the build and is used again by the next one, with the port it already
    // has. Only stop_publishing() removes it.
    if (!build_link.preview_server)
    {
        // Another view of this editor on the port is no reason to refuse: this
        // view takes a free port of its own.
        const bool other_view = bw_preview_http::held_in_this_program(asked_port);
        auto* server = new bw_preview_http(this, *build_link.preview_owner);
        if (!server->listen(other_view ? 0 : asked_port))
        {
            // The failed server is not stored, so the next attempt tries the port afresh.
            delete server;
            emit msg_display(text(other_view ? QStringLiteral("publish.no_free_port")
                                             : QStringLiteral("publish.already_in_progress_2"))
                                 .replace(QLatin1String("__port__"), QString::number(asked_port)));
            return false;
        }
        build_link.preview_server = server;
    }
    // The build utility connects to the port this view's server has.
    build_link.preview_port = build_link.preview_server->port();
    // The list was filled with the port asked for, which may not be the one obtained: with 5858
    // held by another view, the utility has to be told the free port instead.
    arguments[0] = QString::number(build_link.preview_port);
    if (build_link.preview_port != asked_port)
        emit msg_display(text(QStringLiteral("publish.own_preview_port"))
                             .replace(QLatin1String("__other_port__"), QString::number(asked_port))
                             .replace(QLatin1String("__port__"), QString::number(build_link.preview_port)));
    // Each build gets a new token. The server and the utility must hold the same one, so it is
    // given to both before the process starts, and end_build() clears it.
    build_link.build_token = bw_build_token::make();
    build_link.preview_server->set_build_token(build_link.build_token);
    // Set only once the server is listening: an earlier return with this set would make publish()
    // refuse every later request as already in progress.
    build_link.build_active = true;

    // 10.6
    auto* process = new QProcess(this);
    build_link.build_process = process;
    // Error output is merged into standard output, so the one readyReadStandardOutput connection
    // receives both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    bw_build_token::put_in_environment(environment, build_link.build_token);
    process->setProcessEnvironment(environment);
    connect(process, &QProcess::errorOccurred, this, &bw_edit::build_process_error);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &bw_edit::build_process_finished);
    connect(process, &QProcess::readyReadStandardOutput, this, &bw_edit::build_process_output);

    // 10.7 The dialog before the start: a program that cannot start reports at once.
    auto* dialog = new QProgressDialog(text(build_link.build_feedback_key), text(QStringLiteral("publish.cancel")), 0,
                                       100, this, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    build_link.build_progress_dialog = dialog;
    dialog->setWindowTitle(text(QStringLiteral("application_title")));
    dialog->setMinimumWidth(400);
    // By default the dialog resets and hides itself on reaching its maximum, which would take it
    // away while work is still going on. Here end_build() closes it.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    connect(dialog, &QProgressDialog::canceled, this, &bw_edit::build_cancel);
    dialog->setValue(0);
    dialog->show();

    process->start(build_program(), arguments, QIODevice::ReadWrite);
    return true;
}

void bw_edit::build_cancel()
{
    // Recorded even when no build is active, since the dialog can still be open during an upload.
    // During a build it also makes the end of the process count as expected, so no error is shown.
    build_link.build_cancelled = true;
    if (!build_link.build_active)
        return;
    // A hung or silent utility would otherwise keep the build for ever.
    send_close_down(build_link.build_socket);
    arm_build_end_timer();
}

void bw_edit::arm_build_end_timer()
{
    if (!build_link.build_end_timer)
    {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &bw_edit::build_end_timer_fired);
        build_link.build_end_timer = timer;
    }
    // A timer already running is left alone, so pressing cancel repeatedly cannot push the forced
    // end further away.
    if (!build_link.build_end_timer->isActive())
        build_link.build_end_timer->start(bw_time_scale::ms(close_down_grace_ms));
}

void bw_edit::build_end_timer_fired()
{
    // The build may have ended by itself before this call, and then there is nothing left to end.
    if (!build_link.build_active)
        return;
    // Ended quietly: a cancel, or a result already told.
    end_build(QString());
}

void bw_edit::stop_build_process()
{
    QPointer<QProcess> process = build_link.build_process;
    // Cleared before the process is killed, so nothing that runs in the meantime takes the dying
    // process for the current build.
    build_link.build_process.clear();
    if (!process)
        return;
    // Ours to end: nothing of it is reported again.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning)
    {
        process->kill();
        process->waitForFinished(5000);
    }
    // Deletion is deferred because this can be reached from a slot of the process's own signals,
    // where deleting the sender at once would crash.
    process->deleteLater();
}

// The common end of every build, whether by error, exit, timer or stop_publishing(). Each part is
// tested before it is taken down, so a second call does no harm. An empty message ends the build
// quietly.
void bw_edit::end_build(const QString& message)
{
    if (build_link.build_end_timer)
        build_link.build_end_timer->stop();
    stop_build_process();
    if (build_link.build_socket)
    {
        connection_handler* socket = build_link.build_socket;
        // The member is cleared before abort(), which can emit signals at once, so their handlers
        // no longer find a current build socket. The connection's own closing is queued and runs
        // after this call has returned.
        build_link.build_socket.clear();
        if (socket->socket)
            socket->socket->abort();
        QMetaObject::invokeMethod(socket, "close_connection", Qt::QueuedConnection);
    }
    build_link.build_token.clear();
    if (build_link.preview_server)
        build_link.preview_server->set_build_token(QString());
    build_link.build_active = false;
    // During an upload the dialog stays for the upload's progress. stop_publishing() clears
    // uploading first for this reason, so that its call closes the dialog too.
    if (build_link.build_progress_dialog && !build_link.uploading)
    {
        QProgressDialog* dialog = build_link.build_progress_dialog;
        build_link.build_progress_dialog.clear();
        // Closing a progress dialog emits canceled, which would run build_cancel() and mark the
        // build as cancelled by the user.
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
    // Told last, so that whatever reacts to the message finds the build already inactive.
    if (!message.isEmpty())
        emit msg_display(message);
}

void bw_edit::stop_publishing()
{
    // An upload cut off here is never confirmed: its command is not sent.
    build_link.uploading = false;
    build_link.new_version_command.clear();
    end_build(QString());
    // Later: this may run inside one of the server's own calls.
    if (build_link.preview_server)
    {
        // Closing first gives up the port now and not when the deferred deletion runs. With the
        // pointer cleared, the next start_build() creates a new server and reads the port setting
        // anew.
        build_link.preview_server->close();
        build_link.preview_server->deleteLater();
        build_link.preview_server.clear();
    }
}

void bw_edit::build_process_error(QProcess::ProcessError process_error)
{
    // A late signal from an earlier process must not end the build now running. A direct call has
    // no sender and is let through.
    if (sender() && sender() != build_link.build_process.data())
        return;
    log_line(log_critical, QStringLiteral("Build Process Error - ") + QString::number(int(process_error)));
    if (build_link.build_result_seen || build_link.build_cancelled)
    {
        end_build(QString());
        return;
    }
    QString reason;
    QProcess* process = build_link.build_process;
    // The reason has to be read before end_build(), which lets go of the process. A crash emits
    // errorOccurred before finished, and end_build() disconnects the process, so the user gets one
    // message and not two.
    if (process)
        reason = process->errorString();
    end_build(text(QStringLiteral("publish.build_error")) + QStringLiteral(" - ") + reason);
}

void bw_edit::build_process_finished(int exit_code, QProcess::ExitStatus exit_status)
{
    if (sender() && sender() != build_link.build_process.data())
        return;
    // After a result or a cancel the exit is expected, whatever its code. Without either, even
    // exit status 0 is reported as an error.
    if (build_link.build_result_seen || build_link.build_cancelled)
    {
        end_build(QString());
        return;
    }
    // Ended without a result: a crash or an early exit.
    const QString reason = exit_status == QProcess::CrashExit ? QStringLiteral("crashed")
                                                              : QStringLiteral("exit status ") + QString::number(exit_code);
    end_build(text(QStringLiteral("publish.build_error")) + QStringLiteral(" - ") + reason);
}

void bw_edit::build_process_output()
{
    if (!build_link.build_process)
        return;
    // The output is only logged and never interpreted. Reading it also empties the buffer, which
    // would otherwise grow for as long as the utility writes.
    const QString output = QString::fromUtf8(build_link.build_process->readAll());
    if (!output.isEmpty())
        log_line(log_warning, QStringLiteral("Build Process: ") + output);
}

void bw_edit::message_from_local_client(connection_handler* socket)
{
    // Messages that arrive after stop_publishing() has removed the server are dropped.
    if (build_link.preview_server)
        build_link.preview_server->message_from_local_client(socket);
}

void bw_edit::call_browser()
{
    const QString address = QStringLiteral("http://localhost:") + QString::number(build_link.preview_port) + QStringLiteral("/");
    // The open_browser hook, when set, takes over completely and receives the path even if it is
    // empty. Otherwise a chosen program is started with the address, and without one the desktop
    // opens it.
    if (open_browser)
        open_browser(build_link.browser_path, address);
    else if (!build_link.browser_path.isEmpty())
        QProcess::startDetached(build_link.browser_path, {address});
    else
        QDesktopServices::openUrl(QUrl(address));
    // Local time packed into one number of 14 digits, year first, so later times compare as
    // larger. It needs 64 bits.
    preview_run.start_time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")).toLongLong();
    preview_run.try_again_state = 0;
}

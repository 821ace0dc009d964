// The content report: its HTML, its window with the copy and print menu, and printing.
#include "bw_edit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QHash>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextEdit>

#include <memory>

#include "bw_ask_user.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_tree_item.h"

namespace
{

// Builds an HTML report of the next version's categories and screens, and shows it in a tool
// window that can copy or print it. content_report_html only reads the content record, the tree
// and the screens' saved data, and returns a string. display_content_report creates the window on
// first use or clears it for reuse, then fills it with that string. The context menu acts on what
// the window holds, so a copy or print shows the report as last displayed, not later edits.
const QString report_prefix = QStringLiteral("display_content_report.");
// Bounds both walks over an object list; objects after the first 500 are neither searched nor
// counted.
constexpr int max_objects = 500;
constexpr int max_dock_search = 20;

// Pairs an otype number with the text key that, put after report_prefix, gives the label of its
// count line.
struct object_kind
{
    int otype;
    const char* key;
};

// The order of the count lines.
constexpr object_kind counted_kinds[] = {
    {1, "number_of_text_areas"}, {2, "number_of_shapes"},   {3, "number_of_pictures"}, {4, "number_of_select_buttons"},
    {5, "number_of_hotspots"},   {6, "number_of_tf_buttons"}, {7, "number_of_menus"},  {12, "number_of_videos"},
    {13, "number_of_audios"},    {8, "number_of_fields"},   {9, "number_of_drags"},    {10, "number_of_feedbacks"}};

// The index is the field_type value, so the order matters: a field_type of 4 is counted under
// "field_type_integer". The six entries have to match the size of field_counts and the 0 to 5
// range check.
constexpr const char* field_kinds[] = {"field_type_ft_flex",      "field_type_ft_no_error", "field_type_ft_ns_flex",
                                       "field_type_ft_ns_no_error", "field_type_integer",     "field_type_real"};

// For text that comes from the content, so that characters such as < and & show as typed instead
// of being read as HTML. Label texts go into the report without it.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The question of a screen: the bwml of its first results-text object,
// before any "<bwb>" and after the last "<bws>", without "<bwf>".
QString question_text(const bw_tag_record& screen_data, const QString& first_linked)
{
    if (first_linked.isEmpty())
        return QString();
    const bw_tag_record objects(screen_data.get_tag(QStringLiteral("object_list")));
    qint64 position = 0;
    for (int count = 0; count < max_objects; ++count)
    {
        QString name = QStringLiteral("bw_object");
        // The call moves position along the list and puts the object's own name in place of the
        // one passed in, which is why name is set again on each round.
        const QString value = objects.next_element(position, name);
        if (value.isEmpty())
            break;
        if (name != first_linked)
            continue;
        QString bwml = bw_tag_record(value).get_tag(QStringLiteral("bwml"));
        // The end is cut before the start is sought, so a start mark after the end mark has no
        // effect. With "x", bws, "What?", bwb, "y", the first cut leaves "x", bws, "What?", and
        // removing up to the last bws leaves "What?".
        const int cut = bwml.indexOf(QLatin1String("<bwb>"));
        if (cut >= 0)
            bwml.truncate(cut);
        const int last = bwml.lastIndexOf(QLatin1String("<bws>"));
        // The 5 is the length of the mark itself, which goes along with the text before it.
        if (last >= 0)
            bwml.remove(0, last + 5);
        return bwml.remove(QStringLiteral("<bwf>"));
    }
    return QString();
}

} // namespace

QString bw_edit::content_report_html(const QString& date) const
{
    auto report_text = [this](const QString& key) { return text(report_prefix + key); };
    const QString name = content_record.get_tag(QStringLiteral("name"));

    // The screen items of the next version, in tree order.
    QList<QPair<QString, QString>> items;   // bwid, shown text
    // The first top-level item stands for the next version. With no tree or an empty one, the
    // report still gets its headings, with a count of 0.
    if (tree && tree->topLevelItemCount() > 0)
    {
        QTreeWidgetItem* next = tree->topLevelItem(0);
        for (int i = 0; i < next->childCount(); ++i)
            if (auto* child = dynamic_cast<bw_tree_item*>(next->child(i)))
                items.append({child->id, child->text(0)});
    }
    // Lets the category lists look up a screen's shown text by id without searching items again.
    QHash<QString, QString> item_text;
    for (const auto& item : items)
        item_text.insert(item.first, item.second);

    QString html;
    html += QStringLiteral("<h1>") + escaped(name) + QStringLiteral("</h1>\n");
    html += QStringLiteral("<p><i>") + report_text(QStringLiteral("gen")) + QLatin1Char(' ') + escaped(date)
            + QStringLiteral("</i></p>\n");
    html += QStringLiteral("<p>") + report_text(QStringLiteral("ver")) + QLatin1Char(' ')
            + report_text(QStringLiteral("next")) + QStringLiteral("</p>\n");
    html += QStringLiteral("<p>") + report_text(QStringLiteral("number_of_questions")) + QLatin1Char(' ')
            + QString::number(items.size()) + QStringLiteral("</p>\n");
    html += QStringLiteral("<h2>") + report_text(QStringLiteral("categories_title")) + QStringLiteral("</h2>\n");

    const bw_tag_record categories(content_record.get_tag(QStringLiteral("bwcats")));
    const QStringList kind_names = text(QStringLiteral("category_types")).split(QLatin1Char(','));
    for (const QString& id : categories.get_tag_list_skip_empty(QStringLiteral("cat_list"), QStringLiteral(",")))
    {
        const bw_tag_record category(categories.get_tag(id));
        html += QStringLiteral("<h4>") + escaped(category.get_tag(QStringLiteral("cat_name"))) + QStringLiteral("</h4>\n");
        const qint64 kind = category.get_tag_int(QStringLiteral("cat_type"));
        // cat_type is an index into the comma-separated names: with three names, 0 to 2 give a
        // line and other values give none.
        if (kind >= 0 && kind < kind_names.size())
            html += QStringLiteral("<p><i>") + escaped(kind_names.at(kind)) + QStringLiteral("</i></p>\n");
        html += QStringLiteral("<ol>\n");
        for (const QString& screen_id : category.get_tag_list_skip_empty(QStringLiteral("s_list"), QStringLiteral(",")))
            if (item_text.contains(screen_id))
                html += QStringLiteral("<li>") + escaped(item_text.value(screen_id)) + QStringLiteral("</li>\n");
        html += QStringLiteral("</ol>\n");
    }

    html += QStringLiteral("<br/>\n<h2>") + report_text(QStringLiteral("screen_details_title"))
            + QStringLiteral("</h2>\n");
    for (const auto& item : items)
    {
        // A tree item without a screen gets no details, though it was counted in the number of
        // questions above.
        const bw_screen* screen = next_screen(item.first);
        if (!screen)
            continue;
        // The details come from saved_data and not from change_sets, so a queued edit shows here
        // only once it is in the saved data.
        const bw_tag_record& data = screen->saved_data;
        const QStringList linked = data.get_tag_list(QStringLiteral("results_text_list"), QStringLiteral(";"));
        // The first linked name picks the object that supplies the question; the whole list serves
        // the unlinked check below.
        const QString question = question_text(data, linked.first());
        html += QStringLiteral("<br/>\n<h4>") + escaped(item.second);
        if (!question.isEmpty())
            html += QStringLiteral(": ") + escaped(question);
        html += QStringLiteral("</h4>\n");

        QHash<int, int> kind_counts;
        int field_counts[6] = {0, 0, 0, 0, 0, 0};
        int unlinked = 0;
        const bw_tag_record objects(data.get_tag(QStringLiteral("object_list")));
        qint64 position = 0;
        for (int count = 0; count < max_objects; ++count)
        {
            QString object_name = QStringLiteral("bw_object");
            const QString value = objects.next_element(position, object_name);
            if (value.isEmpty())
                break;
            const bw_tag_record object(value);
            const int otype = static_cast<int>(object.get_tag_int(QStringLiteral("otype")));
            // Other otypes are tallied too, but only those in counted_kinds get a line.
            ++kind_counts[otype];
            if (otype == 8)
            {
                const qint64 field_type = object.get_tag_int(QStringLiteral("field_type"));
                // A field of another type still counts in the total but gets no line of its own.
                // Fields of types 0, 0 and 7 give a total of 3 and one sub-line with 2.
                if (field_type >= 0 && field_type <= 5)
                    ++field_counts[field_type];
            }
            // By the table above, 4 to 9 are select buttons, hotspots, tf buttons, menus, fields
            // and drags. One of these missing from results_text_list counts as unlinked.
            if (otype >= 4 && otype <= 9 && !linked.contains(object_name))
                ++unlinked;
        }
        for (const object_kind& kind : counted_kinds)
        {
            const int n = kind_counts.value(kind.otype);
            if (n <= 0)
                continue;
            html += QStringLiteral("<p>") + report_text(QLatin1String(kind.key)) + QLatin1Char(' ') + QString::number(n)
                    + QStringLiteral("</p>\n");
            // The breakdown by field type directly follows the total for fields.
            if (kind.otype == 8)
                for (int f = 0; f < 6; ++f)
                    if (field_counts[f] > 0)
                        html += QStringLiteral("<p> &nbsp; ") + report_text(QLatin1String(field_kinds[f]))
                                + QLatin1Char(' ') + QString::number(field_counts[f]) + QStringLiteral("</p>\n");
        }
        if (unlinked > 0)
            html += QStringLiteral("<p style=\"color:red;\">") + report_text(QStringLiteral("unlinked_objects"))
                    + QLatin1Char(' ') + QString::number(unlinked) + QStringLiteral("</p>\n");
    }
    return html;
}

void bw_edit::display_content_report()
{
    // Closing the window only hides it, so it is normally still there on a later call and keeps
    // the place and size the user gave it.
    if (report_window)
    {
        report_window->clear();
    }
    else
    {
        auto* window = new QTextEdit(nullptr);
        report_window = window;
        window->setObjectName(QStringLiteral("content_report"));
        window->setReadOnly(true);
        window->setWindowIcon(QIcon(bw_tag_record::program_folder() + QStringLiteral("/resources/owl_icon_t.png")));
        window->setWindowFlags(Qt::Tool);
        window->resize(600, 500);
        // Makes Qt emit the signal connected below instead of opening the text edit's standard
        // menu.
        window->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(window, &QTextEdit::customContextMenuRequested, this, &bw_edit::content_report_context);
        // It has no parent, so it would outlive the editor.
        connect(this, &QObject::destroyed, window, [window] { delete window; });

        // At the dock holding the editor; at the outermost widget when the
        // chain ends first; where the window system puts it after 20 others.
        QWidget* widget = parentWidget();
        // Trails one step behind widget, so when the chain ends it holds the outermost widget, or
        // the editor itself if it has no parent. With a dock two levels up, the first round passes
        // the parent and the second moves the window to the dock.
        QWidget* last = this;
        for (int steps = 0; steps < max_dock_search; ++steps)
        {
            if (!widget || widget->objectName() == QLatin1String("bw_dock"))
            {
                window->move((widget ? widget : last)->mapToGlobal(QPoint(0, 0)));
                break;
            }
            last = widget;
            widget = widget->parentWidget();
        }
    }

    // Set on each display, as the content's name may have changed since the window was made. A
    // window title is plain text, so the name isn't escaped.
    report_window->setWindowTitle(text(report_prefix + QStringLiteral("for")) + QLatin1Char(' ')
                                  + content_record.get_tag(QStringLiteral("name")));
    // The style applies to the document's HTML, so it is set before the HTML.
    report_window->document()->setDefaultStyleSheet(visual_style_settings.get_tag(QStringLiteral("editor_css")));
    const QString date =
        QDateTime::currentDateTime().toString(database_settings.get_tag(QStringLiteral("date_format_long_day")));
    report_window->setHtml(content_report_html(date));
    report_window->setReadOnly(true);
    report_window->show();
}

// The position passed in isn't used; the menu opens at the mouse cursor.
void bw_edit::content_report_context(QPoint)
{
    if (!report_window)
        return;
    QString data;
    {
        QMenu menu(report_window);
        // The choice is told by this fixed key and not by the label, which depends on the text
        // table.
        menu.addAction(text(report_prefix + QStringLiteral("copy_all")))->setData(QStringLiteral("copy_all"));
        menu.addAction(text(report_prefix + QStringLiteral("print_preview")))->setData(QStringLiteral("print_preview"));
        menu.addAction(text(report_prefix + QStringLiteral("print")))->setData(QStringLiteral("print"));
        QAction* chosen = bw_ask_user::current().menu_at(&menu, QCursor::pos());
        // The key is copied out because the actions are destroyed with the menu at the end of this
        // block. If nothing was chosen, data stays empty and no branch below runs.
        if (chosen)
            data = chosen->data().toString();
    }
    // Checked again because the window may have gone while the menu was open.
    if (!report_window)
        return;
    if (data == QLatin1String("copy_all"))
    {
        // copy() takes only the selection, so everything is selected first, and the report stays
        // selected afterwards.
        report_window->selectAll();
        report_window->copy();
    }
    else if (data == QLatin1String("print_preview"))
    {
        // Held through guards: the window, and the dialogs it owns, go with
        // the editor, which may happen while a dialog runs.
        QPrinter printer;
        QPointer<QPrintPreviewDialog> preview = new QPrintPreviewDialog(&printer, report_window);
        // The preview draws nothing itself: it emits this signal whenever it needs the pages, and
        // print_content_report prints the window into its printer.
        connect(preview, &QPrintPreviewDialog::paintRequested, this, &bw_edit::print_content_report);
        preview->exec();
        // The preview goes before the local printer it uses. If its owner has already deleted it,
        // the guard is null and this does nothing.
        delete preview;
    }
    else if (data == QLatin1String("print"))
    {
        // The dialog goes later, so the printer it points at goes with it.
        auto* printer = new QPrinter;
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer, report_window);
        // No context object is given, so the printer is freed with the dialog even when the editor
        // has already gone.
        connect(dialog, &QObject::destroyed, [printer] { delete printer; });
        dialog->setWindowTitle(text(report_prefix + QStringLiteral("print_title")));
        // A local guard, because the editor may be gone when exec() returns and its members can't
        // be read then.
        QPointer<QTextEdit> window = report_window;
        // The dialog is tested as well as the window, since the printer was deleted if the dialog
        // is gone.
        if (dialog->exec() == QDialog::Accepted && dialog && window)
            window->print(printer);
        if (dialog)
            dialog->deleteLater();
    }
}

void bw_edit::print_content_report(QPrinter* printer)
{
    if (report_window && printer)
        report_window->print(printer);
}

// The content page's results tab: its construction, the report requests, the
// report replies and the linked user groups of the shown item.
#include "bw_page_content.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "bw_results.h"
#include "bw_splitter.h"
#include "bw_splitter_handle.h"

namespace
{
// The highest version number that gets a label of its own. build_results_tab makes one label more,
// 51 in all: index 0 is for the current version and 1 to 50 for the versions by number, so a
// version above 50 is not shown.
const int version_label_count = 50;
// Room for the title bar that each handle paints, measured only at its first paint.
const int handle_title_room = 24;
// This list, the title keys, the colours, the paths and result_summaries() run in the same order
// and are joined by index alone. Position 6, for example, is id 1_2, title all_versions_best,
// colour ffe8e8 and path all_versions.best_attempts. An entry added or moved in one must be added
// or moved in all five.
const QStringList summary_ids = {QStringLiteral("0_0"), QStringLiteral("0_1"), QStringLiteral("0_2"),
                                 QStringLiteral("0_3"), QStringLiteral("1_0"), QStringLiteral("1_1"),
                                 QStringLiteral("1_2"), QStringLiteral("1_3")};
const QStringList summary_title_keys = {QStringLiteral("current_all"),         QStringLiteral("current_latest"),
                                        QStringLiteral("current_best"),        QStringLiteral("current_first"),
                                        QStringLiteral("all_versions_all"),    QStringLiteral("all_versions_latest"),
                                        QStringLiteral("all_versions_best"),   QStringLiteral("all_versions_first")};
const QStringList summary_colours = {QStringLiteral("e0ffe0"), QStringLiteral("e8e8ff"), QStringLiteral("ffe8e8"),
                                     QStringLiteral("ffffd0"), QStringLiteral("e0ffe0"), QStringLiteral("e8e8ff"),
                                     QStringLiteral("ffe8e8"), QStringLiteral("ffffd0")};
// Tag paths into the results reply: show_report_file reads the part at each path and hands it to
// fill_panel for the summary at the same index.
const QStringList summary_paths = {
    QStringLiteral("current_version.all_attempts"),    QStringLiteral("current_version.latest_attempts"),
    QStringLiteral("current_version.best_attempts"),   QStringLiteral("current_version.first_attempts"),
    QStringLiteral("all_versions.all_attempts"),       QStringLiteral("all_versions.latest_attempts"),
    QStringLiteral("all_versions.best_attempts"),      QStringLiteral("all_versions.first_attempts")};

// Builds the vertical scroll area that both reports use. The caller sets the splitter as its
// widget, and because the area is resizable the splitter takes the view's width and grows in
// height only through its minimum height, which fit_splitter sets.
QScrollArea* report_scroll(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    // Always shown, so the view keeps its width when a report grows past it and the wrapped text
    // does not have to break anew.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setBackgroundRole(QPalette::Base);
    return area;
}

// The header of both areas: the analysed and results-not-included labels side by side.
QWidget* report_header(QWidget* parent, QPointer<QLabel>& analysed, QPointer<QLabel>& excluded)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    auto* row = new QHBoxLayout();
    // Both pointers are references to the caller's fields, so the labels made here are the ones
    // that show_report_file fills later.
    analysed = new QLabel(header);
    excluded = new QLabel(header);
    // Values from the reply are put into these labels as they come; as plain text, any markup in
    // them is shown literally and not interpreted.
    for (QLabel* label : {analysed.data(), excluded.data()})
        label->setTextFormat(Qt::PlainText);
    row->addStretch(1);
    row->addWidget(analysed);
    row->addWidget(excluded);
    row->addStretch(1);
    layout->addLayout(row);
    return header;
}

// Reports are the server's HTML, shown as such; a link in one opens nothing.
void report_label(QLabel* label)
{
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The area has no horizontal scroll bar, so a line that did not wrap would be cut off at the
    // edge.
    label->setWordWrap(true);
}

// A QSplitter's handle at an index lies before the widget at that index, so right after addWidget
// this is the bar above the widget just added. The result is null if the handle is of another
// class, and callers test for that.
bw_splitter_handle* newest_handle(QSplitter* splitter)
{
    return qobject_cast<bw_splitter_handle*>(splitter->handle(splitter->count() - 1));
}

// A splitter in a resizing scroll area squeezes what it shows into the view:
// each shown widget keeps at least the height it asks for and the area scrolls.
void fit_splitter(QSplitter* splitter)
{
    if (!splitter)
        return;
    // The sum covers the shown widgets only. Two of them asking for 100 and 60 pixels give 160,
    // plus twice the handle width and twice the 24 of title room: 208 and two handle widths.
    int total = 0;
    for (int i = 0; i < splitter->count(); ++i)
    {
        QWidget* widget = splitter->widget(i);
        // isHidden() tells whether the widget itself was hidden, not whether it is on screen now,
        // so the sum is also right while the stack shows another page.
        if (widget->isHidden())
        {
            // Forgets the height of the last report. The maximum below starts from the current
            // minimum, so without this reset a panel shown again could grow but not shrink. Index
            // 0 is the header, whose limits are set once in build_results_tab and left alone.
            if (i > 0)
                widget->setMinimumHeight(0);
            continue;
        }
        const int height = qMax(widget->minimumHeight(), widget->sizeHint().height());
        if (i > 0)
            widget->setMinimumHeight(height);
        total += height + splitter->handleWidth() + handle_title_room;
    }
    splitter->setMinimumHeight(total);
    splitter->updateGeometry();
}
} // namespace

// Gives the eight summaries in the order of the lists above, as pointers into report_area: a
// change made through them changes the page's own fields. Callers pick one by its position in
// summary_ids, so the order here is part of the contract.
QList<results_summary_widgets*> bw_page_content::result_summaries()
{
    results_report_widgets& r = report_area;
    return {&r.current_all,      &r.current_latest,      &r.current_best,      &r.current_first,
            &r.all_versions_all, &r.all_versions_latest, &r.all_versions_best, &r.all_versions_first};
}

// Builds the tab once, with every label and panel made in advance; later replies only fill, show
// and hide them. The stack's pages must be added in the order of the combo's entries, because
// results_report_select uses the combo index as the page index.
void bw_page_content::build_results_tab()
{
    results_tab = new QWidget(this);
    auto* layout = new QVBoxLayout(results_tab);
    results_title_label = new QLabel(results_tab);
    results_title_label->setFont(title_label->font());
    results_title_label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(results_title_label);
    results_report_combo = new QComboBox(results_tab);
    results_report_combo->addItem(page_spec.get_tag(QStringLiteral("results_none")), QStringLiteral("none"));
    results_report_combo->addItem(page_spec.get_tag(QStringLiteral("results_summary")), QStringLiteral("results"));
    results_report_combo->addItem(page_spec.get_tag(QStringLiteral("results_qa")), QStringLiteral("qa"));
    layout->addWidget(results_report_combo);
    results_stack = new QStackedWidget(results_tab);
    layout->addWidget(results_stack, 1);
    // Page 0, left blank for the "none" entry.
    results_stack->addWidget(new QWidget(results_stack));

    // Summary report area.
    results_filler = new bw_results(this);
    results_animation_group = new QParallelAnimationGroup(this);
    report_scroll_area = report_scroll(results_stack);
    report_splitter = new bw_splitter(report_scroll_area->viewport());
    report_splitter->setOrientation(Qt::Vertical);
    report_scroll_area->setWidget(report_splitter);
    report_area.header = report_header(report_splitter, report_area.analysed_label, report_area.excluded_label);
    report_area.header->setMaximumHeight(80);
    report_splitter->addWidget(report_area.header);
    const QList<results_summary_widgets*> summaries = result_summaries();
    // The id set here is what ties a panel to its request and reply: individual_results looks up
    // the id it is given, and show_report_file looks up the suffix of the reply, both in
    // summary_ids.
    for (int i = 0; i < summaries.size(); ++i)
    {
        results_summary_widgets& summary = *summaries.at(i);
        summary.button_id = summary_ids.at(i);
        results_filler->build_panel(summary, report_splitter, page_spec);
        if (summary.results_button)
            connect(summary.results_button.data(), &bw_push_button::click_signal, this,
                    &bw_page_content::individual_results);
        if (summary.footer_label)
            report_label(summary.footer_label);
        report_splitter->addWidget(summary.panel);
        if (bw_splitter_handle* handle = newest_handle(report_splitter))
            handle->set_text_and_colour(page_spec.get_tag(summary_title_keys.at(i)), summary_colours.at(i));
    }
    // The header cannot be dragged shut. This has to come after the header was added, since the
    // setting applies to a widget that is already in the splitter.
    report_splitter->setCollapsible(0, false);
    results_stack->addWidget(report_scroll_area);

    // Question analysis area.
    qa_area.scroll_area = report_scroll(this);
    qa_splitter = new bw_splitter(qa_area.scroll_area->viewport());
    qa_splitter->setOrientation(Qt::Vertical);
    qa_area.scroll_area->setWidget(qa_splitter);
    qa_area.header = report_header(qa_splitter, qa_area.analysed_label, qa_area.excluded_label);
    qa_area.header->setFixedHeight(80);
    qa_area.explanation_label = new QLabel(qa_area.header);
    report_label(qa_area.explanation_label);
    qa_area.header->layout()->addWidget(qa_area.explanation_label);
    qa_splitter->addWidget(qa_area.header);
    const QString version_title = page_spec.get_tag(QStringLiteral("qa_version"));
    const QStringList colours = {QStringLiteral("e8e8ff"), QStringLiteral("ffe8e8"), QStringLiteral("ffffd0"),
                                 QStringLiteral("e0ffe0")};
    // Runs from 0 to the count inclusive. Label 0 comes first and repeats no version: it takes the
    // text of the current one, whose own label then stays hidden.
    for (int i = 0; i <= version_label_count; ++i)
    {
        auto* label = new QLabel(qa_splitter);
        report_label(label);
        label->hide();
        qa_area.question_labels.append(label);
        qa_splitter->addWidget(label);
        bw_splitter_handle* handle = newest_handle(qa_splitter);
        if (!handle)
            continue;
        if (i == 0)
        {
            // Kept because the current version's number is known only from the reply;
            // show_report_file then replaces the dash with the proper title.
            qa_area.handle = handle;
            handle->set_text_and_colour(QStringLiteral("-"), QStringLiteral("e0ffe0"));
        }
        else
            handle->set_text_and_colour(QString(version_title).replace(QStringLiteral("__version_number__"),
                                                                       QString::number(i)),
                                        colours.at((i - 1) % colours.size()));
    }
    qa_splitter->setCollapsible(0, false);
    results_stack->addWidget(qa_area.scroll_area);

    // Connected last, so the index changes caused by filling the combo above do not reach the
    // slot.
    connect(results_report_combo.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_page_content::results_report_select);
}

// Fits the tab to the user's type and the database settings: it hides the summaries, fills the
// combo again and shows or hides the links to individual results. A setting that is absent counts
// as 0.
void bw_page_content::set_up_results()
{
    show_result_summaries(false);
    if (results_report_combo)
    {
        // Clearing reports index -1, which results_report_select ignores. The first entry added
        // then becomes current and reports index 0, which brings back the blank page if an item is
        // selected.
        results_report_combo->clear();
        results_report_combo->addItem(page_spec.get_tag(QStringLiteral("results_none")), QStringLiteral("none"));
        results_report_combo->addItem(page_spec.get_tag(QStringLiteral("results_summary")), QStringLiteral("results"));
        // The analysis entry may be left out only because it is the last: the entries before it
        // keep the indexes of their stack pages.
        if (user_type >= database_settings.get_tag_int(QStringLiteral("reports.show_question_analysis"), 0))
            results_report_combo->addItem(page_spec.get_tag(QStringLiteral("results_qa")), QStringLiteral("qa"));
    }
    const bool links = user_type >= database_settings.get_tag_int(QStringLiteral("reports.show_individual_links"), 0);
    for (results_summary_widgets* summary : result_summaries())
    {
        if (summary->results_button)
            summary->results_button->setVisible(links);
        if (summary->footer_label)
            summary->footer_label->setVisible(links);
    }
}

// Shows or hides the eight panels together and then measures the splitter again, in that order,
// because fit_splitter counts only what is shown at that moment.
void bw_page_content::show_result_summaries(bool visible)
{
    for (results_summary_widgets* summary : result_summaries())
    {
        if (summary->panel)
            summary->panel->setVisible(visible);
    }
    fit_splitter(report_splitter);
}

// Requests one summary's individual report. The id goes out with an underscore before it, so 0_2
// is sent as suffix _0_2; show_report_file strips the underscore and finds position 2, whose
// footer takes the text.
void bw_page_content::individual_results(QString selection, int type)
{
    Q_UNUSED(type)
    if (filling || current_index < 0 || current_index >= content_list.size())
        return;
    const int position = summary_ids.indexOf(selection);
    // An id that is not in the list only goes without the waiting text; the request is still sent.
    if (position >= 0)
    {
        if (QLabel* label = result_summaries().at(position)->footer_label)
            label->setText(page_spec.get_tag(QStringLiteral("retrieving_report")));
    }
    emit call_to_connection_signal(QStringLiteral("<cmd>report_request</cmd><folder>results</folder><c_bwid>")
                                       + content_list.at(current_index).bwid + QStringLiteral("</c_bwid><suffix>_")
                                       + selection + QStringLiteral("</suffix><target>content</target>"),
                                   20000);
}

// Switches the page and requests its report. What the earlier report left is hidden or cleared
// first, so old figures do not stand under the new choice while the reply is awaited;
// show_report_file fills the page when it comes.
void bw_page_content::results_report_select(int selection)
{
    if (filling || !results_stack || selection < 0 || selection >= results_stack->count() || current_index < 0
        || current_index >= content_list.size())
        return;
    results_stack->setCurrentIndex(selection);
    show_result_summaries(false);
    if (report_area.excluded_label)
        report_area.excluded_label->clear();
    const QString bwid = content_list.at(current_index).bwid;
    const QString retrieving = page_spec.get_tag(QStringLiteral("retrieving_report"));
    if (selection == 0)
    {
        if (report_area.analysed_label)
            report_area.analysed_label->clear();
    }
    else if (selection == 1)
    {
        if (report_area.analysed_label)
            report_area.analysed_label->setText(retrieving);
        emit call_to_connection_signal(QStringLiteral("<cmd>report_request</cmd><folder>results</folder><c_bwid>") + bwid
                                           + QStringLiteral("</c_bwid><suffix>_e</suffix><target>content</target>"),
                                       20000);
    }
    else if (selection == 2)
    {
        for (QLabel* label : {qa_area.analysed_label.data(), qa_area.excluded_label.data()})
        {
            if (label)
                label->clear();
        }
        if (qa_area.explanation_label)
            qa_area.explanation_label->setText(retrieving);
        // Includes label 0, which show_report_file only ever shows: this is where the text of an
        // earlier current version is taken off the screen.
        for (const QPointer<QLabel>& label : qa_area.question_labels)
        {
            if (label)
                label->hide();
        }
        emit call_to_connection_signal(QStringLiteral("<cmd>report_request</cmd><folder>questions</folder><c_bwid>")
                                           + bwid
                                           + QStringLiteral("</c_bwid><suffix>_e</suffix><target>content</target>"),
                                       20000);
    }
}

// Takes a report reply and sorts it by folder and suffix: a results reply with a summary's id
// fills that footer, any other results reply fills the eight panels, and a questions reply fills
// the version labels. Replies for another target or folder change nothing.
void bw_page_content::show_report_file(const QString& data)
{
    const bw_tag_record report(data);
    if (report.get_tag(QStringLiteral("target")) != QLatin1String("content"))
        return;
    const QString folder = report.get_tag(QStringLiteral("folder"));
    const bool found = report.get_tag_int(QStringLiteral("found"), 0) != 0;
    const QString not_found = page_spec.get_tag(QStringLiteral("report_not_found"));
    const QString html_start = page_spec.get_tag(QStringLiteral("html_start"));
    const QString html_end = page_spec.get_tag(QStringLiteral("html_end"));
    auto set_text = [](QLabel* label, const QString& text) {
        if (label)
            label->setText(text);
    };
    auto header_texts = [&](QLabel* analysed, QLabel* excluded) {
        set_text(analysed, page_spec.get_tag(QStringLiteral("analysed_label")) + QLatin1Char(' ')
                               + report.get_tag(QStringLiteral("analysed")));
        set_text(excluded, page_spec.get_tag(QStringLiteral("results_not_included")) + QLatin1Char(' ')
                               + report.get_tag(QStringLiteral("results_not_included")));
    };

    if (folder == QLatin1String("results"))
    {
        const QString suffix = report.get_tag(QStringLiteral("suffix"));
        // The suffix _e of the whole report gives "e", which is not an id, so the position is -1
        // and the code goes on to the panels.
        const int position = suffix.startsWith(QLatin1Char('_')) ? summary_ids.indexOf(suffix.mid(1)) : -1;
        if (position >= 0)
        {
            set_text(result_summaries().at(position)->footer_label,
                     found ? html_start + report.get_tag(QStringLiteral("report")) + html_end : not_found);
            return;
        }
        // Clearing the group deletes the animations of the previous report, which would otherwise
        // run again beside the new ones. It comes before the found test, so a failed request stops
        // them too.
        if (results_animation_group)
        {
            results_animation_group->stop();
            results_animation_group->clear();
        }
        if (!found)
        {
            set_text(report_area.analysed_label, not_found);
            set_text(report_area.excluded_label, QString());
            return;
        }
        const QString style_sheet = page_spec.get_tag(QStringLiteral("progress_bar_style_sheet"));
        header_texts(report_area.analysed_label, report_area.excluded_label);
        const QList<results_summary_widgets*> summaries = result_summaries();
        for (int i = 0; i < summaries.size(); ++i)
        {
            if (results_filler && summaries.at(i)->panel)
                results_filler->fill_panel(*summaries.at(i), report.get_tag(summary_paths.at(i)),
                                           results_animation_group, style_sheet);
        }
        // The panels are filled while hidden, then shown and measured with their new contents, and
        // only then does the animation start.
        show_result_summaries(true);
        if (results_animation_group)
            results_animation_group->start();
    }
    else if (folder == QLatin1String("questions"))
    {
        if (!found)
        {
            set_text(qa_area.explanation_label, not_found);
            set_text(qa_area.analysed_label, QString());
            set_text(qa_area.excluded_label, QString());
            return;
        }
        set_text(qa_area.explanation_label, report.get_tag(QStringLiteral("explanation")));
        header_texts(qa_area.analysed_label, qa_area.excluded_label);
        // The reply counts versions from 0 and the labels from 1. With current_version 2, current
        // is 3: the text of version_2 goes to label 0 at the top, label 3 is hidden, and the top
        // handle is titled with 3.
        const int current = int(report.get_tag_int(QStringLiteral("current_version"), 0)) + 1;
        bool missing = false;
        for (int i = 1; i < qa_area.question_labels.size(); ++i)
        {
            QLabel* label = qa_area.question_labels.at(i);
            if (!label)
                continue;
            // The first version without text ends the list: every later label is hidden without
            // reading its tag, even if the reply holds a text for it.
            const QString text = missing ? QString() : report.get_tag(QStringLiteral("version_") + QString::number(i - 1));
            if (text.isEmpty())
            {
                missing = true;
                label->hide();
                continue;
            }
            if (i == current)
            {
                label->hide();
                if (qa_area.handle)
                    qa_area.handle->set_text(page_spec.get_tag(QStringLiteral("qa_current_version"))
                                                 .replace(QStringLiteral("__version_number__"), QString::number(i)));
                if (QLabel* first = qa_area.question_labels.value(0))
                {
                    first->setText(html_start + text + html_end);
                    first->show();
                }
                continue;
            }
            label->setText(html_start + text + html_end);
            label->show();
        }
        fit_splitter(qa_splitter);
    }
}

// Lists the user groups whose linked content names the selected item. The window is made at the
// first call and then reused, so it is placed only once and later stays where the user moved it.
void bw_page_content::show_linked_user_groups_slot()
{
    if (current_index < 0 || current_index >= content_list.size())
    {
        emit msg_display(page_spec.get_tag(QStringLiteral("no_selected_content_warning")));
        return;
    }
    if (!linked_user_groups)
    {
        // A tool window of the page: it goes with the page, not after it.
        linked_user_groups = new QListWidget(this);
        linked_user_groups->setWindowFlags(Qt::Tool);
        linked_user_groups->setWindowIcon(QIcon(QStringLiteral("resources/owl_icon_t.png")));
        QWidget* widget = parentWidget();
        // Climbs from the page's parent to the dock, or to the topmost widget if there is no dock,
        // and puts the window at that position. The climb ends after 20 steps, in which case the
        // window is not moved.
        for (int step = 0; widget && step < 20; ++step)
        {
            if (widget->objectName() == QLatin1String("bw_dock") || !widget->parentWidget())
            {
                linked_user_groups->move(widget->pos());
                break;
            }
            widget = widget->parentWidget();
        }
    }
    else
        linked_user_groups->clear();
    const content_entry& entry = content_list.at(current_index);
    linked_user_groups->setWindowTitle(page_spec.get_tag(QStringLiteral("individual_sug_title")) + QLatin1Char(' ')
                                       + entry.name);
    // A whole list element: one bwid may begin another.
    const QString element = QStringLiteral("<c>") + entry.bwid + QStringLiteral("</c>");
    for (const user_group_entry& group : user_group_list)
    {
        if (group.linked_content.contains(element))
            linked_user_groups->addItem(group.name);
    }
    // An empty window would say nothing: it says that no group links the item.
    if (linked_user_groups->count() == 0)
    {
        auto* none = new QListWidgetItem(page_spec.get_tag(QStringLiteral("individual_sug_none")), linked_user_groups);
        // Without flags the line can be neither selected nor used, so it reads as a message and
        // not as a group.
        none->setFlags(Qt::NoItemFlags);
    }
    linked_user_groups->show();
}

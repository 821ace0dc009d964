/*
 * Offers reports in tabs for results, questions, security and database, asks for them and shows
 * the replies. set_up_for_user fills the menus and decides which tabs the user sees. Choosing an
 * entry emits call_to_connection_signal and returns at once; data_available_slot later sorts the
 * reply into its tab by folder. The setting_up flag keeps the page's own menu writes from asking
 * for reports: clear_page leaves it raised until set_up_for_user has finished. results.content_id
 * carries the chosen item from the menu to the links in the eight summary panels.
 */
#include "bw_page_analysis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

#include "bw_account_filter.h"
#include "bw_offered_list.h"
#include "bw_pushed_change.h"
#include "bw_push_button.h"
#include "bw_results.h"
#include "bw_shown_text.h"
#include "bw_splitter_handle.h"
#include "bw_table.h"

namespace {

// Handed over with each request the page emits.
const int request_timeout_ms = 20000;
// The number of question versions that have a label of their own; one more label, at index 0, is
// made for the current version.
const int version_labels = 50;

// Ties one summary panel to its button, its part of the reply and its splitter handle.
struct summary_row
{
    // Serves twice: as the button id that comes back with a click, and with an underscore in front
    // as the suffix of that panel's own report.
    const char* id;
    // The dotted path in the reply from which data_available_slot takes the panel's figures.
    const char* reply_path;
    const char* title_key;
    const char* colour;
};

// The order must match summaries(), because both are walked with the same index. In the id the
// first digit is 0 for the current version and 1 for all versions, and the second counts all,
// latest, best and first attempts. "1_2" is thus the best attempts over all versions, at index 6.
const summary_row summary_rows[] = {
    {"0_0", "current_version.all_attempts", "current_all", "e0ffe0"},
    {"0_1", "current_version.latest_attempts", "current_latest", "e8e8ff"},
    {"0_2", "current_version.best_attempts", "current_best", "ffe8e8"},
    {"0_3", "current_version.first_attempts", "current_first", "ffffd0"},
    {"1_0", "all_versions.all_attempts", "all_versions_all", "e0ffe0"},
    {"1_1", "all_versions.latest_attempts", "all_versions_latest", "e8e8ff"},
    {"1_2", "all_versions.best_attempts", "all_versions_best", "ffe8e8"},
    {"1_3", "all_versions.first_attempts", "all_versions_first", "ffffd0"},
};

// Taken in turn by the version handles, so neighbouring versions differ in colour.
const char* const version_colours[] = {"e8e8ff", "ffe8e8", "ffffd0", "e0ffe0"};

QLabel* title_label(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    // pointSize is -1 for a font whose size was set in pixels. Adding to that would ask for a
    // wrong size, so such a font keeps its own.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Builds the request text that the four report tabs share. The folder tells the reports apart and
// decides the tab when it comes back in the reply. The extra part is inserted as it is, so the
// caller must pass complete tagged text or an empty string. The target named here is the one
// data_available_slot demands of a reply.
QString command(QString folder, QString id, QString extra)
{
    return QStringLiteral("<cmd>report_request</cmd><folder>") + folder + QStringLiteral("</folder><c_bwid>") + id +
           QStringLiteral("</c_bwid>") + extra + QStringLiteral("<target>reports</target>");
}

} // namespace

// Builds all four tabs once, with empty menus and hidden version labels; set_up_for_user later
// fills the menus and takes out the tabs a user may not see.
bw_page_analysis::bw_page_analysis(QWidget* parent, QString spec_text) : QTabWidget(parent), spec(spec_text)
{
    results_object = new bw_results(this);

    // Results tab.
    QScrollArea* results_scroll = make_scroll_area();
    // Created on the viewport and then handed to setWidget, after which the scroll area owns it.
    results_splitter = new bw_splitter(results_scroll->viewport());
    results_splitter->setOrientation(Qt::Vertical);
    results_scroll->setWidget(results_splitter);
    // Made without a parent, so no QObject deletes it; the destructor has to.
    animation_group = new QParallelAnimationGroup;
    addTab(results_scroll, spec.get_tag(QStringLiteral("results_tab_label")));

    // Only a carrier for the box that make_header returns. It is used again for the questions
    // header, so each box must be stored before the next call.
    QComboBox* choice = nullptr;
    results.header = make_header(choice, 120);
    results.report_choice = choice;
    connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_page_analysis::results_report_select);
    // The cast is sound only because make_header gives the header a QVBoxLayout; the two have to
    // change together.
    auto* results_header_layout = static_cast<QVBoxLayout*>(results.header->layout());
    results.title_label = title_label(results.header);
    results_header_layout->addWidget(results.title_label);
    auto* figures_row = new QHBoxLayout;
    results.analysed_label = new QLabel(results.header);
    results.excluded_label = new QLabel(results.header);
    results.analysed_label->setAlignment(Qt::AlignHCenter);
    results.excluded_label->setAlignment(Qt::AlignHCenter);
    figures_row->addWidget(results.analysed_label);
    figures_row->addWidget(results.excluded_label);
    results_header_layout->addLayout(figures_row);
    results_splitter->addWidget(results.header);

    // The pointers lead to members of results, so what the loop sets stays with the page.
    const QList<results_summary_widgets*> all = summaries();
    for (int i = 0; i < all.size(); ++i)
    {
        results_summary_widgets& summary = *all.at(i);
        // individual_results compares a clicked button's id with this same table, so both sides
        // have to take it from there.
        summary.button_id = QLatin1String(summary_rows[i].id);
        results_object->build_panel(summary, results_splitter, spec);
        if (summary.results_button)
            connect(summary.results_button.data(), &bw_push_button::click_signal, this,
                    &bw_page_analysis::individual_results);
        results_splitter->addWidget(summary.panel);
        // In a QSplitter the handle with a widget's index lies before that widget, so count() - 1
        // right after addWidget is the handle above the new panel. If the cast fails, the handle
        // is left without a caption.
        if (auto* handle = qobject_cast<bw_splitter_handle*>(results_splitter->handle(results_splitter->count() - 1)))
            handle->set_text_and_colour(spec.get_tag(QLatin1String(summary_rows[i].title_key)),
                                        QLatin1String(summary_rows[i].colour));
    }
    // The header with the menu cannot be dragged shut. The call needs widget 0 to exist, hence its
    // place after the additions.
    results_splitter->setCollapsible(0, false);

    // Questions tab.
    questions.scroll_area = make_scroll_area();
    questions_splitter = new bw_splitter(questions.scroll_area->viewport());
    questions_splitter->setOrientation(Qt::Vertical);
    questions.scroll_area->setWidget(questions_splitter);
    addTab(questions.scroll_area, spec.get_tag(QStringLiteral("qa_tab_label")));
    // From here on choice points to the questions box; the results box is already kept in
    // results.report_choice.
    questions.header = make_header(choice, 160);
    questions.report_choice = choice;
    connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &bw_page_analysis::qa_report_select);
    auto* questions_header_layout = static_cast<QVBoxLayout*>(questions.header->layout());
    questions.title_label = title_label(questions.header);
    questions_header_layout->addWidget(questions.title_label);
    auto* questions_row = new QHBoxLayout;
    questions.analysed_label = new QLabel(questions.header);
    questions.excluded_label = new QLabel(questions.header);
    questions.analysed_label->setAlignment(Qt::AlignHCenter);
    questions.excluded_label->setAlignment(Qt::AlignHCenter);
    questions_row->addWidget(questions.analysed_label);
    questions_row->addWidget(questions.excluded_label);
    questions_header_layout->addLayout(questions_row);
    questions.explanation_label = new QLabel(questions.header);
    questions.explanation_label->setWordWrap(true);
    questions_header_layout->addWidget(questions.explanation_label);
    questions_splitter->addWidget(questions.header);

    // Runs from 0 to 50 inclusive and so makes 51 labels. Label 0 shows the current version at the
    // top, and label n shows version n.
    for (int n = 0; n <= version_labels; ++n)
    {
        auto* label = new QLabel(questions_splitter);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Hidden until a report brings text for it, so unused versions take no room.
        label->hide();
        questions.question_labels.append(label);
        questions_splitter->addWidget(label);
        auto* handle = qobject_cast<bw_splitter_handle*>(questions_splitter->handle(questions_splitter->count() - 1));
        if (!handle)
            continue;
        if (n == 0)
        {
            // Only this handle is remembered, since its caption changes with each report to name
            // the current version. The dash stands there until then.
            questions.handle = handle;
            handle->set_text_and_colour(QStringLiteral("-"), QStringLiteral("e0ffe0"));
        }
        else
            handle->set_text_and_colour(spec.get_tag(QStringLiteral("qa_version"))
                                            .replace(QStringLiteral("__version_number__"), QString::number(n)),
                                        QLatin1String(version_colours[(n - 1) % 4]));
    }
    // As on the results tab, the header always stays in view.
    questions_splitter->setCollapsible(0, false);

    // Security and database tabs.
    auto make_text_tab = [this](QPointer<QWidget>& tab, QPointer<QComboBox>& box, QPointer<QTextEdit>& view,
                                QString label_key) {
        // The tab, box and view are references to the page's members, so one lambda builds both
        // text tabs. Each tab is added here at first; set_up_for_user may remove it again.
        tab = new QWidget(this);
        auto* layout = new QVBoxLayout(tab);
        box = new QComboBox(tab);
        view = new QTextEdit(tab);
        view->setReadOnly(true);
        view->setFrameShape(QFrame::NoFrame);
        layout->addWidget(box);
        layout->addWidget(view);
        addTab(tab, spec.get_tag(label_key));
    };
    make_text_tab(security_tab, security_choice, security_view, QStringLiteral("security_tab_label"));
    // Connected while the box is still empty. Later fills do send this signal, and setting_up
    // stops them in the slot.
    connect(security_choice.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_page_analysis::security_report_select);
    make_text_tab(database_tab, database_choice, database_view, QStringLiteral("database_tab_label"));
    connect(database_choice.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &bw_page_analysis::database_report_select);
}

bw_page_analysis::~bw_page_analysis()
{
    // The group has no parent to delete it. Deleting a null pointer does nothing, so no test is
    // needed.
    delete animation_group.data();
}

QScrollArea* bw_page_analysis::make_scroll_area()
{
    auto* area = new QScrollArea(this);
    // The content follows the width of the viewport, which is what makes it possible to do without
    // a horizontal bar. Keeping the vertical bar on also keeps that width steady as panels come
    // and go.
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setBackgroundRole(QPalette::Base);
    return area;
}

// Makes the header with its caption and menu row. The new box is handed back through choice,
// whatever choice pointed to before, and callers add further rows to the header's layout.
QWidget* bw_page_analysis::make_header(QComboBox*& choice, int height)
{
    auto* header = new QWidget(this);
    // At least its height, and more when its rows need it: a fixed height
    // cut the figures' labels at the first start's size.
    header->setMinimumHeight(height);
    // Maximum stops the header from growing past what its rows ask for, so spare height goes to
    // the reports below.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(header);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(spec.get_tag(QStringLiteral("report_label")), header);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    choice = new QComboBox(header);
    row->addWidget(label, 0);
    row->addWidget(choice, 3);
    layout->addLayout(row);
    return header;
}

QList<results_summary_widgets*> bw_page_analysis::summaries()
{
    // Must stay in the order of summary_rows: the current version first, then all versions, each
    // as all, latest, best and first. A swap would put figures under the wrong caption.
    return {&results.current_all,        &results.current_latest,      &results.current_best,
            &results.current_first,      &results.all_versions_all,    &results.all_versions_latest,
            &results.all_versions_best,  &results.all_versions_first};
}

void bw_page_analysis::set_summaries_visible(bool visible)
{
    // A panel that has not been built is passed over.
    for (results_summary_widgets* summary : summaries())
        if (summary->panel)
            summary->panel->setVisible(visible);
}

// Leaves the box with the single entry whose data is "none", which the select slots take as a wish
// to empty the report. Both clear and the first addItem change the current index and so send a
// signal, which is why callers raise setting_up beforehand.
void bw_page_analysis::reset_choice(QComboBox* box)
{
    if (!box)
        return;
    box->clear();
    box->addItem(spec.get_tag(QStringLiteral("content_none_selected")), QStringLiteral("none"));
}

// Puts a report's body between the page's own opening and closing HTML, so every report wrapped
// here gets the same frame.
QString bw_page_analysis::html(QString text) const
{
    return spec.get_tag(QStringLiteral("html_start")) + text + spec.get_tag(QStringLiteral("html_end"));
}

// Works from the present state, so calling it twice with the same wish changes nothing. removeTab
// only takes the page out and does not delete it, so it can be added again for the next user; a
// tab put back goes to the end of the bar.
void bw_page_analysis::show_tab(QWidget* tab, QString label_key, bool shown)
{
    if (!tab)
        return;
    const int index = indexOf(tab);
    if (shown && index < 0)
        addTab(tab, spec.get_tag(label_key));
    else if (!shown && index >= 0)
        removeTab(index);
}

void bw_page_analysis::clear_page()
{
    // Not lowered here: until set_up_for_user has run, a change in a menu asks for nothing.
    setting_up = true;
    reset_choice(results.report_choice);
    reset_choice(questions.report_choice);
    reset_choice(security_choice);
    reset_choice(database_choice);
}

// Fits the page to the user who logged on: the content menus, the fixed reports, the visible tabs
// and the links. The flag goes up first and comes down as the last step, since every menu write in
// between sends a signal.
void bw_page_analysis::set_up_for_user(QString settings_text, QString user_details, int type, bw_table* table)
{
    setting_up = true;
    settings = bw_tag_record(settings_text);
    user = bw_tag_record(user_details);
    user_type = type;
    content_table = table;

    QStringList entries;
    if (content_table)
    {
        const QString account = user.get_tag(QStringLiteral("account_id"));
        for (qint64 row = 0; row < content_table->row_count; ++row)
        {
            const QString text = content_table->get_record_at(row);
            // An empty row has no item to offer.
            if (text.isEmpty())
                continue;
            // Types below 4 are offered only the items whose record lists their account; from type
            // 4 on the account is not looked at.
            if (user_type < 4 &&
                !bw_account_filter::record_in_list(text, account, bw_account_filter::empty_id::matches_nothing))
                continue;
            const bw_tag_record record(text);
            const qint64 c_type = record.get_tag_int(QStringLiteral("c_type"));
            // A record without a status counts as -2 and so drops out together with the statuses
            // below 1. Of the rest, only c_type 1 to 3 is offered.
            if (record.get_tag_int(QStringLiteral("status"), -2) < 1 || c_type < 1 || c_type > 3)
                continue;
            // The name stands in front so that sorting the joined text sorts by name, with the
            // bwid deciding between equal names.
            entries << record.get_tag(QStringLiteral("name")) + QStringLiteral("::") +
                           record.get_tag(QStringLiteral("bwid"));
        }
    }
    // Case counts in this order, so "Zebra" comes before "apple".
    entries.sort(Qt::CaseSensitive);

    reset_choice(results.report_choice);
    reset_choice(questions.report_choice);
    for (const QString& entry : qAsConst(entries))
    {
        // Splits the joined text again: the name is what the user sees, and the bwid becomes the
        // item's data, which the request later sends.
        const QStringList parts = entry.split(QStringLiteral("::"));
        if (parts.size() < 2)
            continue;
        if (results.report_choice)
            results.report_choice->addItem(parts.at(0), parts.at(1));
        if (questions.report_choice)
            questions.report_choice->addItem(parts.at(0), parts.at(1));
    }
    reset_choice(security_choice);
    if (security_choice)
    {
        // The data, not the translated label, goes into the request as the id. The labels are
        // therefore free to change, but these strings are not.
        security_choice->addItem(spec.get_tag(QStringLiteral("cancellations_label")), QStringLiteral("Cancellations"));
        security_choice->addItem(spec.get_tag(QStringLiteral("rapid_retakes_label")), QStringLiteral("Rapid_Retakes"));
    }
    reset_choice(database_choice);
    if (database_choice)
    {
        database_choice->addItem(spec.get_tag(QStringLiteral("db_analysis_label")),
                                 QStringLiteral("Database_Analysis"));
        database_choice->addItem(spec.get_tag(QStringLiteral("users_without_results_label")),
                                 QStringLiteral("Users_without_Results"));
    }
    // No report has been asked for yet, so there are no figures to show.
    set_summaries_visible(false);

    // The setting is the lowest user type that sees the tab: with 3, types 3 and above have it.
    show_tab(questions.scroll_area, QStringLiteral("qa_tab_label"),
             settings.get_tag_int(QStringLiteral("reports.show_question_analysis")) <= user_type);
    show_tab(security_tab, QStringLiteral("security_tab_label"),
             settings.get_tag_int(QStringLiteral("reports.show_security_reports")) <= user_type);
    // Here type 2 is the least in any case, however low the setting is.
    show_tab(database_tab, QStringLiteral("database_tab_label"),
             user_type >= 2 && settings.get_tag_int(QStringLiteral("reports.show_database_analysis")) <= user_type);

    // The same kind of threshold decides on the links. The button and the footer go together,
    // because the footer is where the report asked for by the button appears.
    const bool links = settings.get_tag_int(QStringLiteral("reports.show_individual_links")) <= user_type;
    for (results_summary_widgets* summary : summaries())
    {
        if (summary->results_button)
            summary->results_button->setVisible(links);
        if (summary->footer_label)
            summary->footer_label->setVisible(links);
    }
    setting_up = false;
}

// Follows changes to content records while the page is open. The lists run in parallel, type and
// data at the same index, and a surplus in the longer one is ignored.
void bw_page_analysis::update_data(QStringList type_list, QStringList data_list)
{
    // The two content menus as the frame's lists of another table's records.
    QList<bw_form_control> menus;
    for (QComboBox* box : {results.report_choice.data(), questions.report_choice.data()})
    {
        if (!box)
            continue;
        bw_form_control menu;
        menu.type = e_form_control_type::combo_box;
        menu.combo_box = box;
        menus.append(menu);
    }
    // Pointers are taken only once menus is complete, as a further append could move its elements.
    QList<bw_form_control*> lists;
    for (bw_form_control& menu : menus)
        lists.append(&menu);
    const int n = qMin(type_list.size(), data_list.size());
    for (int i = 0; i < n; ++i)
    {
        if (type_list.at(i) != QLatin1String("content_records"))
            continue;
        const bw_pushed_change change(data_list.at(i));
        // What was chosen is noted before the menus change, because afterwards a removed item can
        // no longer be read from them. The flag is raised only within the inner block and gets its
        // former value back at its end, so the select calls further down are not held off by it.
        const QString results_before = results.report_choice ? results.report_choice->currentData().toString() : QString();
        const QString questions_before =
            questions.report_choice ? questions.report_choice->currentData().toString() : QString();
        {
            // The menus' own writes ask for no report.
            QScopedValueRollback<bool> quiet(setting_up, true);
            // An item made inactive or deleted by its status is offered no more either.
            if (change.keys().contains(QStringLiteral("status"))
                && change.data.get_tag_int(QStringLiteral("status"), -2) < 1)
                bw_offered_list::take_out(lists, change.bwid);
            // New items are offered at the next log-on, in their order.
            bw_offered_list::follow(lists, change, nullptr, nullptr);
        }
        // A report of an item that is gone is not left up as if it could be asked for again.
        if (results.report_choice && results_before == change.bwid
            && results.report_choice->currentData().toString() != results_before)
            results_report_select(results.report_choice->currentIndex());
        // Acts only if the item that changed was the chosen one and the choice has really moved
        // away from it. A mere renaming keeps the same data, so the report on the screen stays.
        if (questions.report_choice && questions_before == change.bwid
            && questions.report_choice->currentData().toString() != questions_before)
            qa_report_select(questions.report_choice->currentIndex());
    }
}

// Starts a new results report or empties the tab. The old figures are cleared and the panels
// hidden at once, so nothing of the previous item stands under the new choice while the request is
// on its way.
void bw_page_analysis::results_report_select(int selection)
{
    if (setting_up || !results.report_choice)
        return;
    // An index without an item, such as the -1 of an emptied box, gives an invalid value and is
    // ignored.
    const QVariant data = results.report_choice->itemData(selection);
    if (!data.isValid())
        return;
    // Kept for individual_results, which asks for more about the same item.
    results.content_id = data.toString();
    if (results.analysed_label)
        results.analysed_label->clear();
    if (results.excluded_label)
        results.excluded_label->clear();
    if (results.content_id == QLatin1String("none"))
    {
        if (results.title_label)
            results.title_label->clear();
    }
    else
    {
        if (results.title_label)
            results.title_label->setText(spec.get_tag(QStringLiteral("retrieving_report")));
        // The suffix _e matches no id in summary_rows, so the reply is taken as the report for all
        // the panels and not for a single footer.
        emit call_to_connection_signal(
            command(QStringLiteral("results"), results.content_id, QStringLiteral("<suffix>_e</suffix>")),
            request_timeout_ms);
    }
    // data_available_slot shows the panels again once they hold the new figures.
    set_summaries_visible(false);
}

// The same course as results_report_select, but the choice is not kept, since no later request on
// this tab needs it.
void bw_page_analysis::qa_report_select(int selection)
{
    if (setting_up || !questions.report_choice)
        return;
    const QVariant data = questions.report_choice->itemData(selection);
    if (!data.isValid())
        return;
    for (QLabel* label : {questions.explanation_label.data(), questions.analysed_label.data(),
                          questions.excluded_label.data()})
        if (label)
            label->clear();
    if (data.toString() == QLatin1String("none"))
    {
        if (questions.title_label)
            questions.title_label->clear();
    }
    else
    {
        if (questions.title_label)
            questions.title_label->setText(spec.get_tag(QStringLiteral("retrieving_report")));
        emit call_to_connection_signal(
            command(QStringLiteral("questions"), data.toString(), QStringLiteral("<suffix>_e</suffix>")),
            request_timeout_ms);
    }
    // Includes label 0, so the current version's old text disappears as well; the reply shows
    // again only the labels it has text for.
    for (const QPointer<QLabel>& label : qAsConst(questions.question_labels))
        if (label)
            label->hide();
}

void bw_page_analysis::security_report_select(int selection)
{
    if (setting_up || !security_choice)
        return;
    const QVariant data = security_choice->itemData(selection);
    if (!data.isValid())
        return;
    // Choosing "none" empties the view and sends nothing.
    if (data.toString() == QLatin1String("none"))
    {
        if (security_view)
            security_view->clear();
        return;
    }
    if (security_view)
        security_view->setText(spec.get_tag(QStringLiteral("retrieving_report")));
    // Needs no extra part: the chosen id and the folder say everything about the report.
    emit call_to_connection_signal(command(QStringLiteral("security"), data.toString(), QString()),
                                   request_timeout_ms);
}

void bw_page_analysis::database_report_select(int selection)
{
    if (setting_up || !database_choice)
        return;
    const QVariant data = database_choice->itemData(selection);
    if (!data.isValid())
        return;
    if (data.toString() == QLatin1String("none"))
    {
        if (database_view)
            database_view->clear();
        return;
    }
    if (database_view)
        database_view->setText(spec.get_tag(QStringLiteral("retrieving_report")));
    // These reports carry the no_account tag in their request, which the other folders do not
    // send.
    emit call_to_connection_signal(
        command(QStringLiteral("db"), data.toString(), QStringLiteral("<no_account>1</no_account>")),
        request_timeout_ms);
}

// Answers a click on a panel's button by asking for that panel's own report on the item now shown.
// The button "0_2" leads to the suffix "_0_2", and the same suffix in the reply finds the way back
// to the footer.
void bw_page_analysis::individual_results(QString selection, int)
{
    // content_id is empty before the first choice and after a report that was not found, and then
    // there is no item to ask about.
    if (setting_up || results.content_id.isEmpty())
        return;
    const QList<results_summary_widgets*> all = summaries();
    // Only the footer of the clicked panel says that a report is being fetched; the others keep
    // their text.
    for (int i = 0; i < all.size(); ++i)
        if (selection == QLatin1String(summary_rows[i].id) && all.at(i)->footer_label)
            all.at(i)->footer_label->setText(spec.get_tag(QStringLiteral("retrieving_report")));
    emit call_to_connection_signal(command(QStringLiteral("results"), results.content_id,
                                           QStringLiteral("<suffix>_") + selection + QStringLiteral("</suffix>")),
                                   request_timeout_ms);
}

// Takes in every reply and passes it on by folder. Data of another type, or meant for another
// target, is left alone, and so is a folder the page does not know.
void bw_page_analysis::data_available_slot(QString type, QString data)
{
    if (type != QLatin1String("report_file"))
        return;
    const bw_tag_record reply(data);
    if (reply.get_tag(QStringLiteral("target")) != QLatin1String("reports"))
        return;
    const QString folder = reply.get_tag(QStringLiteral("folder"));
    const bool found = reply.get_tag_int(QStringLiteral("found")) != 0;
    // One text for all the tabs, shown in place of whichever report is missing.
    const QString not_found = spec.get_tag(QStringLiteral("report_not_found"));
    const QList<results_summary_widgets*> all = summaries();
    // A report's name and counts as the server sent them: plain text.
    const auto show_report_heading = [&](QLabel* title, QLabel* analysed, QLabel* excluded) {
        bw_shown_text::set_label(title, reply.get_tag(QStringLiteral("name")), bw_shown_text::outside_text);
        bw_shown_text::set_label(analysed,
                                 spec.get_tag(QStringLiteral("analysed_label")) + QLatin1Char(' ')
                                     + reply.get_tag(QStringLiteral("analysed")),
                                 bw_shown_text::outside_text);
        bw_shown_text::set_label(excluded,
                                 spec.get_tag(QStringLiteral("results_not_included")) + QLatin1Char(' ')
                                     + reply.get_tag(QStringLiteral("results_not_included")),
                                 bw_shown_text::outside_text);
    };

    if (folder == QLatin1String("results"))
    {
        // The single panels are tried first. "_1_0" matches index 4 and fills only that footer,
        // leaving title, figures and animation as they are. A suffix that matches none goes on to
        // the full report.
        const QString suffix = reply.get_tag(QStringLiteral("suffix"));
        for (int i = 0; i < all.size(); ++i)
            if (suffix == QLatin1Char('_') + QLatin1String(summary_rows[i].id))
            {
                if (all.at(i)->footer_label)
                    all.at(i)->footer_label->setText(found ? html(reply.get_tag(QStringLiteral("report"))) : not_found);
                return;
            }
        if (animation_group)
        {
            // Stopped and cleared before the panels are filled again: clear deletes the animations
            // of the previous report, which would otherwise run along with the new ones.
            animation_group->stop();
            animation_group->clear();
        }
        if (!found)
        {
            // With the id gone, individual_results sends nothing for an item that has no report.
            results.content_id.clear();
            if (results.title_label)
                results.title_label->setText(not_found);
            if (results.analysed_label)
                results.analysed_label->clear();
            if (results.excluded_label)
                results.excluded_label->clear();
            return;
        }
        const QString style_sheet = spec.get_tag(QStringLiteral("progress_bar_style_sheet"));
        show_report_heading(results.title_label, results.analysed_label, results.excluded_label);
        // Each panel takes its part of the reply by the same index and is handed the group, which
        // is started only after all eight are filled so that the animations run together.
        for (int i = 0; i < all.size(); ++i)
            results_object->fill_panel(*all.at(i), reply.get_tag(QLatin1String(summary_rows[i].reply_path)),
                                       animation_group, style_sheet);
        set_summaries_visible(true);
        if (animation_group)
            animation_group->start();
        return;
    }

    if (folder == QLatin1String("questions"))
    {
        if (!found)
        {
            if (questions.title_label)
                questions.title_label->setText(not_found);
            for (QLabel* label : {questions.explanation_label.data(), questions.analysed_label.data(),
                                  questions.excluded_label.data()})
                if (label)
                    label->clear();
        }
        else
        {
            show_report_heading(questions.title_label, questions.analysed_label, questions.excluded_label);
            bw_shown_text::set_label(questions.explanation_label, reply.get_tag(QStringLiteral("explanation")),
                                     bw_shown_text::outside_text);
        }
        // The reply counts versions from 0 and the labels count from 1: a current_version of 2
        // means label 3, whose text comes under version_2.
        const qint64 current = reply.get_tag_int(QStringLiteral("current_version")) + 1;
        // The versions are expected without gaps, so the first empty text ends the report. Every
        // label after it is hidden without being looked up, which also removes versions left over
        // from a longer report.
        bool stopped = false;
        for (int n = 1; n < questions.question_labels.size(); ++n)
        {
            QLabel* label = questions.question_labels.at(n);
            if (!label)
                continue;
            if (stopped)
            {
                label->hide();
                continue;
            }
            const QString text = reply.get_tag(QStringLiteral("version_") + QString::number(n - 1));
            if (text.isEmpty())
            {
                label->hide();
                stopped = true;
                continue;
            }
            // The current version is shown in label 0 at the top and not in its own place, where
            // it would appear twice. The top handle gets its number, so with n at 3 the caption
            // names version 3.
            if (n == current)
            {
                label->hide();
                if (questions.handle)
                    questions.handle->set_text(spec.get_tag(QStringLiteral("qa_current_version"))
                                                   .replace(QStringLiteral("__version_number__"), QString::number(n)));
                if (QLabel* first = questions.question_labels.at(0))
                {
                    first->setText(html(text));
                    first->show();
                }
            }
            else
            {
                // Any other version stays under its own handle, whose caption was set once in the
                // constructor.
                label->setText(html(text));
                label->show();
            }
        }
        return;
    }

    if (folder == QLatin1String("security"))
    {
        // A missing report replaces the note that one is being fetched, so the view never goes on
        // waiting.
        if (security_view)
            security_view->setText(found ? reply.get_tag(QStringLiteral("report")) : not_found);
        return;
    }
    if (folder == QLatin1String("db"))
    {
        // The body is wrapped by html here, while the text for a missing report is shown as it is.
        if (database_view)
            database_view->setText(found ? html(reply.get_tag(QStringLiteral("report"))) : not_found);
    }
}

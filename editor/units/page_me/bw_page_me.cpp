// The user's own page: construction, the start page, the full page with its
// panels, the page buttons and clearing.
#include "bw_page_me.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "bw_label.h"
#include "bw_splitter.h"
#include "bw_splitter_handle.h"
#include "bw_time_scale.h"
#include "bw_tool_button.h"
#include "editor_version.h"

namespace
{
// One page button: the page name it asks for, its icon file and the spec tag that holds its label.
// The page name is also what display_page looks up in page_list and builds the button's object
// name from.
struct page_button
{
    const char* page;
    const char* icon;
    const char* text_key;
};

// The page buttons of the full page, in the order they are shown.
const page_button page_buttons[] = {
    {"page_content", "resources/content.png", "content_button"},
    {"page_users", "resources/users.png", "users_button"},
    {"page_user_groups", "resources/groups.png", "usergroups_button"},
    {"page_accounts", "resources/organizations.png", "accounts_button"},
    {"page_analysis", "resources/reports.png", "analysis_button"},
    {"page_database", "resources/database.png", "database_button"},
    {"page_logs", "resources/logs.png", "logs_button"},
    {"page_help", "resources/help.png", "help_button"},
};

// A version text without its last two characters ("4.3.000" reads "4.3.0").
QString short_version(const QString& version)
{
    // QString::left returns the whole string for a negative count, so the length is held at 0 or
    // more: a one-character version gives an empty text, not itself.
    return version.left(qMax(0, version.size() - 2));
}

QLabel* small_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // A font sized in pixels reports a point size of -1, and setPointSize needs a value above
    // zero. The floor turns -3 into 1, while a 9 point font becomes 7.
    font.setPointSize(qMax(1, font.pointSize() - 2));
    label->setFont(font);
    label->setAlignment(Qt::AlignRight);
    return label;
}
} // namespace

bw_page_me::bw_page_me(QWidget* parent, QString spec_text) : QScrollArea(parent), spec(spec_text)
{
    // The start page needs nothing but the spec, which the initialiser list has already filled, so
    // it can be built before the lists and texts below are read.
    display_help_links();
    exam_status_list = spec.get_tag_list_skip_empty(QStringLiteral("exam_status_list"), QStringLiteral("|"));
    logged_on_list = spec.get_tag_list_skip_empty(QStringLiteral("logged_on_list"), QStringLiteral("|"));
    platform_list = spec.get_tag_list_skip_empty(QStringLiteral("platform_list"), QStringLiteral(","));
    agent_list = spec.get_tag_list_skip_empty(QStringLiteral("agent_list"), QStringLiteral(","));
    user_type_titles = QStringLiteral("0,1,2,3,4,5").split(QLatin1Char(','));
    status_panel.text = spec.get_tag(QStringLiteral("normal_status"));
    heading_texts.live = spec.get_tag(QStringLiteral("live_heading"));
    heading_texts.paused = spec.get_tag(QStringLiteral("paused_heading"));
    heading_texts.last_contact = spec.get_tag(QStringLiteral("last_contact"));
    heading_texts.today = spec.get_tag(QStringLiteral("today"));
    heading_texts.yesterday = spec.get_tag(QStringLiteral("yesterday"));
    heading_texts.percent_correct = spec.get_tag(QStringLiteral("percent_correct"));
}

bw_page_me::~bw_page_me()
{
    // Rows made while their panel was not on show hold widgets nobody owns yet.
    for (QList<live_row>* rows : {&live_rows, &paused_rows})
    {
        // The destructor body runs before the members and the base class go, so the row lists can
        // still be walked here.
        for (live_row& row : *rows)
        {
            for (QWidget* widget : std::initializer_list<QWidget*>{
                     row.exam_label, row.name_button, row.log_on_label, row.started_label, row.last_contact_label,
                     row.percent_label, row.progress_bar, row.pause_button, row.finish_button})
            {
                // A widget with a parent is deleted by that parent. Deleting only the parentless
                // ones frees the rows that were never placed and leaves the rest to Qt.
                if (widget && !widget->parent())
                    delete widget;
            }
        }
    }
}

QDateTime bw_page_me::current_time() const
{
    return QDateTime::currentDateTime();
}

QString bw_page_me::question_title() const
{
    return spec.get_tag(QStringLiteral("application_title")) + QStringLiteral(": ") + connection_name;
}

QString bw_page_me::version_text() const
{
    return spec.get_tag(QStringLiteral("editor_version")) + QLatin1Char(' ') + short_version(editor_version);
}

// Every face of the page starts here with an empty widget, layout and splitter. Whatever stood
// before is torn down first, so the start page and the full page can follow each other in either
// order. Callers then fill page_layout, and must do so after this call, because the old layout is
// gone.
void bw_page_me::create_page_widget()
{
    if (page_widget)
        delete_page_widgets();
    page_widget = new QWidget(viewport());
    page_widget->setBackgroundRole(QPalette::Light);
    page_layout = new QVBoxLayout(page_widget);
    page_splitter = new bw_splitter(page_widget);
    page_splitter->setOrientation(Qt::Vertical);
    page_splitter->setChildrenCollapsible(false);
    // The scroll area now owns the page and, being told to resize it, fits it to the viewport's
    // width; that is why no horizontal bar is needed.
    setWidget(page_widget);
    setWidgetResizable(true);
    // A short page (a tutor's, the personal database's) has nothing to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Takes down the current face together with its panels. Deletion is left to the event loop, so a
// handler still running in one of these widgets can return first. The panels are found by their
// pointers and not by their shown flags, so those flags may change before or after.
void bw_page_me::delete_page_widgets()
{
    for (me_panel* panel : {&live_panel, &paused_panel, &users_panel, &status_panel, &system_panel})
    {
        // The live and paused grids get no call of their own: build_panel put each grid inside
        // panel.layout, which deletes it as its child.
        if (panel != &live_panel && panel != &paused_panel && panel->grid)
            panel->grid->deleteLater();
        if (panel->layout)
            panel->layout->deleteLater();
        if (panel->widget)
            panel->widget->deleteLater();
        if (panel->heading)
            panel->heading->deleteLater();
    }
    if (page_layout)
        page_layout->deleteLater();
    // A guarded pointer stays set until the object is really deleted, so it is nulled by hand to
    // keep the dying layout from being used meanwhile.
    page_layout = nullptr;
    if (page_splitter)
        page_splitter->deleteLater();
    page_splitter = nullptr;
    if (page_widget)
    {
        // QScrollArea deletes the widget it holds as soon as setWidget is given another. Taking
        // the page out first leaves its deletion to deleteLater.
        takeWidget();
        page_widget->deleteLater();
        page_widget = nullptr;
    }
}

// Makes one tool button for each "button" record in the spec's help_link_buttons, up to the first
// empty record or twenty buttons. The buttons are children of page_widget, so create_page_widget
// must have run. The caller needs the returned count to decide whether the grid goes into a layout
// or is deleted.
int bw_page_me::make_help_link_grid(QGridLayout* grid)
{
    const bw_tag_record buttons(spec.get_tag(QStringLiteral("help_link_buttons")));
    int position = 0;
    int made = 0;
    while (made < 20)
    {
        // The loop never changes position itself; it relies on read_tag_at to move it past the
        // record just read.
        const bw_tag_record button(buttons.read_tag_at(QStringLiteral("button"), position));
        if (button.data.isEmpty())
            break;
        auto* tool = new bw_tool_button(button.get_tag(QStringLiteral("name")), page_widget,
                                        QStringLiteral("resources/empty_video.png"), 30, 30,
                                        button.get_tag(QStringLiteral("link")), 1);
        tool->setToolTip(button.get_tag(QStringLiteral("tooltip")));
        connect(tool, &bw_tool_button::click_signal, this, &bw_page_me::change_view);
        grid->addWidget(tool, made / 4, made % 4, Qt::AlignCenter);
        ++made;
    }
    return made;
}

// Builds the start page, from top to bottom the owl, the help links if the spec has some, the help
// button and the version. It reads only the spec, so it works without a connection and after
// clear_page has emptied the settings.
void bw_page_me::display_help_links()
{
    create_page_widget();
    if (!page_widget)
        return;
    auto* column = new QVBoxLayout;
    column->addStretch(2);
    auto* owl = new QLabel(page_widget);
    owl->setPixmap(QPixmap(QStringLiteral("resources/owl.png")));
    owl->setAlignment(Qt::AlignCenter);
    column->addWidget(owl);
    column->addStretch(2);

    auto* grid = new QGridLayout;
    // A grid passed to addLayout belongs to the column from then on. One without buttons is never
    // passed on, so the else branch has to delete it.
    if (make_help_link_grid(grid) > 0)
    {
        column->addStretch(0);
        column->addLayout(grid);
        column->addStretch(0);
    }
    else
        delete grid;

    column->addStretch(2);
    auto* help = new bw_tool_button(spec.get_tag(QStringLiteral("help_button")), page_widget,
                                    QStringLiteral("resources/help.png"), 120, 100, QStringLiteral("page_help"), 0);
    help->setObjectName(QStringLiteral("page_help_button"));
    connect(help, &bw_tool_button::click_signal, this, &bw_page_me::change_view);
    column->addWidget(help, 0, Qt::AlignCenter);
    column->addWidget(small_label(version_text(), page_widget));
    page_layout->addLayout(column);
}

// Adds one panel as the next section of page_splitter and uses the splitter handle above it as its
// heading. It fills in the panel's widget, grid, layout and heading, so rows can be placed and
// headings refreshed only after this call.
void bw_page_me::build_panel(me_panel& panel, const QString& heading, const QString& colour)
{
    panel.widget = new QWidget(page_splitter);
    panel.grid = new QGridLayout;
    panel.layout = new QVBoxLayout(panel.widget);
    panel.layout->addLayout(panel.grid);
    panel.layout->addStretch(0);
    // No taller than its rows: the splitter shared the page's height among
    // the panels alike, which left a short list with its share blank under it.
    panel.widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    page_splitter->addWidget(panel.widget);
    // QSplitter's handle with index i stands before widget i, so the last index gives the bar
    // above the panel just added. Handle 0 is always hidden, which is why display_page adds the
    // button block before the first panel. The cast gives null for another kind of handle, and the
    // panel then has no heading.
    panel.heading = qobject_cast<bw_splitter_handle*>(page_splitter->handle(page_splitter->count() - 1));
    if (panel.heading)
        panel.heading->set_text_and_colour(heading, colour);
}

// Builds the full page: page buttons, help links, the panels whose shown flag is set, and the
// bottom row. Rows already held in the lists are placed into the new panels. page_list, settings
// and the shown flags are read here, so they must be set before the call; a later change to them
// needs another call to show.
void bw_page_me::display_page()
{
    create_page_widget();
    if (!page_widget)
        return;

    auto* button_row = new QHBoxLayout;
    button_row->addStretch(1);
    for (const page_button& entry : page_buttons)
    {
        const QString page = QString::fromLatin1(entry.page);
        // The help button is offered whatever page_list holds; the others appear only if their
        // page name is in it.
        if (page != QLatin1String("page_help") && !page_list.contains(page))
            continue;
        auto* button = new bw_tool_button(spec.get_tag(QString::fromLatin1(entry.text_key)), page_widget,
                                          QString::fromLatin1(entry.icon), 120, 100, page, 0);
        button->setObjectName(page + QStringLiteral("_button"));
        connect(button, &bw_tool_button::click_signal, this, &bw_page_me::change_view);
        button_row->addWidget(button);
        button_row->addStretch(1);
    }

    auto* help_grid = new QGridLayout;
    int help_links = 0;
    if (page_list.contains(QStringLiteral("help_links")))
        help_links = make_help_link_grid(help_grid);

    logged_on_label = new QLabel(page_widget);
    show_logged_on_as();
    auto* bottom_row = new QHBoxLayout;
    bottom_row->addWidget(logged_on_label);
    bottom_row->addStretch(0);
    // The personal database, or a server that gave no number: no empty line.
    QString versions = version_text();
    // A server number of one or two characters also shortens to nothing and leaves the line out,
    // just as a missing one does.
    const QString server_version = short_version(settings.get_tag(QStringLiteral("server_version_number")));
    if (!server_version.isEmpty())
        versions += QLatin1Char('\n') + spec.get_tag(QStringLiteral("server_version")) + QLatin1Char(' ') + server_version;
    bottom_row->addWidget(small_label(versions, page_widget));

    auto* top_block = new QWidget(page_splitter);
    if (help_links > 0)
    {
        auto* top_layout = new QVBoxLayout(top_block);
        top_layout->addLayout(button_row);
        top_layout->addStretch(0);
        top_layout->addLayout(help_grid);
        top_layout->addStretch(0);
    }
    else
    {
        // Without help links the button row becomes the block's own layout and the height is
        // capped at 150 pixels. The unused grid was given to no layout, so it is deleted here.
        top_block->setLayout(button_row);
        delete help_grid;
        top_block->setMaximumHeight(150);
    }
    // The button block has to be section 0: the collapse and stretch settings further down count
    // on it.
    page_splitter->addWidget(top_block);

    if (live_panel.shown)
    {
        // The heading is passed empty and left to the refresh call after it, since the handle that
        // carries it exists only once build_panel has run.
        build_panel(live_panel, QString(), QStringLiteral("ffe8e8"));
        refresh_live_heading();
        for (int i = 0; i < live_rows.size(); ++i)
            place_live_row(live_rows[i], live_panel, 2 * i);
        // The column count grows as rows are placed, so the stretch is set after them.
        for (int column = 0; column < live_panel.grid->columnCount(); ++column)
            live_panel.grid->setColumnStretch(column, 3);
    }
    if (paused_panel.shown)
    {
        build_panel(paused_panel, QString(), QStringLiteral("ffffd0"));
        refresh_paused_heading();
        for (int i = 0; i < paused_rows.size(); ++i)
            place_live_row(paused_rows[i], paused_panel, 2 * i);
    }
    update_row_buttons();
    if (users_panel.shown)
    {
        build_panel(users_panel, QString(), QStringLiteral("e0ffe0"));
        refresh_users_heading();
        build_users_grid();
    }
    if (status_panel.shown)
    {
        build_panel(status_panel, QString(), QStringLiteral("e8e8ff"));
        refresh_status_heading();
        build_status_grid();
    }
    if (system_panel.shown)
    {
        build_panel(system_panel, spec.get_tag(QStringLiteral("system_heading")), QStringLiteral("ffe8e8"));
        build_system_panel();
    }

    page_splitter->setCollapsible(0, false);
    page_splitter->setStretchFactor(0, 1);
    // The panels may be folded away, the buttons may not. With the live, users and system panels
    // on show the stretch factors are 1, 9, 9 and 0, so the lists come before the buttons and the
    // system panel when height is shared out.
    for (int index = 1; index < page_splitter->count(); ++index)
    {
        page_splitter->setCollapsible(index, true);
        if (page_splitter->widget(index) != system_panel.widget)
            page_splitter->setStretchFactor(index, 9);
    }
    page_layout->addWidget(page_splitter, 1);
    // The room the panels leave stays above the bottom row.
    page_layout->addStretch(1);
    page_layout->addLayout(bottom_row);
}

void bw_page_me::build_users_grid()
{
    QGridLayout* grid = users_panel.grid;
    const QStringList headings = spec.get_tag_list(QStringLiteral("user_headings_list"), QStringLiteral(","));
    if (headings.size() > 5)
    {
        user_row& h = user_heading_row;
        // A label is made only where none exists, so a heading still held from before is placed
        // again and not made twice. clear_page removes them all.
        if (!h.name_label)
            h.name_label = new bw_label(headings.at(0), users_panel.widget, QString());
        if (!h.type_label)
            h.type_label = new QLabel(headings.at(1), users_panel.widget);
        if (!h.account_label)
            h.account_label = new bw_label(headings.at(2), users_panel.widget, QString());
        if (!h.host_label)
            h.host_label = new QLabel(headings.at(3), users_panel.widget);
        if (!h.exam_label)
            h.exam_label = new QLabel(headings.at(4), users_panel.widget);
        if (!h.inactivity_label)
            h.inactivity_label = new QLabel(headings.at(5), users_panel.widget);
        // The name heading spans columns 0 and 1, so the second heading goes to column 2 and six
        // headings cover seven columns.
        grid->addWidget(h.name_label, 0, 0, 1, 2);
        grid->addWidget(h.type_label, 0, 2);
        grid->addWidget(h.account_label, 0, 3);
        grid->addWidget(h.host_label, 0, 4);
        grid->addWidget(h.exam_label, 0, 5);
        grid->addWidget(h.inactivity_label, 0, 6);
    }
    for (int i = 0; i < user_rows.size(); ++i)
        place_user_row(user_rows[i], i + 2);
    // Column 0 gets no share of spare width and stays as narrow as its contents; the other six
    // share it equally.
    grid->setColumnStretch(0, 0);
    for (int column = 1; column < 7; ++column)
        grid->setColumnStretch(column, 1);
    grid->setVerticalSpacing(0);
    grid->setRowMinimumHeight(1, 10);
}

// Follows the pattern of build_users_grid with one column more: seven headings over eight columns,
// the first spanning two, and server i on line i + 2. Fewer than seven headings leave the heading
// line empty.
void bw_page_me::build_status_grid()
{
    QGridLayout* grid = status_panel.grid;
    const QStringList headings = spec.get_tag_list_skip_empty(QStringLiteral("server_headings_list"), QStringLiteral(","));
    if (headings.size() >= 7)
    {
        server_row& h = server_heading_row;
        if (!h.id_label)
            h.id_label = new bw_label(headings.at(0), status_panel.widget, QString());
        if (!h.users_label)
            h.users_label = new QLabel(headings.at(1), status_panel.widget);
        if (!h.services_label)
            h.services_label = new QLabel(headings.at(2), status_panel.widget);
        if (!h.hosts_label)
            h.hosts_label = new QLabel(headings.at(3), status_panel.widget);
        if (!h.mean_label)
            h.mean_label = new QLabel(headings.at(4), status_panel.widget);
        if (!h.max_label)
            h.max_label = new QLabel(headings.at(5), status_panel.widget);
        if (!h.errors_label)
            h.errors_label = new QLabel(headings.at(6), status_panel.widget);
        grid->addWidget(h.id_label, 0, 0, 1, 2);
        grid->addWidget(h.users_label, 0, 2);
        grid->addWidget(h.services_label, 0, 3);
        grid->addWidget(h.hosts_label, 0, 4);
        grid->addWidget(h.mean_label, 0, 5);
        grid->addWidget(h.max_label, 0, 6);
        grid->addWidget(h.errors_label, 0, 7);
    }
    for (int i = 0; i < server_rows.size(); ++i)
        place_server_row(server_rows[i], i + 2);
    grid->setColumnStretch(0, 0);
    for (int column = 1; column < 8; ++column)
        grid->setColumnStretch(column, 1);
    grid->setVerticalSpacing(0);
    grid->setRowMinimumHeight(1, 10);
}

// Makes the three labels with their activity bars and the timers that drive them. Labels and bars
// belong to the panel's widget, so build_panel must have run for system_panel.
void bw_page_me::build_system_panel()
{
    auto& w = system_widgets;
    // A bar whose deletion is pending still counts: the panel is made once per log-on.
    if (w.live_pulse_bar)
        return;
    QGridLayout* grid = system_panel.grid;
    auto label = [this](const char* key) {
        auto* l = new QLabel(spec.get_tag(QString::fromLatin1(key)), system_panel.widget);
        l->setAlignment(Qt::AlignRight);
        return l;
    };
    auto bar = [this] {
        auto* b = new QProgressBar(system_panel.widget);
        b->setRange(0, 6);
        b->setValue(0);
        b->setTextVisible(false);
        b->setMaximumHeight(10);
        return b;
    };
    w.system_result_label = label("system_result_label");
    w.live_pulse_bar = bar();
    w.user_info_label = label("user_info_label");
    w.user_pulse_bar = bar();
    w.status_info_label = label("status_info_label");
    w.status_pulse_bar = bar();
    grid->addWidget(w.system_result_label, 0, 0);
    grid->addWidget(w.live_pulse_bar, 0, 1);
    grid->addWidget(w.user_info_label, 0, 2);
    grid->addWidget(w.user_pulse_bar, 0, 3);
    grid->addWidget(w.status_info_label, 0, 4);
    grid->addWidget(w.status_pulse_bar, 0, 5);

    // The timers are children of the page object and not of the panel, so tearing down a panel
    // does not delete them. One that still exists is kept as it is, because a second connection
    // would fire its slot twice per timeout. They are only prepared here, not started.
    auto timer = [this](QPointer<QTimer>& t, void (bw_page_me::*slot)()) {
        if (t)
            return;
        t = new QTimer(this);
        t->setInterval(bw_time_scale::ms(20));
        connect(t, &QTimer::timeout, this, slot);
    };
    timer(w.live_timer, &bw_page_me::live_info_pulse);
    timer(w.user_timer, &bw_page_me::user_info_pulse);
    timer(w.status_timer, &bw_page_me::status_info_pulse);
}

void bw_page_me::change_view(QString id, int type)
{
    // Type 1 marks a link, which the desktop opens outside the program. With another type the id
    // is a page name and is passed on unchanged for the listener to switch to.
    if (type == 1)
    {
        // Our help links name files beside the program; others are web addresses.
        QDesktopServices::openUrl(
            QUrl::fromUserInput(id, bw_tag_record::program_folder(), QUrl::AssumeLocalFile));
        return;
    }
    emit view_change_button(id);
}

// Brings the page back to its state before a log-on. Row widgets are removed before their lists
// are cleared, because the lists are what leads to them; then the start page replaces the current
// face, and the remaining values are reset. page_list and the connection's name are left as they
// are.
void bw_page_me::clear_page()
{
    settings.data.clear();
    counts_only = false;
    for (live_row& row : live_rows)
        remove_live_row_widgets(row);
    live_rows.clear();
    // The index maps each bwid to a position in the list just emptied. Marked invalid, it is
    // rebuilt before its next use and gives no stale positions.
    live_index.valid = false;
    banned_list.clear();
    for (live_row& row : paused_rows)
        remove_live_row_widgets(row);
    paused_rows.clear();
    paused_index.valid = false;
    for (user_row& row : user_rows)
        remove_user_row_widgets(row);
    user_rows.clear();
    remove_user_row_widgets(user_heading_row);
    for (server_row& row : server_rows)
        remove_server_row_widgets(row);
    server_rows.clear();
    remove_server_row_widgets(server_heading_row);

    auto& w = system_widgets;
    for (QTimer* timer : {w.live_timer.data(), w.user_timer.data(), w.status_timer.data()})
    {
        if (timer)
        {
            // Deletion waits for the event loop, so the timer is stopped at once to keep it from
            // pulsing a bar that is going as well.
            timer->stop();
            timer->deleteLater();
        }
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{w.system_result_label, w.user_info_label, w.status_info_label,
                                                          w.live_pulse_bar, w.user_pulse_bar, w.status_pulse_bar})
    {
        if (widget)
            widget->deleteLater();
    }

    // This also deletes the panels' own widgets and layouts, through create_page_widget.
    display_help_links();

    date_format.clear();
    user_account_id.clear();
    connection_address.clear();
    status_panel.count_3 = 0;
    // The same text the constructor sets, so a new connection starts from the normal status.
    status_panel.text = spec.get_tag(QStringLiteral("normal_status"));
    users_panel.count_1 = 0;
    users_panel.count_2 = 0;
    user_type = 0;
    // A new connection may belong to another service.
    status_service_name.clear();
    // display_page builds only panels with this flag set, so the next full page has none until
    // they are switched on again.
    for (me_panel* panel : {&live_panel, &paused_panel, &users_panel, &status_panel, &system_panel})
        panel->shown = false;
}

// Construction of the dock in its build steps, closing it, its saved display
// settings, and the message box and progress window it shows for its pages.
#include "bw_dock.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include "bw_page_tabs.h"
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "bw_connect.h"
#include "bw_message.h"
#include "bw_page_accounts.h"
#include "bw_page_analysis.h"
#include "bw_page_content.h"
#include "bw_page_database.h"
#include "bw_page_factory.h"
#include "bw_page_help.h"
#include "bw_page_logs.h"
#include "bw_page_me.h"
#include "bw_page_user_groups.h"
#include "bw_page_users.h"
#include "bw_progress_window.h"

namespace
{
// The page's scroll area. A plain one scrolls on a focus move to bring the
// whole new focus and 50 pixels around it into sight, so a Tab moved the
// fields under the pointer and the next click landed on the wrong one; this
// one scrolls only when the new focus is wholly out of sight, and no further
// than needed.
class page_scroll_area : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override
    {
        if (!QWidget::focusNextPrevChild(next))
            return false;
        QWidget* focus = focusWidget();
        if (focus && widget() && widget()->isAncestorOf(focus))
        {
            const QRect place(focus->mapTo(viewport(), QPoint(0, 0)), focus->size());
            if (!viewport()->rect().intersects(place))
                ensureWidgetVisible(focus, 0, 0);
        }
        return true;
    }
};

// The rows of the page table that differ only in data: section, title key and
// icon file follow from the object name.
struct page_row
{
    const char* name;
    const char* section;
    const char* title_key;
};

const page_row page_table[] = {
    {"page_me", "me_spec", "page_me_name"},
    {"page_content", "content_spec", "page_content_name"},
    {"page_users", "user_spec", "page_users_name"},
    {"page_user_groups", "user_groups_spec", "page_usergroups_name"},
    {"page_accounts", "accounts_spec", "page_accounts_name"},
    {"page_analysis", "analysis_spec", "page_analysis_name"},
    {"page_database", "database_spec", "page_database_name"},
    {"page_logs", "logs_spec", "page_logs_name"},
    {"page_help", "help_spec", "page_help_name"},
};

QString element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}
}

bw_dock::bw_dock(QString title, QWidget* parent, QString specification_text, QList<bw_connect*> connection_list,
                 QString last_connection_id, QString display_settings, bw_page_factory* factory)
    : QDockWidget(title, parent)
{
    join_window(SIGNAL(bw_dock_closed(bw_dock*)), SLOT(dock_closed(bw_dock*)));
    // Other parts find a dock by this name.
    setObjectName(QStringLiteral("bw_dock"));
    keep_arguments(specification_text, connection_list, last_connection_id);
    make_inner_widget();
    make_message_box();
    bw_page_factory plain_factory;
    build_pages(display_settings, factory ? factory : &plain_factory);
    make_status_controls();
    make_page_combo();
    lay_out();
    join_window(SIGNAL(tell_window_minimum_size(QSize)), SLOT(reset_size_minimum(QSize)));
    show_first_connection();
    progress_window = new bw_progress_window(this);
}

void bw_dock::join_window(const char* signal, const char* window_slot)
{
    // The window's class is not known here (it includes this one), so its
    // slots are found by name, and only when it has them. The slot text
    // starts with the code that SLOT puts before the signature.
    QWidget* window = parentWidget();
    if (window && window->metaObject()->indexOfSlot(window_slot + 1) >= 0)
        connect(this, signal, window, window_slot);
}

void bw_dock::keep_arguments(const QString& specification_text, const QList<bw_connect*>& connection_list,
                             const QString& last_connection_id)
{
    specification.data = specification_text;
    current_connection = -1;
    for (bw_connect* connection : connection_list)
        connections.append(connection);
    connection_id = last_connection_id;
}

void bw_dock::make_inner_widget()
{
    inner_widget = new QWidget;
    setWidget(inner_widget);
}

void bw_dock::make_message_box()
{
    // The connection's name joins the title once one is shown.
    message_box = new bw_message(nullptr,
                                 specification.get_tag(QStringLiteral("application_title")) + QStringLiteral(": "),
                                 specification.get_tag(QStringLiteral("ok_button")));
}

void bw_dock::build_pages(const QString& display_settings, bw_page_factory* factory)
{
    // Every page's text ends with the same tail.
    const QString tail = element(QStringLiteral("application_title"),
                                 specification.get_tag(QStringLiteral("application_title")))
                         + element(QStringLiteral("shading_opacity"),
                                   specification.get_tag(QStringLiteral("shading_opacity")));

    QList<QWidget*> built;
    for (const page_row& row : page_table)
    {
        const QString name = QString::fromLatin1(row.name);
        const QString section_key = QString::fromLatin1(row.section);
        const QString section = specification.get_tag(section_key);
        if (section.isEmpty())
            continue;
        QString spec = element(section_key, section) + tail;
        if (name == QLatin1String("page_content"))
        {
            // The results tab of the content page reads the analysis texts.
            spec = element(section_key, section)
                   + element(QStringLiteral("analysis_spec"), specification.get_tag(QStringLiteral("analysis_spec")))
                   + tail
                   + element(QStringLiteral("local_preview_port"),
                             specification.get_tag(QStringLiteral("local_preview_port")));
        }
        QWidget* page = make_page(name, spec, display_settings, factory);
        if (!page)
            continue;
        page->setObjectName(name);
        built.append(page);
        view_entries.append(view_entry{name, specification.get_tag(QString::fromLatin1(row.title_key)),
                                       QIcon(QStringLiteral("resources/") + name + QStringLiteral(".png"))});
    }

    page_stack = new QStackedWidget(this);
    for (QWidget* page : built)
        page_stack->addWidget(page);
    // The page on show alone sets the room the view needs.
    auto fit = [this] {
        QList<QWidget*> pages;
        for (int i = 0; i < page_stack->count(); ++i)
            pages.append(page_stack->widget(i));
        bw_page_tabs::fit_shown_page(page_stack->currentWidget(), pages);
    };
    connect(page_stack.data(), &QStackedWidget::currentChanged, this, fit);
    fit();
}

QWidget* bw_dock::make_page(const QString& name, const QString& spec, const QString& display_settings,
                            bw_page_factory* factory)
{
    // Each page is joined to the dock once, for its whole life.
    if (name == QLatin1String("page_me"))
    {
        page_me = factory->make_page_me(this, spec);
        connect(page_me, &bw_page_me::view_change_button, this, &bw_dock::combo_change);
        connect(page_me, &bw_page_me::msg_display, this, &bw_dock::display_message);
        connect(page_me, &bw_page_me::user_link, this, &bw_dock::user_link);
        return page_me;
    }
    if (name == QLatin1String("page_content"))
    {
        page_content = factory->make_page_content(this, spec, display_settings);
        connect(page_content, &bw_page_content::msg_display, this, &bw_dock::display_message);
        connect(page_content, &bw_page_content::notice_display, this, &bw_dock::display_notice);
        connect(page_content, &bw_page_content::show_progress, this, &bw_dock::show_progress_window);
        connect(page_content, &bw_page_content::move_progress, this, &bw_dock::move_progress_window);
        return page_content;
    }
    if (name == QLatin1String("page_users"))
    {
        page_users = factory->make_page_users(this, spec, display_settings);
        connect(page_users, &bw_page_users::msg_display, this, &bw_dock::display_message);
        connect(page_users, &bw_page_users::notice_display, this, &bw_dock::display_notice);
        if (page_me)
        {
            connect(page_me, &bw_page_me::live_user_info, page_users, &bw_page_users::live_user_info_slot);
            connect(page_users, &bw_page_users::get_live_user_info, page_me, &bw_page_me::get_live_user_info_slot);
        }
        return page_users;
    }
    if (name == QLatin1String("page_user_groups"))
    {
        page_user_groups = factory->make_page_user_groups(this, spec, display_settings);
        connect(page_user_groups, &bw_page_user_groups::msg_display, this, &bw_dock::display_message);
        connect(page_user_groups, &bw_page_user_groups::notice_display, this, &bw_dock::display_notice);
        return page_user_groups;
    }
    if (name == QLatin1String("page_accounts"))
    {
        page_accounts = factory->make_page_accounts(this, spec, display_settings);
        connect(page_accounts, &bw_page_accounts::msg_display, this, &bw_dock::display_message);
        connect(page_accounts, &bw_page_accounts::notice_display, this, &bw_dock::display_notice);
        return page_accounts;
    }
    if (name == QLatin1String("page_analysis"))
    {
        page_analysis = factory->make_page_analysis(this, spec);
        connect(page_analysis, &bw_page_analysis::msg_display, this, &bw_dock::display_message);
        return page_analysis;
    }
    if (name == QLatin1String("page_database"))
    {
        page_database = factory->make_page_database(this, spec);
        connect(page_database, &bw_page_database::msg_display, this, &bw_dock::display_message);
        connect(page_database, &bw_page_database::notice_display, this, &bw_dock::display_notice);
        return page_database;
    }
    if (name == QLatin1String("page_logs"))
    {
        page_logs = factory->make_page_logs(this, spec);
        connect(page_logs, &bw_page_logs::msg_display, this, &bw_dock::display_message);
        return page_logs;
    }
    if (name == QLatin1String("page_help"))
    {
        page_help = factory->make_page_help(this, spec, display_settings);
        connect(page_help, &bw_page_help::msg_display, this, &bw_dock::display_message);
        return page_help;
    }
    return nullptr;
}

void bw_dock::make_status_controls()
{
    connection_combo = new QComboBox(this);
    connection_combo->setFocusPolicy(Qt::NoFocus);

    status_progress = new QProgressBar(this);
    status_progress->setTextVisible(false);
    status_progress->setRange(0, 300);
    status_progress->setValue(0);

    status_label = new QLabel(this);

    connect_button = new QPushButton(this);
    connect_button->setFocusPolicy(Qt::NoFocus);
    connect(connect_button, &QPushButton::clicked, this, &bw_dock::connection_button_press);
}

void bw_dock::make_page_combo()
{
    page_combo = new QComboBox(this);
    page_combo->setFocusPolicy(Qt::NoFocus);
    // The full list is offered once a connection state is known.
    if (!view_entries.isEmpty())
    {
        const view_entry& first = view_entries.first();
        page_combo->addItem(first.icon, first.title, first.name);
        page_combo->setCurrentIndex(0);
    }
    page_combo->setStyleSheet(QStringLiteral("QComboBox {padding-left: 8px;} \nQComboBox QAbstractItemView::item { \n"
                                             " padding-top: 12px;\n padding-bottom: 12px;\n }"));
    page_combo->setView(new QListView(page_combo));
    page_combo->setIconSize(QSize(32, 27));
    QFont combo_font = page_combo->font();
    combo_font.setPointSize(combo_font.pointSize() + 2);
    page_combo->setFont(combo_font);
    page_combo->view()->setFont(combo_font);
    join_page_combo(true);
}

void bw_dock::lay_out()
{
    auto* grid = new QGridLayout;
    grid->addWidget(page_combo, 0, 0);
    grid->setColumnStretch(0, 2);
    grid->addWidget(new QLabel(this), 0, 1);
    grid->setColumnMinimumWidth(1, 30);
    grid->addWidget(new QLabel(specification.get_tag(QStringLiteral("dock_connection_label")) + QLatin1Char(' '), this),
                    0, 2);
    grid->addWidget(connection_combo, 0, 3);
    grid->setColumnStretch(3, 2);
    grid->addWidget(status_progress, 0, 4);
    grid->addWidget(status_label, 0, 4);
    grid->setColumnStretch(4, 1);
    grid->addWidget(connect_button, 0, 5);

    // A page wider or taller than the window scrolls rather than being cut
    // off, so the window keeps the size it is given, down to its minimum.
    auto* scroll = new page_scroll_area(this);
    scroll->setObjectName(QStringLiteral("page_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page_stack);

    auto* box = new QVBoxLayout;
    box->addLayout(grid);
    box->addWidget(scroll);
    inner_widget->setLayout(box);
}

void bw_dock::show_first_connection()
{
    if (connection_id.isEmpty() && !connections.isEmpty() && connections.first())
        connection_id = connections.first()->connection_record.get_tag(QStringLiteral("connection_id"));

    update_connections_menu();
    connection_menu_change(connection_id);
}

bw_dock::~bw_dock()
{
    for (const QPointer<bw_connect>& connection : qAsConst(connections))
    {
        if (connection)
            connection->saves_awaiting_echo.remove(this);
    }
    // The message box has no parent, so it would outlive the dock.
    delete message_box.data();
}

void bw_dock::closeEvent(QCloseEvent* event)
{
    if (check_for_save(true))
    {
        // The page on show has just sent its changes; try again once they are on their way.
        event->ignore();
        QTimer::singleShot(close_retry_interval(), this, &QWidget::close);
        return;
    }
    QDockWidget::closeEvent(event);
    event->accept();
    emit bw_dock_closed(this);
}

int bw_dock::close_retry_interval() const
{
    return 500;
}

QString bw_dock::display_settings()
{
    QString text;
    if (page_help)
        text += page_help->display_settings();
    if (page_content)
        text += page_content->display_settings();
    if (page_user_groups)
        text += page_user_groups->display_settings();
    if (page_users)
        text += page_users->display_settings();
    if (page_accounts)
        text += page_accounts->display_settings();
    return text;
}

void bw_dock::show_first_page()
{
    page_stack->setCurrentIndex(0);
}

void bw_dock::display_message(QString msg)
{
    // Pages pass on what servers and other users wrote.
    if (message_box)
        message_box->show_text(msg, bw_shown_text::outside_text);
}

void bw_dock::display_notice(QString text)
{
    // One page leaving its record leaves another page's notice standing.
    if (text.isEmpty() && sender() && notice_page && sender() != notice_page)
        return;
    notice_page = text.isEmpty() ? nullptr : sender();
    if (message_box)
        message_box->hold_text(text);
}

void bw_dock::show_progress_window(int range, QString title)
{
    if (progress_window)
        progress_window->set_up(range, title);
}

void bw_dock::move_progress_window(int position)
{
    if (!progress_window || !progress_window->progress_bar)
        return;
    if (position == -1)
        progress_window->hide();
    else
        progress_window->progress_bar->setValue(position);
}

#include "bw_page_me.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "bw_shown_text.h"

namespace
{
struct page_button
{
    const char* page;
    const char* text_key;
};

// The page buttons of the full page, in the order they are shown.
const page_button page_buttons[] = {
    {"page_content", "content_button"},
    {"page_users", "users_button"},
    {"page_user_groups", "usergroups_button"},
    {"page_accounts", "accounts_button"},
    {"page_analysis", "analysis_button"},
    {"page_database", "database_button"},
    {"page_logs", "logs_button"},
    {"page_help", "help_button"},
};
}

bw_page_me::bw_page_me(QWidget* parent, QString spec_text)
    : QScrollArea(parent), spec(spec_text)
{
    setWidgetResizable(true);
    create_page_widget();
}

void bw_page_me::create_page_widget()
{
    if (page_widget)
    {
        takeWidget();
        page_widget->deleteLater();
    }
    page_widget = new QWidget(viewport());
    page_widget->setBackgroundRole(QPalette::Light);
    page_layout = new QVBoxLayout(page_widget);
    setWidget(page_widget);
    connecting_label = nullptr;
    connecting_bar = nullptr;
    logged_on_label = nullptr;
}

void bw_page_me::clear_page()
{
    user_type = 0;
    user_account_id.clear();
    connection_address.clear();
    create_page_widget();
}

void bw_page_me::display_page()
{
    create_page_widget();

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const page_button& entry : page_buttons)
    {
        const QString page = QString::fromLatin1(entry.page);
        if (page != QLatin1String("page_help") && !page_list.contains(page))
            continue;
        auto* button = new QToolButton(page_widget);
        button->setObjectName(page + QStringLiteral("_button"));
        button->setText(spec.get_tag(QString::fromLatin1(entry.text_key)));
        button->setIcon(QIcon(QStringLiteral("resources/") + page + QStringLiteral(".png")));
        button->setIconSize(QSize(64, 54));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, page] { emit view_change_button(page); });
        row->addWidget(button);
        row->addStretch(1);
    }
    page_layout->addLayout(row);
    page_layout->addStretch(1);

    logged_on_label = new QLabel(page_widget);
    page_layout->addWidget(logged_on_label);
    show_logged_on_as();
}

void bw_page_me::show_connecting()
{
    if (connecting_bar)
        return;
    create_page_widget();
    connecting_label = new QLabel(page_widget);
    connecting_bar = new QProgressBar(page_widget);
    connecting_bar->setTextVisible(false);
    connecting_bar->setRange(0, 300);

    auto* grid = new QGridLayout;
    grid->addWidget(connecting_label, 0, 0);
    grid->addWidget(connecting_bar, 1, 0);
    grid->setColumnMinimumWidth(0, 300);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(grid);
    row->addStretch(1);
    page_layout->addStretch(2);
    page_layout->addLayout(row);
    page_layout->addStretch(2);
}

void bw_page_me::hide_connecting()
{
    if (!connecting_bar)
        return;
    display_page();
}

void bw_page_me::set_up_for_user(QString settings_text)
{
    settings.data = settings_text;
}

void bw_page_me::show_logged_on_as()
{
    if (!logged_on_label)
        return;
    const bw_tag_record record(connection_record);
    QString name = record.get_tag(QStringLiteral("username"));
    if (name.isEmpty())
        name = spec.get_tag(QStringLiteral("local_log_on"));
    name.remove(QStringLiteral("(s)"));

    static const char* const title_keys[] = {"", "user_title", "tutor_title", "learning_manager_title",
                                             "database_manager_title", "super_user_title"};
    QString title;
    if (user_type >= 1 && user_type <= 5)
        title = settings.get_tag(QString::fromLatin1(title_keys[user_type]));

    // Our own rich line; the names and the title come from the user's file and
    // the server, so they go in escaped.
    logged_on_label->setTextFormat(Qt::RichText);
    logged_on_label->setText(spec.get_tag(QStringLiteral("connection")) + QStringLiteral(" <b>")
                             + bw_shown_text::escaped(record.get_tag(QStringLiteral("connection_name")))
                             + QStringLiteral("</b><br/>") + spec.get_tag(QStringLiteral("logged_on_as"))
                             + QStringLiteral(" <b>") + bw_shown_text::escaped(name) + QStringLiteral(" (")
                             + bw_shown_text::escaped(title) + QStringLiteral(")</b>"));
}

void bw_page_me::connection_progress(int value)
{
    if (connecting_bar)
        connecting_bar->setValue(value);
}

void bw_page_me::connection_info(QString info)
{
    // Pages pass on what servers wrote.
    bw_shown_text::set_label(connecting_label, info, bw_shown_text::outside_text);
}

void bw_page_me::data_available_slot(QString, QString)
{
}

void bw_page_me::get_live_user_info_slot(QString bwid)
{
    // No live rows are kept yet, so the user has none.
    emit live_user_info(bwid, QString());
}

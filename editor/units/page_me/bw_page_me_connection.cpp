// The user's own page: the connecting block, the logged-on-as line and the
// set-up after a log-on.
#include "bw_page_me.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "bw_shown_text.h"

// Builds the label and bar shown while a connection is being made and centres them with stretches
// on both sides. connection_info and connection_progress then write to them, and hide_connecting
// takes them away and displays the page. The bar's pointer marks the block as present, so a second
// call while it stands adds nothing; without a page widget nothing is built.
void bw_page_me::show_connecting()
{
    if (connecting_bar)
        return;
    create_page_widget();
    if (!page_widget)
        return;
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
    connecting_bar->deleteLater();
    // The pointer goes to null at once although the bar lives on until the event loop deletes it:
    // progress that arrives in between is dropped, and show_connecting may build a new block.
    connecting_bar = nullptr;
    if (connecting_label)
        connecting_label->deleteLater();
    connecting_label = nullptr;
    display_page();
}

void bw_page_me::connection_info(QString info)
{
    // Pages pass on what servers wrote. Painted at once, without running the
    // event loop: this is reached from inside the dock's set-up of its pages.
    bw_shown_text::set_label(connecting_label, info, bw_shown_text::outside_text);
    if (connecting_label)
        connecting_label->repaint();
}

void bw_page_me::connection_progress(int value)
{
    // The bar runs from 0 to 300, and QProgressBar ignores a value outside its range, so 301 would
    // leave it where it stands.
    if (connecting_bar)
        connecting_bar->setValue(value);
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
    // Entry 0 of the table only pads it, so that user_type is the index: type 2 reads tutor_title.
    // Other types keep an empty title.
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

void bw_page_me::set_up_for_user(QString settings_text)
{
    settings.data = settings_text;
    // A filled date_format marks the set-up as done. Later calls replace the settings text above
    // but leave the formats, rows, titles and panel flags below as they are; settings without a
    // long date format leave the set-up open for another call.
    if (!date_format.isEmpty())
        return;
    date_format = settings.get_tag(QStringLiteral("date_format_long_no_day"));
    if (date_format.isEmpty())
        return;
    time_format = settings.get_tag(QStringLiteral("date_format_time_only"));

    for (QList<live_row>* rows : {&live_rows, &paused_rows})
    {
        QList<int> marked;
        for (int i = 0; i < rows->size(); ++i)
        {
            live_row& row = (*rows)[i];
            // Rows may have come in before the settings, so they are put through the account
            // filter again here.
            if (user_type < 4 && !account_filter_passes(row.data))
            {
                marked.append(i);
                continue;
            }
            if (!row.started_label)
                continue;
            row.started_label->setText(started_text(row.data));
            if (user_type > 3 && !row.percent_label)
                row.percent_label = new QLabel(spec.get_tag(QStringLiteral("percent_correct")) + QLatin1Char(' ')
                                               + row.data.get_tag(QStringLiteral("c_percent")));
            if (row.last_contact_label)
                row.last_contact_label->setText(
                    spec.get_tag(QStringLiteral("last_contact")) + QLatin1Char(' ')
                    + contact_time_text(row.data.get_tag(QStringLiteral("last_contact"))));
        }
        // Removal runs from the highest index down. With 1 and 3 marked, taking 1 out first would
        // move row 3 to index 2.
        for (int i = marked.size() - 1; i >= 0; --i)
            remove_live_row(*rows, marked.at(i));
    }

    int level = int(settings.get_tag_int(QStringLiteral("can_force_finish"), 0));
    // The level is held at 2 or more: a missing setting reads as 0 and becomes 2, while 4 stays 4.
    // button_rule compares user_type with it.
    if (level < 2)
        level = 2;
    if (level != force_finish_level)
    {
        force_finish_level = level;
        update_row_buttons();
    }

    static const char* const title_keys[] = {"guest_title", "user_title", "tutor_title", "learning_manager_title",
                                             "database_manager_title", "super_user_title"};
    for (int i = 0; i < 6; ++i)
        user_type_titles[i] = settings.get_tag(QString::fromLatin1(title_keys[i]));

    QList<int> marked;
    for (int i = 0; i < user_rows.size(); ++i)
    {
        user_row& row = user_rows[i];
        // Below type 5 a user row stays if its host name occurs in connection_address; a row
        // without a host name also stays, as an empty text is contained in every text.
        if (user_type < 5 && !connection_address.contains(row.data.get_tag(QStringLiteral("host_name"))))
            marked.append(i);
        else
            show_user_row(row, row.data);
    }
    for (int i = marked.size() - 1; i >= 0; --i)
    {
        // The widgets go first, while the row that points to them still exists.
        remove_user_row_widgets(user_rows[marked.at(i)]);
        user_rows.removeAt(marked.at(i));
    }

    // A missing level counts as 5, which leaves the panel to the highest user type.
    const int live_level = int(settings.get_tag_int(QStringLiteral("show_live_button"), 5));
    const int status_level = int(settings.get_tag_int(QStringLiteral("show_status_button"), 5));
    live_panel.shown = user_type >= live_level;
    paused_panel.shown = live_panel.shown;
    users_panel.shown = user_type >= status_level;
    status_panel.shown = user_type == 5;
    system_panel.shown = user_type >= 3 && settings.get_tag_int(QStringLiteral("db_type"), 0) > 0;
}

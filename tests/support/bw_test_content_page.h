#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "bw_tag_record.h"
#include "change_queue_entry.h"

class bw_edit;
class bw_table;

// A stand-in for the content page as it treats its embedded content editor:
// it creates the editor with its section text, its stored "screens_tab" and
// its title, connects the editor's six signals, sets the editor up after
// log-on, opens items, keeps the content-record queue the editor fills and
// sends it as "editor_content_change", hands content downloads and pushed
// changes of the open record to the editor. A test connects its signal to
// bw_connect::send and the connection's signals to its two slots.
class bw_test_content_page : public QWidget
{
    Q_OBJECT

public:
    bw_test_content_page(QString spec, QString screens_tab, QString title);

    QPointer<bw_edit> editor;
    QString page_title;
    bool editable = false;              // a server connection (not the personal database)
    bool local_content_edit = true;
    bool filling = false;               // the page fills its own widgets
    bool user_read_only = false;
    QPointer<bw_table> content_records;
    QString shown_bwid;                 // the item shown
    QList<change_queue_entry> queue;
    QStringList sent;                   // every command the page sent, in order
    int save_button_presses = 0;
    int publish_after_save_calls = 0;

    // The section text of the installed specification for this page.
    static QString installed_section();

    void set_up_for_user(QString settings, int user_type, QString user_details, bw_table* content_records,
                         bw_table* content_edit);
    void display_individual(QString record);
    void clear_page();

public slots:
    void call_to_connection_slot(QString command, int timeout);
    void add_change_to_queue(QString content_id, QString key, QString value);
    bool check_for_save(bool ask);
    void save_button_slot();
    void data_available_slot(QString type, QString data);
    void update_data(QStringList type_list, QStringList data_list);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);
    void show_progress(int range, QString title);
    void move_progress(int value);

private:
    void apply_pushed_content(const QString& item);
};

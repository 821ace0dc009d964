#pragma once

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QVector>
#include <QWidget>

#include "bw_bwid_index.h"
#include "bw_lost_save.h"
#include "bw_pushed_change.h"
#include "bw_form_control.h"
#include "bw_sparkle.h"
#include "bw_table.h"
#include "bw_table_widget.h"
#include "bw_text_import.h"
#include "bw_three_way_merge.h"
#include "bw_tag_record.h"
#include "change_queue_entry.h"

class QGridLayout;
class QHBoxLayout;
class QTimer;
class QVBoxLayout;
class bw_view_button;

// The frame of the four administration pages: a find tab that filters a local
// table into a found table, a view tab for one record, a queue of changes per
// record sent as one change command, find and display levels, previous and
// next, the tick column and the global-edit row. Each page derives from it,
// names its commands and columns in `frame`, builds its own controls into the
// grids and fills in the hooks.
class bw_admin_page : public QWidget
{
    Q_OBJECT

public:
    // Sorting held off while many cells of the found table are written, then
    // done once: each cell written into a sorted table moves its row there, a
    // walk of every row and view button.
    class sort_pause
    {
    public:
        sort_pause(QTableWidget* table, bool hold);
        ~sort_pause();
        sort_pause(const sort_pause&) = delete;
        sort_pause& operator=(const sort_pause&) = delete;

    private:
        QPointer<QTableWidget> table;
        bool held = false;
        // Set when a cell of the sort column or the rows themselves changed;
        // otherwise the rows are still in order and sorting resumes unsorted.
        bool order_touched = false;
        QList<QMetaObject::Connection> watches;
    };

    // Turns sorting on for rows already in the order of the header's
    // indicator, without the table sorting them again.
    static void resume_sorting_in_order(QTableWidget* table);

    // What differs between the pages and shows outside them.
    struct frame_names
    {
        QString root_element;               // of the display settings: "content_dl", ...
        QString change_command;             // "editor_content_change", ...
        QString block_element;              // "content", "user", "group", "account"
        QString history_type;               // "content", "users", "usergroups", "accounts"
        int history_timeout = 40000;
        QString no_selection_key;           // "no_selected_content_warning", ...
        int top_find_level = 3;             // the level that shows the global-edit row
        int view_column = 6;                // the found table's view-button column
        int tick_sort_column = 2;           // the order after the tick header is clicked
        int default_individual_maximum = 3;
        QString empty_selection_key;        // global edit, range "selected" with rows
        QString empty_find_key;             // global edit, nothing found
        QString affected_key;               // "N <text>" before a global edit
        QString none_affected_key;          // a global edit that changed nothing
        QString save_question_key;          // "C <text>" after a global edit
    };

    bw_admin_page(QWidget* parent, QString page_text, QString display_settings, frame_names names);
    ~bw_admin_page() override;

    // Written by the dock on every change of connection.
    QString connection_name;
    // The shown record's position in the page's record list; -1 when none.
    int current_index = -1;
    QPointer<QTabWidget> tab_widget;

    frame_names frame;
    bw_tag_record page_spec;
    bw_tag_record display_record;           // the value of the page's root element
    bw_tag_record database_settings;
    bw_tag_record logged_on_user;
    int user_type = 0;
    bool read_only = true;
    bool filling = true;

    int find_advanced_detail = 0;
    int max_find_detail = 1;
    int individual_display_level = 0;
    int max_individual_display = 3;

    // In one block: a global edit queues thousands of entries, which a list
    // would allocate, and later visit, one by one.
    QVector<change_queue_entry> change_queue;
    int tick_state = 0;

    // Frame widgets, built by build_frame().
    QPointer<QWidget> find_tab;
    QPointer<QFrame> find_frame;
    QGridLayout* find_grid = nullptr;
    QPointer<QLabel> found_number_label;
    QPointer<QPushButton> find_minus_button;
    QPointer<QPushButton> find_plus_button;
    QPointer<QPushButton> find_button;
    QPointer<QPushButton> save_button;
    QPointer<QFrame> separator_line;
    QPointer<bw_table_widget> found_table;
    QHBoxLayout* find_bottom_row = nullptr;
    bw_form_control global_edit_what_to_change;
    bw_form_control global_edit_range;
    bw_form_control global_edit_change_button;
    // Value controls of the global-edit row and the action that shows each.
    QList<bw_form_control> global_edit_values;
    QHash<QString, int> global_edit_value_of;

    QPointer<QWidget> view_tab;
    QPointer<QLabel> title_label;
    // Puts a name from the server on the view tab's heading, as plain text.
    void show_title(const QString& name);
    QPointer<QPushButton> previous_button;
    QPointer<QPushButton> next_button;
    QPointer<QPushButton> individual_minus_button;
    QPointer<QPushButton> individual_plus_button;
    QPointer<QPushButton> individual_save_button;
    QPointer<QPushButton> history_button;
    QGridLayout* view_grid = nullptr;
    QHBoxLayout* view_bottom_row = nullptr;
    bw_form_control individual_change_history;
    // The view tab's controls that follow the display level.
    QList<bw_form_control> individual_group;
    // A record order that previous and next follow instead of the found table's rows.
    QStringList navigation_list;
    int navigation_position = -1;

    QPointer<bw_sparkle> sparkle;
    // The cells holding in-cell editors: found tables hold thousands of rows.
    QList<QPersistentModelIndex> cell_widget_cells;
    QList<QPersistentModelIndex> view_button_cells;

    // The dock's operations.
    virtual void clear_page();
    virtual QString display_settings();
    virtual void sparkle_view_buttons();

    // The title of every question box the page asks.
    QString question_title() const;
    // A Yes/No question, default Yes, through the dialog seam; true for Yes.
    bool ask_question(const QString& text);

    void apply_find_detail_level();
    virtual void apply_individual_display_level();
    void stop_sparkle();
    // Empties and hides the change history table (a tab change or another item shown).
    void clear_change_history();
    // Shows the server's change history when it is the shown record's.
    void show_change_history_data(const QString& data);
    // Opens the view tab and its previous and next buttons for an item about to be shown.
    void open_view_tab();
    // Empties the view tab: no record shown, its controls cleared and
    // disabled, previous and next off.
    void clear_view_tab();
    // How many of a find's records the found table shows: at most the search limit.
    int found_rows(int found) const;
    // Empties the found table and gives it a find's rows, sorting off (the
    // caller blocks the table's signals while it fills the rows).
    void empty_found_table(int rows);
    // Enables or disables the save buttons of the find and view tabs.
    virtual void set_save_buttons_enabled(bool enabled);
    // Runs the page's commit of open cell edits with the filling flag put aside,
    // so that a save point reached from a find or a view keeps a typed cell.
    void commit_open_edits();
    // Withdraws or queues a view-tab field change of the shown record.
    void record_individual_change(QString key, QString value);
    // Takes a queued change of the key out of the record's entry (a value
    // typed back to the stored one), the entry too when nothing is left.
    void withdraw_queued_change(const QString& bwid, const QString& key);
    // Writes the change command of the queue as it stands over `text`,
    // keeping its capacity.
    void write_change_command(QString& text) const;
    // The bwids of found rows in range of a global edit: ticked rows when
    // `selected`, else every row; rows without item flags and empty ids skipped.
    // `positions`, when given, gets each row's list position as its id cell
    // keeps it (-1 when it keeps none).
    QStringList rows_in_range(bool selected, QVector<int>* positions = nullptr) const;
    // The found-table row showing a bwid; -1 when none.
    int found_row_of(const QString& bwid) const;
    // Readies a found cell for writing, given the id cell of its row. A table
    // loses track of where its cells stand once it has sorted, and then looks
    // each written cell up among all of them; while sorting is off the cell is
    // put back at its row (found through an index of the id cells), so a write
    // of many cells costs no scan per cell.
    void seat_found_cell(QTableWidgetItem* cell, const QTableWidgetItem* id_cell);
    // Gives a found row a view button, wired to view_button_slot. The id waits
    // under view_id_role in the row's id cell (column 0), or in its view cell
    // when the row has no id cell, and the button itself is made when the row
    // comes on screen: thousands of buttons nobody sees made every find, sort
    // and push slow.
    void set_view_button(int row, const QString& id);
    // The found row's view button, made now if the row was not shown yet;
    // none for a row without one.
    bw_view_button* view_button(int row);
    static constexpr int view_id_role = Qt::UserRole + 0x100;
    // An in-cell editor of the found table; remove_all_cell_widgets takes it away
    // again wherever a sort has moved its row.
    void set_cell_widget(int row, int column, QWidget* widget);
    void set_found_number(int count);
    // The number the found label shows.
    int found_count = 0;
    // Queues one key and value for record after record (a global edit), each
    // new entry sharing one change text; a page queues each record as it
    // reads it. `compared`: each record was found to hold another value just
    // now, so the check before saving need not read it again while the page's
    // list stands unchanged (`list_changes`). Nothing is queued while the
    // page is filling or read-only.
    class change_batch
    {
    public:
        change_batch(bw_admin_page& page, const QString& key, const QString& value, bool compared, int expected);
        void add(const QString& bwid);

    private:
        bw_admin_page& page;
        bool open = false;
        QString key;
        QString value;
        QString tag;
        bw_tag_record first; // what a first change of the key writes into an empty entry
        bool reads_back = false;
    };
    // Counts the changes to the page's list of records (a page counts what
    // can change it: set-up, pushes, clearing).
    quint64 list_changes = 1;
    // Removes a tag from one queue entry; true when the entry is left empty.
    static bool drop_queued_tag(change_queue_entry& entry, const QString& key);
    // The keys a queued change names, in its order.
    static QStringList queued_keys(const change_queue_entry& entry);
    // Takes out of a queue entry each value the server holds in `stored`, as
    // sending it would change nothing; a key whose save is on its way is
    // compared with the value that save sends, which the server will hold.
    void drop_values_held(change_queue_entry& entry, const bw_tag_record& stored);
    // A pushed value of a key (or of an element around or inside it) that
    // holds an edit of the same record not sent yet: the edit stays queued and
    // on screen, so that a save sends what the screen shows, and the person is
    // told the server's value (tell_kept_edits, at the end of the push). A
    // queued value equal to the pushed one is no edit any more and leaves the
    // queue. True when the page is to leave the key's controls as they are.
    bool keep_unsent_edit(const QString& bwid, const QString& key, const QString& value);
    // The stored value of a key with the saves on their way laid over it.
    static QString with_sent(const QHash<QString, QString>& sent, const QString& key, const QString& stored);
    // The keys of a save sent and not yet answered, per record, with the
    // values sent. A pushed value of one that differs was stored before this
    // save (the server answers a save by pushing it back), so it is held off
    // the screen as an unsent edit is, without a word: the save will replace
    // it. The push of the value sent ends the wait for its key; the save's
    // time-out ends the wait for all.
    QHash<QString, QHash<QString, QString>> sent_unconfirmed;
    // True while a save of the page waits for its answer: when the line
    // closes then, the connection counts contact lost, and the page names
    // the save as it is cleared. A page with saves of its own kind (a
    // result's amendment) adds them.
    virtual bool awaits_echo() const { return !sent_unconfirmed.isEmpty(); }
    // The wait for a save's echo ended without it: the keys still waiting
    // show what the server holds again, and the person is told.
    void save_not_echoed();
    // Shows one key of the shown record again: its stored value, or the edit
    // not sent yet.
    virtual void show_stored_key(const QString& key);
    // Shows one key of a record in its found row again: what the server holds.
    virtual void show_stored_found_cell(const QString& bwid, const QString& key);
    // A save on its way when the page was cleared (the connection lost, or
    // left with the save unanswered): the value sent and what it was changed
    // from, per record and key.
    using lost_save = bw_lost_save;
    QHash<QString, QHash<QString, lost_save>> lost_saves;
    // The connection and logged-on user the lost saves were made on, and the
    // names their records had then.
    QString lost_saves_owner;
    QHash<QString, QString> lost_names;
    // As the page is cleared: keeps each key of the saves on their way as a
    // lost save and tells the person which record and fields the server
    // did not confirm; edits not sent yet (the line lost before a save) are
    // kept alike.
    void keep_lost_saves();
    // Once the page is set up again for the connection and user of the lost
    // saves: each key the server now holds as sent is told as stored; one it
    // does not is queued again as an edit not sent, over a colleague's value
    // as any unsent edit is, and told. Nothing is sent.
    void resume_lost_saves();
    // The name the person knows a record by; "" where the page has none.
    virtual QString record_name(const QString& bwid) const;
    // The local table of the page's own records, set with the others at log-on.
    QPointer<bw_table> stored_table;
    // The record as the page's local table holds it now; "" when none.
    virtual QString stored_record(const QString& bwid) const;
    // A record's name for a notice: the page's, else the one it had when its save was lost.
    QString name_of_record(const QString& bwid) const;
    // True when a pushed value is held for a save in flight.
    bool held_for_sent_save(const QString& bwid, const QString& key, const QString& value);
    // Per record and key of a save in flight: the stored value it was changed
    // from (where known), and a colleague's value pushed meanwhile, which the
    // save is about to replace.
    QHash<QString, QHash<QString, QString>> sent_bases;
    QHash<QString, QHash<QString, QString>> crossed_in_flight;
    // A value this editor's save stored in the session, and what it was
    // changed from: a later push that lacks the change is told.
    struct saved_change
    {
        QString base;
        QString saved;
        bool base_known = false;
        // The last save's own base, where it went on from an earlier one.
        QString last_base;
        bool last_known = false;
    };
    QHash<QString, QHash<QString, saved_change>> saved_in_session;
    // This person's confirmed saves as the line was lost: after connecting
    // again, those the server still holds are watched as before, and one a
    // colleague's save took out meanwhile is told.
    QHash<QString, QHash<QString, saved_change>> saved_at_drop;
    bool resume_saved_at_drop();
    // True when a save of this person's caught by the drop, of the key or of
    // the block holding it, is what the server now holds.
    bool own_lost_save_stored(const QString& bwid, const QString& key, const bw_tag_record& stored) const;
    void note_saved(const QString& bwid, const QString& key, const saved_change& change);
    // The rules of the lists the page would let one person store, which a
    // merge of two people's changes keeps: "Every organization" stands alone.
    virtual bw_three_way_merge::list_rules merge_rules() const;
    // The element of a block of rows that lists their ids ("rule_list" in
    // "pass_rules"); "" where the element holds no such rows.
    virtual QString row_list_element(const QString& element) const;
    // True when a queued key lies in a row of `element` that `list` (the
    // pushed ids) no longer holds and that this person did not add.
    bool row_gone(const change_queue_entry& entry, const QString& element, const QString& queued,
                  const QStringList& list) const;
    // Adds a line to the notice from one of the page's texts, __field__ and
    // __value__ filled as the person knows them.
    void note_change(const QString& bwid, const QString& key, const QString& value, const QString& text_key);
    // The stored record with the record's unsent edits written over it: what
    // its controls show.
    bw_tag_record with_unsent_edits(const QString& bwid, const bw_tag_record& stored) const;
    // The value of a key queued for a record and not sent yet; "" when none.
    QString unsent_value(const QString& bwid, const QString& key) const;
    // Tells the person, in one notice, of each edit kept over a pushed value.
    void tell_kept_edits();
    // A record deleted on the server (a pushed "delete_record"): its unsent
    // edits are dropped, nothing more is queued for it, and the person is told
    // at once when the record is shown or had edits not sent. `name` is how
    // the person knows it. Its controls keep what they show, to be read.
    void record_deleted(const QString& bwid, const QString& name);
    // A deleted record's found row goes at once, so that no count or global
    // edit takes it in (the page's finds skip it from then on).
    void drop_found_row(const QString& bwid);
    // Records deleted on the server since the page was filled.
    QSet<QString> deleted_records;
    // Records of every table deleted on the server this session, by bwid,
    // with the names they had: a notice or a refusal names them so.
    QHash<QString, QString> gone_names;
    // A record's bwid as a notice tells it, for a list of `control`'s kind:
    // a deleted record by the name it had; one held in the local copy but not
    // offered by the list by its name there; one this editor never held (deleted
    // before the log-on) by a word saying so, never by its id.
    QString known_as(const QString& value, const bw_form_control* control) const;
    // The local copy of a table whose records the page's lists offer, to name
    // a record by; none by default.
    virtual bw_table* offered_table(const QString& table) const;
    // The page's lists that offer records of another table (menus, filters,
    // tick lists of every tab): "accounts", "usergroups", "content_records".
    virtual QList<bw_form_control*> offering_lists(const QString& table);
    // A pushed change of a record of another table that the page offers: a
    // new record joins the lists that offer it, a deletion takes it out of
    // every list offering it at once (what a list shows picked stays in no
    // list), a new name shows in each. True for a deletion.
    bool follow_offered_record(const QString& table, const bw_pushed_change& change);
    // A deleted record of another table leaves what the page builds lists
    // from when they open (an in-cell menu, say); returns the name it had,
    // "" where the page kept none.
    virtual QString offered_record_gone(const QString& table, const QString& bwid);
    // A record of another table created on the server: the page adds it to
    // what it builds lists from and returns the lists that offer it, each
    // by the rule it was filled by (by default a new account in every list
    // of accounts, to database managers and super users).
    virtual QList<bw_form_control*> offered_record_created(const QString& table, const bw_tag_record& record);
    // Before a save: a queued value naming a record deleted on the server
    // (one the stored record did not hold already) is not sent; the field
    // shows the stored value again and the person is told by the names.
    void refuse_gone_references();
    // A value as a message shows it: the text of its elements, not their
    // markup, and not more than a line.
    static QString message_value(const QString& value);
    // The value of a key as the view tab's control shows it: a menu's text,
    // a check box's on or off, a list's names; never a password.
    virtual QString value_as_shown(const QString& key, const QString& value) const;
    // A view-tab line whose typed text a rule changes before it is queued (a
    // capital, blanks): while typing it keeps what was typed, and once left
    // it shows the key's queued text, what a save sends.
    void show_queued_text_when_left(QLineEdit* edit, const QString& key);
    // The view tab's control of a key, where the page has one.
    virtual const bw_form_control* view_control(const QString& key) const;
    // The record keys of the view tab's controls: each one view_control() finds.
    virtual QStringList view_keys() const;
    // The view tab's inputs that show no value of the record (a reason typed
    // for a change, the filters of a list), by object name.
    virtual QStringList view_inputs_without_key() const;
    // Every record key that a control of the view tab shows, so that a notice names it.
    virtual QStringList named_keys() const;
    // Takes the notice off the message line once the record it is about is
    // no longer shown.
    void release_notice_if_left();
    // The name the person knows a key of the page's records by: the label of
    // the view tab's control "individual_" + key, else the key.
    virtual QString field_caption(const QString& key) const;
    // A control's name as its person sees it: its label, or its box's text or title.
    static QString control_caption(const bw_form_control& control);
    // A pushed change's key that is an element name or a dotted path of them.
    static bool plain_key(const QString& key);

    // The record on show and the tab it is on. The dock sets its pages up
    // again at every change of the line, an idle line's close and reopening
    // too, and a find there un-shows the record: the same person keeps their
    // place, the record shown again from the list as it now stands.
    struct place
    {
        QString bwid;
        int tab = -1;
    };
    place place_on_show() const;
    void show_place_again(const place& kept);

public slots:
    virtual bool check_for_save(bool ask);
    virtual void update_data(QStringList type_list, QStringList data_list);
    virtual void data_available_slot(QString type, QString data);
    virtual void view_button_slot(QString bwid);
    virtual void remove_all_cell_widgets();
    void add_change_to_queue(const QString bwid, const QString key, const QString value);
    void find_hide_show_minus_slot(bool clicked);
    void find_hide_show_plus_slot(bool clicked);
    void individual_hide_button_slot(bool clicked);
    void individual_show_button_slot(bool clicked);
    void header_clicked(int index);
    void global_edit_button_slot(bool clicked);
    void global_edit_what_change(int selection);
    void save_button_slot();
    void show_change_history_slot();
    void display_previous_record(bool clicked);
    void display_next_record(bool clicked);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);
    // A notice about the shown record that stays on the message line until
    // the person dismisses it or leaves the record; "" takes it away.
    void notice_display(QString text);
    void text_pulse(QString text);

protected:
    // Makes the view buttons of the found rows about to be painted.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void make_shown_view_buttons();
    // Takes the view buttons away before the found rows move (a sort): they
    // would move off screen with their rows and stay, more after each sort,
    // and the table moves every button's place with each cell. The rows then
    // shown get theirs when painted.
    void drop_view_buttons();

    // Builds the find tab (frame, grid, level buttons, found-number label, find
    // button, separator, global-edit row, found table, save row) and the view
    // tab (title, previous and next, display-level buttons, grid, save row and
    // history); the page places its own controls into find_grid and view_grid
    // and adds the tabs to the tab widget. Keys: the found table's header
    // keys, its widths key and the history button's key.
    void build_frame(const QStringList& header_keys, const QString& widths_key, int table_kind);
    // The definition key of a page text control; builds and returns it.
    bw_form_control make_control(int type, const QString& key, const QString& object_name = QString());
    // The widget a control shows (none for a control not built).
    static QWidget* control_widget(const bw_form_control& control);
    // The find fields' look: a magnifier at the left, the text beside it.
    static QString search_style();
    // Builds a control and places it in the grid: its caption right-aligned
    // in the column, the widget after it over the span; without a caption the
    // widget alone.
    bw_form_control place_control(int type, QGridLayout* grid, const QString& key, int row, int column,
                                  int column_span);

    // Hooks.
    // Shows and enables the find controls up to the level, hides the others.
    virtual void show_find_controls(int level);
    // Moves the current cells so that an open cell editor commits its value.
    virtual void commit_cell_edits();
    // Drops the queued keys that fail the page's checks or equal the stored values.
    virtual void check_queue_entry(change_queue_entry& entry);
    // The queue was dropped at the user's No.
    virtual void queue_dropped();
    // After that No: the shown record's controls show its stored values again
    // (the page's tab stays as it is).
    virtual void show_stored_values();
    // Just before the change command leaves.
    virtual void sending_changes();
    // After the page's own part of a save: true when anything was sent.
    virtual bool finish_save(bool sent, bool ask);
    // A read-only page's save point (nothing is sent).
    virtual void read_only_save();
    // Shows a record in the view tab (bwid in the record list).
    virtual void display_individual(QString bwid);
    // Shows again a record the page had on show (show_place_again).
    virtual void show_again(const QString& bwid);
    // The shown record's bwid and stored value of a key.
    virtual QString shown_bwid() const;
    virtual QString shown_value(const QString& key) const;
    // The page's own rule over the rows in range of a global edit, before they are counted.
    virtual QStringList global_edit_targets(const QStringList& bwids) const;
    // Records a global-edit action for the bwids; returns the changes queued,
    // or -1 to end the edit without a message.
    virtual int global_edit_apply(const QString& action, const QString& value, const QStringList& bwids);
    // While global_edit_apply runs on the rows' own bwids: for each, the list
    // position its row's id cell keeps (-1 when none); else empty. Hints only.
    QVector<int> range_positions;
    // An action that changes no records (an export); true when it was one.
    virtual bool global_edit_other(const QString& action, bool selected);
    // Warnings a global edit collects, put before its final message.
    QString global_edit_notes;
    // The found rows (ticked rows only when selected) as tab-separated lines
    // of the columns, under the header line and a blank line; "" for no row.
    QString found_list_text(bool selected, const QList<int>& columns, const QString& header) const;
    // The import of the create tab: asks for a file (page texts
    // "import_dialog_title", "import_dialog_file_spec") starting in `folder`,
    // which then becomes the chosen file's folder, and reads it under the rule
    // set into `rows`. False when nothing was read: cancelled, or a message
    // ("problem_opening_file", or the parser's key) was shown.
    bool read_import_file(QString& folder, bw_text_import::rules rule_set, QList<QStringList>& rows);
    // Asks for a file with the page's "export_list" texts and writes the text
    // whole or not at all; false when the chosen file (named in `file`) could
    // not be written.
    bool save_export(const QString& text, QString& file);
    // The message of a name too short to keep: the page's "name_length_warning"
    // and the name, or "name_empty_warning" when nothing would follow its colon.
    QString name_length_message(const QString& name) const;

    // True between the start and the end of check_for_save (its question may
    // run an event loop).
    bool save_running = false;
    // The queue entry of a bwid; -1 when none.
    int queued_position(const QString& bwid);
    // The fields kept over pushed values during one push, one line each.
    QStringList kept_edit_notes;
    // The record a notice being written is about: its fields and rows are
    // named as that record has them, which need not be the one shown.
    QString noted_bwid;
    // The record and key each note tells of.
    QStringList kept_edit_fields;
    // The record the notice on the message line is about; empty when none.
    QString notice_bwid;
    // Adds the line telling of an edit kept over a pushed value.
    void note_kept_edit(const QString& bwid, const QString& key, const QString& value);
    // Queue positions by bwid; rebuilt whenever it no longer matches the queue
    // (a look-up that finds it behind brings it up to date, hence mutable).
    mutable bw_bwid_index<change_queue_entry, QVector<change_queue_entry>> queue_positions;
    // The queue entry of a bwid, found through the index; null when none. A
    // save walks every entry and looks each one up: a walk of the queue per
    // lookup made a global edit's save grow with the square of its records.
    const change_queue_entry* queued_entry(const QString& bwid) const;
    // Runs while a save waits for its answer: the save's time-out.
    QTimer* sent_wait = nullptr;
    // Notes the keys of the queue as sent and starts the wait for their answer.
    void note_sent_changes(int timeout);
    // The last change command sent. Its room is kept for the next one: the
    // command of a global edit runs to megabytes, and memory fresh from the
    // system costs a fault per page on first use. Released with the page.
    QString command_buffer;
    // The queue entry of a bwid, appended when there is none (`created`).
    change_queue_entry& queue_entry_of(const QString& bwid, bool& created);
    // Found rows by their id cell; rebuilt at first use after the rows moved.
    QHash<const QTableWidgetItem*, int> id_cell_rows;
    bool id_cell_rows_stale = true;
    QPointer<QAbstractItemModel> id_cell_rows_model;
    QPointer<QVBoxLayout> main_layout;
};

#pragma once

#include "bw_date_edit.h"
#include "bw_spin_box.h"
#include "bw_table_widget.h"
#include "bw_tag_record.h"
#include "e_form_control_type.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimeEdit>

// One labelled input of a record form, built from a tagged definition. A plain
// value: the widgets belong to the parent given to build, the control keeps
// guarded pointers to them, and a copy refers to the same widgets. The owner
// lays the widgets out and reads their values itself.
class bw_form_control
{
public:
    QPointer<QLabel> label;
    QPointer<QLabel> text_label;
    QPointer<QGroupBox> group_box;
    QPointer<QLineEdit> line_edit;
    QPointer<QTextEdit> text_edit;
    QPointer<QComboBox> combo_box;
    QPointer<bw_spin_box> spin_box;
    QPointer<bw_date_edit> date_edit;
    QPointer<QTimeEdit> time_edit;
    QPointer<QCheckBox> check_box;
    QPointer<QRadioButton> radio_button;
    QPointer<QTableWidget> list_table;
    QPointer<bw_table_widget> pass_category_table;
    QPointer<QTableWidget> entry_table;
    QPointer<QTableWidget> code_table;
    QPointer<QPushButton> push_button;
    QPointer<QTabWidget> tab_widget;
    int display_level = 0;
    QString date_format;
    bw_tag_record settings;
    int tagged = 0;
    bw_tag_record definition;
    int type = 0;
    QHash<QString, QString> code_names;

    bw_form_control() = default;
    bw_form_control(const bw_form_control& other) = default;
    bw_form_control& operator=(const bw_form_control& other) = default;

    // The widget a control is shown by carries its kind and its definition in
    // these properties, so the controls of a window can be found from it.
    static constexpr const char* kind_property = "bw_form_control_kind";
    static constexpr const char* definition_property = "bw_form_control_definition";

    // Building (once per control).
    void build(QWidget* parent, int type, QString definition, QString object_name);
    void build(QWidget* parent, int type, QString definition);

    // Visibility and enabling.
    void set_hidden(bool hidden);
    void set_disabled(bool disabled);
    // Why the control is greyed, after each of its widgets' own tool tips
    // (a group box's inner widgets too); an empty text leaves the own tool
    // tips alone.
    void explain_disabled(const QString& why);
    static void explain_disabled(QWidget* widget, const QString& why);
    // The same for a table cell, whose tool tip shows over the table.
    static void explain_disabled_cell(QTableWidgetItem* cell, const QString& why);
    void apply_display_level(int level);
    void hide_and_disable();
    void show_and_enable();
    bool is_enabled() const;

    // A spin box, date edit, menu or time edit that could not show the value
    // it was given (out of its range, not among its choices, empty, no time of
    // the day) shows that it holds none.
    bool holds_no_value() const;
    // Such a control turned on by its group takes its first value (a spin box
    // its minimum, a date today, a menu its first entry); its signal sends it.
    void show_first_value();

    // Values and lists.
    void clear();
    void set_value(QString separator, QString value, QString key, int count);
    void set_value(QString separator, QString value, QString key);
    void set_value(QString separator, QString value);
    void add_option(QString value, QString option);
    void set_option_name(QString value, QString name);
    // A choice that no longer exists: a menu loses its entry, a list hides its row.
    void remove_option(const QString& value);
    void fill_list(QStringList entries, QString key);
    void filter_list_rows(QString available, QString rights, int user_type);

    // The date that stands for "no date" in a date edit.
    static QDate no_date();
    // A spin box of days reads "1 day", not "1 days": `one` is its suffix at
    // the value 1, the suffix it has now stands at every other value.
    static void singular_suffix(QSpinBox* spin_box, const QString& one);
    // A line whose typed text a rule changes before it is sent (case, spaces)
    // shows the text sent, so that what it shows is what is stored; the
    // cursor keeps its distance from the end. Sends no signal.
    static void show_as_sent(QLineEdit* edit, const QString& sent);
};

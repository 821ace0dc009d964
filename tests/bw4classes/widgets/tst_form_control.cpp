/*
 * Checks bw_form_control by building controls from small tagged definition strings and comparing
 * the Qt widgets that result with literal expectations. The usual path is a parent widget, build()
 * with a kind and a definition, then a value, a call or keystrokes, and last the widget's own
 * state read through the control's public pointers. Tests whose name has a twin ending in _data
 * run once per row of that table. The tests share constant definitions and helpers but no widgets,
 * so they can run alone or in any order. The typing tests also need a shown, active window,
 * because they depend on keyboard focus moving from the edit to another widget.
 */
#include "bw_form_control.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Builds count options one after another, numbered from 0: options(2) gives v0 named "Option 0"
// and v1 named "Option 1". The first arg() fills both %1 places with the number, and the second
// puts extra inside the same opt element, which is how a test adds a tooltip to each option.
QString options(int count, const QString& extra = QString())
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString("<opt><value>v%1</value><name>Option %1</name>%2</opt>").arg(i).arg(extra);
    return text;
}

// Values and names differ on purpose in their form (10 against Alpha), so a test can tell whether
// a row was matched by its value or by its name. The tests that use this rely on three rows in the
// order 10, 20, 30, and on there being no other option.
QString list_definition()
{
    return "<label>Groups</label><list_label>Group</list_label>"
           "<opt><value>10</value><name>Alpha</name><tooltip>first</tooltip></opt>"
           "<opt><value>20</value><name>Beta</name></opt>"
           "<opt><value>30</value><name>Gamma</name></opt>";
}

// Reads the check state from column 1 but returns the text of column 0, the option's value. The
// result follows the order of the rows and not the order in which a value string named them, so
// "30, then Alpha" comes back as 10, 30.
QStringList checked_rows(const QTableWidget* table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
    {
        // item() returns null for a cell that was never filled, so the null test has to come
        // before checkState().
        if (table->item(row, 1) != nullptr && table->item(row, 1)->checkState() == Qt::Checked)
            rows << table->item(row, 0)->text();
    }
    return rows;
}

// Nine header labels and nine widths belong together, one for each column. The three options are
// fewer than the five rows the table gets, which leaves rows without an option to check. The
// retake texts are the words the value tests expect to find in the cells, so a change here has to
// be made in pass_categories_value_data() as well.
const QString pass_definition =
    "<header_labels>Category<bw>Colour<bw>Name<bw>Retake<bw>Time<bw>Period<bw>Override<bw>Password<bw>"
    "Explain</header_labels>"
    "<content_pass_category_table_widths><default>90,40,0,60,60,60,50,50,50</default>"
    "</content_pass_category_table_widths>"
    "<opt><row_label>Level 1</row_label></opt><opt><row_label>Level 2</row_label></opt>"
    "<opt><row_label>Level 3</row_label></opt>"
    "<row_label_tooltip>Counts as a pass</row_label_tooltip><name_tooltip>Name of the category</name_tooltip>"
    "<retake_yes>Yes</retake_yes><retake_no>No</retake_no><retake_time>After</retake_time>"
    "<retake_time_dash>-</retake_time_dash><retake_days>days</retake_days><retake_weeks>weeks</retake_weeks>"
    "<retake_months>months</retake_months><retake_years>years</retake_years>";

// Compared with == and not by a bit test, so a cell that is also selectable or editable fails. Qt
// gives a new table item more flags than these two, which means the control must have set them
// itself.
const Qt::ItemFlags checkable = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

} // namespace

// Qt Test runs the private slots as tests in the order declared, and treats a slot ending in _data
// as the table for the slot of the same name without the ending. A renamed test therefore needs
// its table renamed with it, and a test left out of this list is not run.
class tst_form_control : public QObject
{
    Q_OBJECT

private slots:
    void new_control_is_empty();
    void common_keys_data();
    void common_keys();
    void caption_and_tooltip();
    void disabled_reason_follows_own_tooltip();
    void kinds_build_their_widget_data();
    void kinds_build_their_widget();
    void group_box_defaults();
    void line_edit_length_and_mask_data();
    void line_edit_length_and_mask();
    void options_capped_at_fifty();
    void list_table_rows();
    void date_limits_and_initial_data();
    void date_limits_and_initial();
    void spin_and_time_edit();
    void code_table_stays_hidden();
    void pass_category_table_build();
    void entry_table_and_is_enabled();
    void list_table_disable_locks_checks();
    void display_level_and_copies();
    void deleted_widgets_are_skipped();

    void set_value_simple_kinds_data();
    void set_value_simple_kinds();
    void radio_button_clears_to_checked();
    void no_date_reads_back_below_a_minimum();
    void time_edit_shows_no_time_until_one_is_set_data();
    void time_edit_shows_no_time_until_one_is_set();
    void list_table_values();
    void list_table_block_clear_accumulates();
    void pass_categories_value_data();
    void pass_categories_value();
    void entry_table_value();
    void change_history_data();
    void change_history();
    void options_and_names();
    void fill_list_rows();
    void filter_list_rows_data();
    void filter_list_rows();
    void value_it_cannot_show_shows_none_data();
    void value_it_cannot_show_shows_none();
    void holding_none_until_a_value_is_chosen();
    void empty_date_starts_at_today_data();
    void empty_date_starts_at_today();
    void typed_date_is_taken_whole_data();
    void typed_date_is_taken_whole();
    void destroyed_date_edit_is_left_alone();
    void whole_number_refuses_a_fraction_data();
    void whole_number_refuses_a_fraction();
};

// A control that was not built has no widget behind any of its pointers. The four calls at the end
// have no comparison after them: they pass by returning, which shows that hiding, disabling,
// clearing and setting a value all cope with null pointers.
void tst_form_control::new_control_is_empty()
{
    bw_form_control control;
    QCOMPARE(control.type, 0);
    QCOMPARE(control.display_level, 0);
    QCOMPARE(control.tagged, 0);
    QVERIFY(control.label.isNull());
    QVERIFY(control.definition.is_empty());
    QVERIFY(!control.is_enabled());
    control.set_hidden(true);
    control.set_disabled(true);
    control.clear();
    control.set_value("x", "1");
}

// Both keys compare with exactly 1, and this has opposite effects for other numbers:
// initial_visible 2 hides the control, while initial_disabled 2 leaves it enabled. A missing
// initial_visible is not the same as 0, because without the key the control is visible.
void tst_form_control::common_keys_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing given: visible and enabled") << "" << false << true;
    QTest::newRow("initial_visible 1") << "<initial_visible>1</initial_visible>" << false << true;
    QTest::newRow("initial_visible 0") << "<initial_visible>0</initial_visible>" << true << true;
    QTest::newRow("initial_visible 2 is not 1") << "<initial_visible>2</initial_visible>" << true << true;
    QTest::newRow("initial_disabled 1") << "<initial_disabled>1</initial_disabled>" << false << false;
    QTest::newRow("initial_disabled 2 is not 1") << "<initial_disabled>2</initial_disabled>" << false << true;
}

// The row's keys are placed between a label and two further keys, so the test also shows that
// display_level and tagged are still read after them. The numeric type 3 pins the number behind
// e_form_control_type::line_edit.
void tst_form_control::common_keys()
{
    QFETCH(QString, definition);
    QFETCH(bool, hidden);
    QFETCH(bool, enabled);
    // The built widgets are children of parent and are deleted with it. The control declared after
    // it does not own them and goes first, as locals are destroyed in reverse order.
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::line_edit,
                  "<label>Name</label>" + definition + "<display_level>2</display_level><tagged>6</tagged>",
                  "name_input");
    QCOMPARE(control.type, 3);
    QCOMPARE(control.line_edit->objectName(), QString("name_input"));
    // The parent is not shown in this test, so isVisible() would be false whatever the definition
    // says. isHidden() reports the widget's own flag and can be checked without a window on the
    // screen.
    QCOMPARE(control.line_edit->isHidden(), hidden);
    QCOMPARE(control.label->isHidden(), hidden);
    QCOMPARE(control.line_edit->isEnabled(), enabled);
    QVERIFY(control.label->isEnabled()); // the caption is never disabled by the build
    QCOMPARE(control.is_enabled(), enabled);
    QCOMPARE(control.display_level, 2);
    QCOMPARE(control.tagged, 6);
}

// A check box takes its text from check_box_label, and without a label key no caption widget is
// made at all. The calls that hide, show, enable and disable must therefore work with a null
// caption, which the first half runs through.
void tst_form_control::caption_and_tooltip()
{
    QWidget parent;
    bw_form_control plain;
    plain.build(&parent, e_form_control_type::check_box, "<check_box_label>Active</check_box_label>");
    QVERIFY(plain.label.isNull());
    QCOMPARE(plain.check_box->text(), QString("Active"));
    QVERIFY(plain.check_box->toolTip().isEmpty());
    plain.hide_and_disable();
    QVERIFY(plain.check_box->isHidden());
    QVERIFY(!plain.check_box->isEnabled());
    plain.show_and_enable();
    QVERIFY(!plain.check_box->isHidden());
    QVERIFY(plain.check_box->isEnabled());

    bw_form_control tipped;
    tipped.build(&parent, e_form_control_type::combo_box, "<label>Status</label><tool_tip>Choose one</tool_tip>");
    QCOMPARE(tipped.label->text(), QString("Status"));
    QCOMPARE(tipped.combo_box->toolTip(), QString("Choose one"));
    QVERIFY(tipped.label->toolTip().isEmpty());
    // Disabling after the build greys the caption along with the widget, unlike initial_disabled
    // in the definition, which leaves the caption enabled.
    tipped.set_disabled(true);
    QVERIFY(!tipped.label->isEnabled());
    QVERIFY(!tipped.combo_box->isEnabled());
}

// A greyed control's reason follows its own tool tip, once however often it
// is given, reaches a group box's inner widgets, and goes with an empty reason.
void tst_form_control::disabled_reason_follows_own_tooltip()
{
    QWidget parent;
    bw_form_control tipped;
    tipped.build(&parent, e_form_control_type::combo_box, "<label>Status</label><tool_tip>Choose one</tool_tip>");
    // Given twice to show that the reason replaces the one before. Were it simply appended, the
    // tool tip would read "Choose one", then "Needs a server" on two lines. The caption has no
    // tool tip of its own, so it shows the reason without a leading line break.
    tipped.explain_disabled(QStringLiteral("Needs a server"));
    tipped.explain_disabled(QStringLiteral("Needs a server"));
    QCOMPARE(tipped.combo_box->toolTip(), QStringLiteral("Choose one\nNeeds a server"));
    QCOMPARE(tipped.label->toolTip(), QStringLiteral("Needs a server"));
    // An empty reason must give back the tool tip from the definition, so the control has to keep
    // the two texts apart or be able to separate them again.
    tipped.explain_disabled(QString());
    QCOMPARE(tipped.combo_box->toolTip(), QStringLiteral("Choose one"));
    QVERIFY(tipped.label->toolTip().isEmpty());

    bw_form_control group;
    group.build(&parent, e_form_control_type::group_box, "<group_box_label>Time limit</group_box_label>");
    // The check box is added after the build, as a page does when it fills a group. The reason can
    // reach it only if the group's children are looked up at the time of the call and not
    // remembered from the build.
    auto* inner = new QCheckBox(QStringLiteral("Show the countdown"), group.group_box);
    group.explain_disabled(QStringLiteral("Needs a server"));
    QCOMPARE(group.group_box->toolTip(), QStringLiteral("Needs a server"));
    QCOMPARE(inner->toolTip(), QStringLiteral("Needs a server"));

    // The static form takes any widget, here a label that belongs to no control. A null widget is
    // accepted too, and the last call checks this just by returning.
    QLabel plain(QStringLiteral("Minimum"));
    bw_form_control::explain_disabled(&plain, QStringLiteral("Needs a server"));
    QCOMPARE(plain.toolTip(), QStringLiteral("Needs a server"));
    bw_form_control::explain_disabled(nullptr, QStringLiteral("Needs a server"));
}

// The kinds are written as plain numbers and not as enumerators, so renumbering
// e_form_control_type makes this table fail. The class names also show which kinds use the
// project's own subclasses: 6, 7 and 12.
void tst_form_control::kinds_build_their_widget_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("class_name");
    QTest::newRow("1 label") << 1 << "QLabel";
    QTest::newRow("2 group box") << 2 << "QGroupBox";
    QTest::newRow("3 line edit") << 3 << "QLineEdit";
    QTest::newRow("4 text edit") << 4 << "QTextEdit";
    QTest::newRow("5 combo box") << 5 << "QComboBox";
    QTest::newRow("6 spin box") << 6 << "bw_spin_box";
    QTest::newRow("7 date edit") << 7 << "bw_date_edit";
    QTest::newRow("8 time edit") << 8 << "QTimeEdit";
    QTest::newRow("9 check box") << 9 << "QCheckBox";
    QTest::newRow("10 radio button") << 10 << "QRadioButton";
    QTest::newRow("11 list table") << 11 << "QTableWidget";
    QTest::newRow("12 pass category table") << 12 << "bw_table_widget";
    QTest::newRow("13 entry table") << 13 << "QTableWidget";
    QTest::newRow("14 push button") << 14 << "QPushButton";
    QTest::newRow("15 code table") << 15 << "QTableWidget";
    QTest::newRow("16 tab widget") << 16 << "QTabWidget";
}

void tst_form_control::kinds_build_their_widget()
{
    QFETCH(int, kind);
    QFETCH(QString, class_name);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, kind, "<label>Caption</label><tool_tip>Tip</tool_tip>", "control");
    // The search is limited to direct children because spin boxes, tables and the like contain
    // widgets of their own. Finding exactly one match also shows that the caption, a child of the
    // same parent, does not carry the control's object name.
    const QList<QWidget*> widgets = parent.findChildren<QWidget*>("control", Qt::FindDirectChildrenOnly);
    QCOMPARE(widgets.size(), 1);
    QCOMPARE(QString(widgets.at(0)->metaObject()->className()), class_name);
    // Only the pointer of the control's own kind is set.
    const QList<QObject*> pointers{control.text_label, control.group_box, control.line_edit, control.text_edit,
                                   control.combo_box, control.spin_box, control.date_edit, control.time_edit,
                                   control.check_box, control.radio_button, control.list_table,
                                   control.pass_category_table, control.entry_table, control.push_button,
                                   control.code_table, control.tab_widget};
    // Counting the non-null pointers catches a kind that sets two of them, which checking just the
    // expected pointer would miss. The caption pointer, label, is left out of the list because it
    // is set next to the widget's own pointer.
    int set = 0;
    for (QObject* pointer : pointers)
        set += pointer != nullptr ? 1 : 0;
    QCOMPARE(set, 1);
    // Labels and tab widgets take no tooltip.
    const bool tipped = kind != 1 && kind != 16;
    QCOMPARE(widgets.at(0)->toolTip() == "Tip", tipped);
}

// A group box is checkable and flat unless the definition says 0, so a missing key means on for
// both. This is the reverse of bold on a label, where the key is given as 1 to turn it on.
void tst_form_control::group_box_defaults()
{
    QWidget parent;
    bw_form_control defaults;
    defaults.build(&parent, e_form_control_type::group_box, "<group_box_label>Retakes</group_box_label>");
    QCOMPARE(defaults.group_box->title(), QString("Retakes"));
    QVERIFY(defaults.group_box->isCheckable());
    QVERIFY(defaults.group_box->isFlat());
    bw_form_control plain;
    plain.build(&parent, e_form_control_type::group_box, "<checkable>0</checkable><flat>0</flat>");
    QVERIFY(!plain.group_box->isCheckable());
    QVERIFY(!plain.group_box->isFlat());

    bw_form_control bold;
    bold.build(&parent, e_form_control_type::label, "<text_label>Heading</text_label><bold>1</bold>");
    QCOMPARE(bold.text_label->text(), QString("Heading"));
    // 75 is QFont::Bold on the weight scale that runs from 0 to 99. The comparison is with the
    // bare number, so it depends on the Qt in use having that scale.
    QCOMPARE(bold.text_label->font().weight(), 75);
}

// A maximum of 0 is treated like a missing one and gives 100, not a field that accepts nothing. A
// mask outside 1 to 3 falls back to normal echo. The echo modes are stored as int so that the
// column needs no metatype of its own.
void tst_form_control::line_edit_length_and_mask_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<int>("max_length");
    QTest::addColumn<int>("echo");
    QTest::newRow("absent maximum gives 100") << "" << 100 << int(QLineEdit::Normal);
    QTest::newRow("zero maximum gives 100") << "<line_edit_max>0</line_edit_max>" << 100 << int(QLineEdit::Normal);
    QTest::newRow("maximum 20") << "<line_edit_max>20</line_edit_max>" << 20 << int(QLineEdit::Normal);
    QTest::newRow("mask 1 no echo") << "<mask>1</mask>" << 100 << int(QLineEdit::NoEcho);
    QTest::newRow("mask 2 password") << "<mask>2</mask>" << 100 << int(QLineEdit::Password);
    QTest::newRow("mask 3 echo on edit") << "<mask>3</mask>" << 100 << int(QLineEdit::PasswordEchoOnEdit);
    QTest::newRow("mask 4 normal") << "<mask>4</mask>" << 100 << int(QLineEdit::Normal);
}

void tst_form_control::line_edit_length_and_mask()
{
    QFETCH(QString, definition);
    QFETCH(int, max_length);
    QFETCH(int, echo);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::line_edit, definition);
    QCOMPARE(control.line_edit->maxLength(), max_length);
    QCOMPARE(int(control.line_edit->echoMode()), echo);
    // The text of 150 characters is longer than the largest maximum in the table, so its length
    // afterwards must equal the limit: 20 in the row with a maximum of 20, 100 in the others. This
    // checks that the limit holds for values set by the program as well as for typing.
    control.set_value("name", QString(150, 'a'));
    QCOMPARE(control.line_edit->text().size(), max_length);
}

// Of 60 options the first 50 are kept, so the last one has index 49 and the value v49. The same
// limit is checked for the list table, where an option becomes a row.
void tst_form_control::options_capped_at_fifty()
{
    QWidget parent;
    bw_form_control combo;
    combo.build(&parent, e_form_control_type::combo_box, options(60));
    QCOMPARE(combo.combo_box->count(), 50);
    QCOMPARE(combo.combo_box->itemText(49), QString("Option 49"));
    QCOMPARE(combo.combo_box->itemData(49).toString(), QString("v49"));

    bw_form_control list;
    list.build(&parent, e_form_control_type::list_table, options(60));
    QCOMPARE(list.list_table->rowCount(), 50);

    // An empty option ends the list even when more follow.
    bw_form_control cut;
    // Two options, an empty one and three more: the count of 2 shows that reading stops at the
    // empty option and does not skip it, which would give 5.
    cut.build(&parent, e_form_control_type::combo_box, options(2) + "<opt></opt>" + options(3));
    QCOMPARE(cut.combo_box->count(), 2);
}

// Each option takes a row of two cells. Column 0 is hidden and holds the value, with no item flags
// at all; column 1 shows the name and carries the check box. Other code and tests find a row's
// value by its place in column 0, so the two columns must not be swapped.
void tst_form_control::list_table_rows()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::list_table, options(7, "<tooltip>tip</tooltip>"));
    QTableWidget* table = control.list_table;
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(table->columnCount(), 2);
    QVERIFY(table->isColumnHidden(0));
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->minimumHeight(), 120);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("value"));
    QCOMPARE(table->item(3, 0)->text(), QString("v3"));
    QCOMPARE(table->item(3, 0)->flags(), Qt::NoItemFlags);
    QCOMPARE(table->item(3, 1)->text(), QString("Option 3"));
    QCOMPARE(table->item(3, 1)->flags(), checkable);
    QCOMPARE(table->item(3, 1)->checkState(), Qt::Unchecked);
    QCOMPARE(table->item(3, 1)->toolTip(), QString("tip"));
}

// An eight-digit number is read as a date and a shorter one as a number of days from today, which
// may be negative. So 20240101 is a fixed day, -30 is thirty days ago and 10 is ten days ahead.
// Without an initial date the edit starts at today, and without a maximum its limit is the last
// day of 9999.
void tst_form_control::date_limits_and_initial_data()
{
    const QDate today = QDate::currentDate();
    // Taken from a fresh QDateEdit, so the rows without a valid minimum expect whatever the
    // toolkit's own default is and hold no copy of that date.
    const QDate qt_minimum = QDateEdit().minimumDate();
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QDate>("minimum");
    QTest::addColumn<QDate>("maximum");
    QTest::addColumn<QDate>("date");
    // The minimum applies to the initial date too: today is expected unless it lies before the
    // minimum, and qMax() works out which of the two it is.
    QTest::newRow("fixed minimum, today initially")
        << "<min>20240101</min>" << QDate(2024, 1, 1) << QDate(9999, 12, 31) << qMax(today, QDate(2024, 1, 1));
    QTest::newRow("minimum 30 days back") << "<min>-30</min>" << today.addDays(-30) << QDate(9999, 12, 31) << today;
    QTest::newRow("maximum in days, fixed initial")
        << "<max>10</max><initial>20200229</initial>" << qt_minimum << today.addDays(10) << QDate(2020, 2, 29);
    QTest::newRow("initial in days") << "<initial>7</initial>" << qt_minimum << QDate(9999, 12, 31)
                                     << today.addDays(7);
    // Eight digits long, so it is read as a date, but there is no month 13. The limit is then left
    // as it was; the number is not taken as a count of days.
    QTest::newRow("invalid long minimum sets no limit")
        << "<min>20241399</min>" << qt_minimum << QDate(9999, 12, 31) << today;
}

void tst_form_control::date_limits_and_initial()
{
    QFETCH(QString, definition);
    QFETCH(QDate, minimum);
    QFETCH(QDate, maximum);
    QFETCH(QDate, date);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::date_edit,
                  definition + "<display_format>yyyy-MM-dd</display_format><show_pop_up>0</show_pop_up>");
    QCOMPARE(control.date_edit->minimumDate(), minimum);
    QCOMPARE(control.date_edit->maximumDate(), maximum);
    QCOMPARE(control.date_edit->date(), date);
    QCOMPARE(control.date_edit->displayFormat(), QString("yyyy-MM-dd"));
    QVERIFY(!control.date_edit->calendarPopup());

    // Built from the same definition without show_pop_up, to show that the calendar is on by
    // default and is turned off by the 0 given above.
    bw_form_control popup;
    popup.build(&parent, e_form_control_type::date_edit, definition);
    QVERIFY(popup.date_edit->calendarPopup());
}

// The maximum stands before the minimum in the definition, so the result must not depend on the
// order of the keys. A spin box without either key gets the range 0 to 0, which accepts no other
// number, so a definition has to give the limits.
void tst_form_control::spin_and_time_edit()
{
    QWidget parent;
    bw_form_control spin;
    spin.build(&parent, e_form_control_type::spin_box, "<max>120</max><min>-5</min><suffix> min</suffix>");
    QCOMPARE(spin.spin_box->maximum(), 120);
    QCOMPARE(spin.spin_box->minimum(), -5);
    QCOMPARE(spin.spin_box->suffix(), QString(" min"));
    bw_form_control no_keys;
    no_keys.build(&parent, e_form_control_type::spin_box, QString());
    QCOMPARE(no_keys.spin_box->maximum(), 0);
    QCOMPARE(no_keys.spin_box->minimum(), 0);

    bw_form_control time;
    // The initial time is four digits, hours then minutes, whatever the display format is: 0930
    // becomes 9:30.
    time.build(&parent, e_form_control_type::time_edit, "<format>hh:mm</format><initial>0930</initial>");
    QCOMPARE(time.time_edit->displayFormat(), QString("hh:mm"));
    QCOMPARE(time.time_edit->time(), QTime(9, 30));

    bw_form_control text;
    text.build(&parent, e_form_control_type::text_edit, QString());
    QVERIFY(!text.text_edit->acceptRichText());
    QCOMPARE(text.text_edit->minimumHeight(), 60);

    bw_form_control button;
    button.build(&parent, e_form_control_type::push_button, "<button_label>Send</button_label>");
    QCOMPARE(button.push_button->text(), QString("Send"));
    QCOMPARE(button.push_button->focusPolicy(), Qt::NoFocus);
}

// A code table ignores both initial keys here: it stays hidden although initial_visible is 1, and
// enabled although initial_disabled is 1. Its tag elements do not become rows; they fill
// code_names, which maps a code to the name shown for it in the change history.
void tst_form_control::code_table_stays_hidden()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::code_table,
                  "<initial_visible>1</initial_visible><initial_disabled>1</initial_disabled>"
                  "<columns>Who,When,What</columns><tool_tip>History</tool_tip>"
                  "<tag><code>email</code><name>E-mail address</name></tag><tag><code>ln</code><name>Surname</name></tag>");
    QTableWidget* table = control.code_table;
    QVERIFY(table->isHidden());
    QVERIFY(table->isEnabled());
    QCOMPARE(table->focusPolicy(), Qt::NoFocus);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QString("What"));
    QCOMPARE(table->columnWidth(0), 220);
    QCOMPARE(table->columnWidth(1), 200);
    QCOMPARE(table->toolTip(), QString("History"));
    QCOMPARE(control.code_names.value("email"), QString("E-mail address"));
    QCOMPARE(control.code_names.size(), 2);
    // Calls made after the build are ignored in the same way. is_enabled() is false even though
    // the table widget itself is enabled, so for this kind its answer is not the state of the
    // widget.
    control.set_hidden(false);
    QVERIFY(table->isHidden());
    control.set_disabled(true);
    QVERIFY(table->isEnabled());
    QVERIFY(!control.is_enabled());
}

// The table has five rows whatever the number of options, and the three options fill the first
// three. In a filled row column 0 is the checkable level, column 1 can be neither checked nor
// edited, column 2 is edited as text and column 7 is checkable but starts unchecked.
void tst_form_control::pass_category_table_build()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::pass_category_table, pass_definition);
    bw_table_widget* table = control.pass_category_table;
    QCOMPARE(table->kind, 8);
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(table->columnCount(), 9);
    QVERIFY(!table->isColumnHidden(0));
    QCOMPARE(table->column_widths, (QList<int>{90, 40, 0, 60, 60, 60, 50, 50, 50}));
    QCOMPARE(table->horizontalHeaderItem(8)->text(), QString("Explain"));
    QCOMPARE(table->item(2, 0)->text(), QString("Level 3"));
    QCOMPARE(table->item(2, 0)->flags(), checkable);
    QCOMPARE(table->item(2, 0)->toolTip(), QString("Counts as a pass"));
    QCOMPARE(table->item(2, 1)->flags(), Qt::ItemIsEnabled);
    // Tested by its bit and not by equality, so the name cell may carry other flags as long as it
    // can be edited.
    QVERIFY(table->item(2, 2)->flags() & Qt::ItemIsEditable);
    QCOMPARE(table->item(2, 2)->toolTip(), QString("Name of the category"));
    QVERIFY(table->item(2, 3)->toolTip().isEmpty());
    QCOMPARE(table->item(2, 7)->flags(), checkable);
    QCOMPARE(table->item(2, 7)->checkState(), Qt::Unchecked);
    QVERIFY(table->item(3, 0) == nullptr); // rows without an option stay empty
}

// Without number_of_rows there are 20 rows, and the last one, index 19, already has an editable
// item. As with the code table, is_enabled() is false while the widget is enabled, so callers
// cannot use it to find out whether an entry table accepts input.
void tst_form_control::entry_table_and_is_enabled()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::entry_table, "<list_label>Password</list_label>");
    QCOMPARE(control.entry_table->rowCount(), 20);
    QCOMPARE(control.entry_table->columnCount(), 1);
    QVERIFY(control.entry_table->item(19, 0)->flags() & Qt::ItemIsEditable);
    QVERIFY(control.entry_table->isEnabled());
    QVERIFY(!control.is_enabled());
    // Disabling works on the items and not on the widget: the cells lose their flags while the
    // table stays enabled. Enabling again has to give back exactly editable and enabled, which the
    // last comparison checks.
    control.set_disabled(true);
    QVERIFY(control.entry_table->isEnabled());
    QCOMPARE(control.entry_table->item(0, 0)->flags(), Qt::NoItemFlags);
    control.set_disabled(false);
    QCOMPARE(control.entry_table->item(0, 0)->flags(), Qt::ItemIsEditable | Qt::ItemIsEnabled);

    bw_form_control short_table;
    short_table.build(&parent, e_form_control_type::entry_table, "<number_of_rows>3</number_of_rows>");
    QCOMPARE(short_table.entry_table->rowCount(), 3);
}

// The lock is put on the flags of column 1 and not on the widget, since a disabled table could not
// be scrolled. The caption is still greyed in the usual way. Enabling restores the same flags the
// build gave, so a round trip leaves no trace on the rows.
void tst_form_control::list_table_disable_locks_checks()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::list_table, list_definition());
    control.set_disabled(true);
    QVERIFY(control.list_table->isEnabled()); // still scrollable
    QVERIFY(!control.label->isEnabled());
    for (int row = 0; row < 3; ++row)
        QCOMPARE(control.list_table->item(row, 1)->flags(), Qt::NoItemFlags);
    control.set_disabled(false);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(control.list_table->item(row, 1)->flags(), checkable);
}

// A control is shown when the level passed in is at least its own: with display_level 2, level 1
// hides it and level 2 shows it. The caption is hidden along with the widget.
void tst_form_control::display_level_and_copies()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::line_edit, "<label>Notes</label><display_level>2</display_level>");
    // The list holds a copy of the control, and both copies point to the same widgets. What is
    // done through controls[0] can therefore be read through the original, which allows controls
    // to be kept in containers by value.
    QList<bw_form_control> controls{control};
    controls[0].apply_display_level(1);
    QVERIFY(control.line_edit->isHidden());
    QVERIFY(control.label->isHidden());
    controls[0].apply_display_level(2);
    QVERIFY(!control.line_edit->isHidden());
    controls[0].set_value("notes", "copied");
    QCOMPARE(control.line_edit->text(), QString("copied"));
}

// The inner block ends the life of the parent, and Qt deletes its children with it. The control
// outlives them, so its pointers must have turned null by themselves and every later call has to
// notice that.
void tst_form_control::deleted_widgets_are_skipped()
{
    bw_form_control control;
    {
        QWidget parent;
        control.build(&parent, e_form_control_type::list_table, list_definition());
    }
    QVERIFY(control.list_table.isNull());
    QVERIFY(control.label.isNull());
    // None of these calls has a result to compare; each must come back without touching the
    // deleted table. They cover the paths that walk over rows, where a missing null test would use
    // freed memory.
    control.set_value("g", "<g>10</g>", "g");
    control.set_disabled(true);
    control.set_hidden(true);
    control.fill_list({"<id>1</id>"}, "id");
    control.filter_list_rows("<1>1</1>", QString(), 5);
    control.set_option_name("10", "x");
    QVERIFY(!control.is_enabled());
}

// The expected state is written as text so that one column serves all the kinds; the switch in the
// test turns the widget's state into the same form. For dates 1900-01-01 stands for no date.
void tst_form_control::set_value_simple_kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("label with suffix") << 1 << "<suffix> %</suffix>" << "45" << "45 %";
    QTest::newRow("group box checked") << 2 << "" << "1" << "true";
    QTest::newRow("group box other") << 2 << "" << "2" << "false";
    QTest::newRow("line edit") << 3 << "" << "Smith" << "Smith";
    QTest::newRow("text edit") << 4 << "" << "<b>plain</b>" << "<b>plain</b>";
    QTest::newRow("combo match") << 5 << options(3) << "v1" << "1";
    QTest::newRow("combo no match") << 5 << options(3) << "v9" << "-1";
    QTest::newRow("combo is case-sensitive") << 5 << options(3) << "V1" << "-1";
    QTest::newRow("spin number") << 6 << "<max>100</max>" << "42" << "42";
    // The whole text must be a number: 4x gives 0, not the 4 at its start.
    QTest::newRow("spin not a number") << 6 << "<max>100</max>" << "4x" << "0";
    QTest::newRow("date empty") << 7 << "" << "" << "1900-01-01";
    QTest::newRow("date year only") << 7 << "" << "2024" << "1900-01-01";
    QTest::newRow("date invalid") << 7 << "" << "20241340" << "1900-01-01";
    // Dates are read differently from numbers, as text after the first eight digits is ignored. A
    // stored date and time such as 20240315123000 thus shows as 15 March 2024, while four digits,
    // a year alone, are too few.
    QTest::newRow("date with trailing text") << 7 << "" << "20240315123000" << "2024-03-15";
    // The initial time of 12:00 differs from every expected result, so a value that was ignored
    // would be noticed. Three digits are refused and not read as 09:30, because the hour needs its
    // leading zero.
    QTest::newRow("time three digits") << 8 << "<initial>1200</initial>" << "930" << "none";
    QTest::newRow("time four digits") << 8 << "<initial>1200</initial>" << "0930" << "09:30";
    QTest::newRow("time not a number") << 8 << "<initial>1200</initial>" << "ab30" << "none";
    QTest::newRow("check box 1") << 9 << "" << "1" << "true";
    QTest::newRow("check box 0") << 9 << "" << "0" << "false";
    QTest::newRow("radio 1") << 10 << "" << "1" << "true";
    QTest::newRow("radio 0") << 10 << "" << "0" << "false";
}

void tst_form_control::set_value_simple_kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, definition);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, kind, definition);
    control.set_value("field", value);
    QString actual;
    switch (kind)
    {
    case 1: actual = control.text_label->text(); break;
    case 2: actual = control.group_box->isChecked() ? "true" : "false"; break;
    case 3: actual = control.line_edit->text(); break;
    case 4: actual = control.text_edit->toPlainText(); break;
    case 5: actual = QString::number(control.combo_box->currentIndex()); break;
    case 6: actual = QString::number(control.spin_box->value()); break;
    case 7: actual = control.date_edit->date().toString("yyyy-MM-dd"); break;
    // A QTimeEdit returns some time even when it shows a blank, so whether a value is held has to
    // be asked first.
    case 8: actual = control.holds_no_value() ? "none" : control.time_edit->time().toString("hh:mm"); break;
    case 9: actual = control.check_box->isChecked() ? "true" : "false"; break;
    case 10: actual = control.radio_button->isChecked() ? "true" : "false"; break;
    }
    QCOMPARE(actual, shown);
}

// Clearing a radio button checks it, where one might expect it to be unchecked. It is set to
// unchecked beforehand so that the checked state found at the end can come only from clear().
void tst_form_control::radio_button_clears_to_checked()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::radio_button, "<radio_label>Yes</radio_label>");
    control.radio_button->setChecked(false);
    control.clear();
    QVERIFY(control.radio_button->isChecked());
}

// These are the ways a stored time can be unusable: missing, too short, or with an hour or minute
// that does not exist. 0960 has a valid hour, so the minute must be checked too and not carried
// over to 10:00.
void tst_form_control::time_edit_shows_no_time_until_one_is_set_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("no time") << "";
    QTest::newRow("three digits") << "930";
    QTest::newRow("hour past the day") << "2561";
    QTest::newRow("minute past the hour") << "0960";
}

// A record without a time, or with one that is none of the day's: the edit
// shows a blank, not its first time, until a time is typed; midnight stored
// is a time like any other.
void tst_form_control::time_edit_shows_no_time_until_one_is_set()
{
    QFETCH(QString, stored);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::time_edit, "<format>HH:mm</format><initial>0800</initial>");
    QSignalSpy changed(control.time_edit.data(), &QTimeEdit::timeChanged);
    // A good time is shown first, so the blank expected next has to replace 10:15. Without this
    // step an edit that ignored a bad value and kept the old time could go unnoticed.
    control.set_value(QString(), "1015");
    QCOMPARE(control.time_edit->text(), QString("10:15"));
    control.set_value(QString(), stored);
    QVERIFY(control.holds_no_value());
    // The blank may consist of spaces, so it is trimmed before the test. The message prints what
    // the edit showed instead.
    QVERIFY2(control.time_edit->text().trimmed().isEmpty(), qPrintable(control.time_edit->text()));

    parent.show();
    control.time_edit->setFocus();
    // The spy has already recorded the changes made by set_value(). Emptying it makes sure that
    // last() below speaks of the typing; the last entry is used because typing may send more than
    // one change on its way to 09:30.
    changed.clear();
    QTest::keyClicks(control.time_edit, "0930");
    QCOMPARE(control.time_edit->text(), QString("09:30"));
    QVERIFY(!control.holds_no_value());
    QCOMPARE(changed.last().at(0).toTime(), QTime(9, 30));

    // Midnight is the first time the edit can show, which makes it the value most easily confused
    // with no time. Stored as 0000 it has to count as a real one.
    control.set_value(QString(), "0000");
    QVERIFY(!control.holds_no_value());
    QCOMPARE(control.time_edit->text(), QString("00:00"));
}

// no_date() lies far below the minimum of 2024, and a plain QDateEdit would move it up to that
// limit. The edit must therefore widen its range while it holds no date and narrow it again as
// soon as a real date is shown. The test goes back and forth between the two states to check that
// the limits survive.
void tst_form_control::no_date_reads_back_below_a_minimum()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::date_edit, "<min>20240101</min><max>20301231</max>");
    QDateEdit* edit = control.date_edit;

    control.set_value("valid_until", "");
    QCOMPARE(edit->date(), bw_form_control::no_date());
    control.clear();
    QCOMPARE(edit->date(), bw_form_control::no_date());

    // A real date brings the limit back.
    control.set_value("valid_until", "20250610");
    // Both are checked together because a range left wide open would show the right date as well,
    // and would then let the user choose days before 2024.
    QCOMPARE(edit->date(), QDate(2025, 6, 10));
    QCOMPARE(edit->minimumDate(), QDate(2024, 1, 1));
    // A stored date below the limit is not shown as the limit, a date
    // nobody stored: the edit shows none.
    control.set_value("valid_until", "20100101");
    // 20100101 is a valid date below the minimum of 20240101, so it is shown as none, the same as
    // an empty value. The maximum is checked to show that it was not lost on the way.
    QCOMPARE(edit->date(), bw_form_control::no_date());
    QCOMPARE(edit->maximumDate(), QDate(2030, 12, 31));

    // The user stepping away from "no date" lands within the limits.
    control.clear();
    // One step up from no date must land on the first allowed day, 1 January 2024, and not on the
    // day after the one that stands for none.
    edit->stepBy(1);
    QCOMPARE(edit->date(), QDate(2024, 1, 1));
    QCOMPARE(edit->minimumDate(), QDate(2024, 1, 1));
}

void tst_form_control::list_table_values()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::list_table, list_definition());
    // A value can match a row by its value or by its name: 30 finds the third row and Alpha the
    // first. 99 matches nothing and is passed over without adding a row or stopping the reading.
    control.set_value("g", "<g>30</g><g>Alpha</g><g>99</g>", "g");
    QCOMPARE(checked_rows(control.list_table), (QStringList{"10", "30"}));
    // A new value clears the earlier checks.
    control.set_value("g", "<g>20</g>", "g");
    QCOMPARE(checked_rows(control.list_table), QStringList{"20"});
    // With the key check_for_tags the value has another form: each row's value is itself the name
    // of a tag, and the row is checked when that tag holds 1. Here 10 holds 1, while 0 and x leave
    // rows 20 and 30 unchecked.
    control.set_value("rights", "<10>1</10><20>0</20><30>x</30>", "check_for_tags");
    QCOMPARE(checked_rows(control.list_table), QStringList{"10"});
    // An empty element ends the values read.
    control.set_value("g", "<g>10</g><g></g><g>30</g>", "g");
    QCOMPARE(checked_rows(control.list_table), QStringList{"10"});
}

// With block_clear the checks of earlier values stay, so setting 10 and then 30 leaves both
// checked. The key blocks clear() as well, which means that such a list cannot be emptied by
// setting a new value or by clearing it.
void tst_form_control::list_table_block_clear_accumulates()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::list_table, list_definition() + "<block_clear>1</block_clear>");
    control.set_value("g", "<g>10</g>", "g");
    control.set_value("g", "<g>30</g>", "g");
    QCOMPARE(checked_rows(control.list_table), (QStringList{"10", "30"}));
    control.clear();
    QCOMPARE(checked_rows(control.list_table), (QStringList{"10", "30"}));
}

// The cells of a level depend on retake_access. With 0 retakes are allowed and none of the later
// cells applies, even if an override is stored. With 1 there are no retakes, and the override
// decides whether the last two columns can be checked. With 2 the number and the period are shown
// and can be used.
void tst_form_control::pass_categories_value_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("retake_text");
    QTest::addColumn<QString>("time_text");
    QTest::addColumn<QString>("period_text");
    QTest::addColumn<bool>("time_enabled");
    QTest::addColumn<bool>("override_checkable");
    QTest::addColumn<bool>("problems_checkable");
    QTest::newRow("retakes allowed: nothing to decide")
        << "<retake_access>0</retake_access><retake_problem_override_verification>1</retake_problem_override_verification>"
        << "Yes" << "-" << "-" << false << false << false;
    QTest::newRow("no retakes, no override")
        << "<retake_access>1</retake_access>" << "No" << "-" << "-" << false << true << false;
    QTest::newRow("no retakes, override opens the problems")
        << "<retake_access>1</retake_access><retake_problem_override_verification>1</retake_problem_override_verification>"
        << "No" << "-" << "-" << false << true << true;
    QTest::newRow("after 3 weeks")
        << "<retake_access>2</retake_access><retake_time_number>3</retake_time_number>"
           "<retake_time_period>2</retake_time_period>"
        << "After" << "3" << "weeks" << true << true << false;
    // A missing period means days, but one that is present and unknown shows the word error in the
    // cell, as the next row checks. The two cases must stay apart.
    QTest::newRow("period missing means days")
        << "<retake_access>2</retake_access><retake_time_number>5</retake_time_number>"
        << "After" << "5" << "days" << true << true << false;
    QTest::newRow("unknown period shows error")
        << "<retake_access>2</retake_access><retake_time_number>1</retake_time_number>"
           "<retake_time_period>5</retake_time_period>"
        << "After" << "1" << "error" << true << true << false;
    // An access number outside the known ones writes no retake text, so the cell keeps what it
    // had: nothing, in a table just built. The override still becomes checkable, as only access 0
    // locks it in this table.
    QTest::newRow("unknown access keeps the retake text")
        << "<retake_access>7</retake_access>" << "" << "-" << "-" << false << true << false;
}

void tst_form_control::pass_categories_value()
{
    QFETCH(QString, level);
    QFETCH(QString, retake_text);
    QFETCH(QString, time_text);
    QFETCH(QString, period_text);
    QFETCH(bool, time_enabled);
    QFETCH(bool, override_checkable);
    QFETCH(bool, problems_checkable);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::pass_category_table, pass_definition);
    // The colour is stored as a number and looked up in settings under colour_ and that number, so
    // 2 becomes ffd700. The settings have to be in place before set_value(), which paints the
    // cells.
    control.settings = bw_tag_record("<colour_2><value>ffd700</value></colour_2>");
    // Every row of the table stores 1 for the setting behind column 7, also where the cell is
    // locked. This is what lets the test tell the check state apart from the permission to change
    // it. The second level uses colour 9, which the settings do not have.
    control.set_value("pass_category",
                      "<level_1><pass>1</pass><colour>2</colour><result_description>Merit</result_description>"
                      "<retake_problem_block_verification_password>1</retake_problem_block_verification_password>"
                      + level + "</level_1><level_2><colour>9</colour></level_2>");
    QTableWidget* table = control.pass_category_table;
    QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(table->item(0, 1)->background().color(), QColor("#ffd700"));
    QCOMPARE(table->item(0, 2)->text(), QString("Merit"));
    QCOMPARE(table->item(0, 3)->text(), retake_text);
    QCOMPARE(table->item(0, 4)->text(), time_text);
    QCOMPARE(table->item(0, 5)->text(), period_text);
    // Each cell is compared with its exact open flags and, on the next line, with no flags at all.
    // A cell in some third state, such as enabled but not checkable, would fail one of the two.
    QCOMPARE(table->item(0, 4)->flags() == Qt::ItemIsEnabled, time_enabled);
    QCOMPARE(table->item(0, 5)->flags() == Qt::NoItemFlags, !time_enabled);
    QCOMPARE(table->item(0, 6)->flags() == checkable, override_checkable);
    QCOMPARE(table->item(0, 6)->flags() == Qt::NoItemFlags, !override_checkable);
    QCOMPARE(table->item(0, 7)->flags() == checkable, problems_checkable);
    QCOMPARE(table->item(0, 8)->flags() == checkable, problems_checkable);
    // The check state is shown whatever the flags.
    QCOMPARE(table->item(0, 7)->checkState(), Qt::Checked);
    QCOMPARE(table->item(0, 8)->checkState(), Qt::Unchecked);
    // A colour key the settings lack leaves the cell white.
    QCOMPARE(table->item(1, 1)->background().color(), QColor("#ffffff"));
    QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
}

// The last argument sets the number of rows, and it wins over number_of_rows from the definition:
// the table grows from 5 rows to 20, then shrinks to 2. The values are shown sorted and not in the
// order stored, and the rows after them hold empty items, ready for input.
void tst_form_control::entry_table_value()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::entry_table, "<number_of_rows>5</number_of_rows>");
    control.set_value("pw", "<p>pear</p><p>Apple</p><p>apple</p>", "p", 20);
    QTableWidget* table = control.entry_table;
    QCOMPARE(table->rowCount(), 20);
    QCOMPARE(table->item(0, 0)->text(), QString("Apple"));
    QCOMPARE(table->item(1, 0)->text(), QString("apple"));
    QCOMPARE(table->item(2, 0)->text(), QString("pear"));
    for (int row = 3; row < 20; ++row)
        QVERIFY(table->item(row, 0) != nullptr && table->item(row, 0)->text().isEmpty());
    // No more values than rows are read.
    control.set_value("pw", "<p>c</p><p>b</p><p>a</p>", "p", 2);
    // The limit cuts before the sorting. Of c, b and a the first two are read and then sorted to
    // b, c; were all three sorted first, a and b would be shown.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QString("b"));
    QCOMPARE(table->item(1, 0)->text(), QString("c"));
}

// Each change ends in </change>, and the stored order is oldest first. The expected rows join the
// three cells with a bar so that a whole row can be compared as one text. Who is made of the first
// name, last name and user name unless a key is given, which then replaces all three.
void tst_form_control::change_history_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("rows"); // who | when | what, newest first
    QTest::addColumn<QString>("tooltip"); // of row 0, column 0

    const QString by_jo = "<in_username>jo</in_username><in_first_name>Jo</in_first_name>"
                          "<in_last_name>Smith</in_last_name><in_id>u-1</in_id>";
    // The two spaces at the start are not a slip: an empty first name and an empty last name are
    // still joined by a space and followed by another one. The row with the message has the same
    // shape as a real change, with an empty time.
    QTest::newRow("no change yields the message row")
        << "" << "" << 0 << QStringList{"  (...)||No changes recorded"} << "";
    QTest::newRow("entries newest first, text after the last separator dropped")
        << by_jo + "<change_date>20240105093000</change_date><tag>email</tag></change>" + by_jo
               + "<change_date>20240210140500</change_date><tag>ln</tag><tag>email</tag></change>trailing"
        << "" << 0
        << QStringList{"Jo Smith (jo)|10.02.2024 14:05|Surname, E-mail address",
                       "Jo Smith (jo)|05.01.2024 09:30|E-mail address"}
        << "";
    // The count of -20 is not a number of rows here; it makes the tool tip of the first column
    // show in_id. The rows with a count of 0 expect no tool tip, including those that also store
    // an id.
    QTest::newRow("key names the changer; -20 shows the id")
        << by_jo + "<tag>email</tag></change>" << "Server" << -20 << QStringList{"Server||E-mail address"} << "u-1";
    // A tag without a name of its own is cut back at its dots until a known one is left:
    // settings.timer.limit finds settings.timer, and rules.a.b has to lose two parts to find
    // rules. A tag with no known base is shown as it is stored.
    QTest::newRow("dotted tags fall back to their bases")
        << "<tag>settings.timer.limit</tag><tag>pass.level_1</tag><tag>rules.a.b</tag><tag>unknown</tag></change>"
        << "" << 0 << QStringList{"  ()||Timer, Pass categories, Rules, unknown"} << "";
    // The stored version counts from 0 and is shown counted from 1, while -1 means the preview.
    // The note with content name and version is added to each tag of the change, as the next row
    // shows with two tags.
    QTest::newRow("content version in preview")
        << "<cname>Maths</cname><version>-1</version><tag>email</tag></change>" << "x" << 0
        << QStringList{"x||E-mail address (Maths: Version Preview)"} << "";
    QTest::newRow("content version counted from one")
        << "<cname>Maths</cname><version>0</version><tag>email</tag><tag>ln</tag></change>" << "x" << 0
        << QStringList{"x||E-mail address (Maths: Version 1), Surname (Maths: Version 1)"} << "";
}

void tst_form_control::change_history()
{
    QFETCH(QString, value);
    QFETCH(QString, key);
    QFETCH(int, count);
    QFETCH(QStringList, rows);
    QFETCH(QString, tooltip);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::code_table,
                  "<columns>Who,When,What</columns><no_change_data_message>No changes recorded</no_change_data_message>"
                  "<preview>Preview</preview><version_str>Version </version_str>"
                  "<tag><code>email</code><name>E-mail address</name></tag><tag><code>ln</code><name>Surname</name></tag>"
                  "<tag><code>settings.timer</code><name>Timer</name></tag>"
                  "<tag><code>pass</code><name>Pass categories</name></tag><tag><code>rules</code><name>Rules</name></tag>");
    // Has to be set before the value, as the dates are written into the cells as text at that
    // moment.
    control.date_format = "dd.MM.yyyy hh:mm";
    // An older history is loaded first so that the next call has something to replace. The row
    // count then shows that nothing of it was kept, also when the new value is empty and gives
    // just the message row.
    control.set_value("</change>", "<in_username>old</in_username><tag>x</tag></change></change>", "", 0);
    control.set_value("</change>", value, key, count);
    QTableWidget* table = control.code_table;
    QCOMPARE(table->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row)
    {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
        {
            QCOMPARE(table->item(row, column)->flags(), Qt::ItemIsEnabled);
            cells << table->item(row, column)->text();
        }
        QCOMPARE(cells.join("|"), rows.at(row));
    }
    QCOMPARE(table->item(0, 0)->toolTip(), tooltip);
    QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
}

void tst_form_control::options_and_names()
{
    QWidget parent;
    bw_form_control combo;
    combo.build(&parent, e_form_control_type::combo_box, options(2));
    // Added directly to the widget and without data, so asking for its data gives an empty string.
    // An option name set for an empty value would match this entry, and the test with "Never"
    // checks that an empty value is ignored.
    combo.combo_box->addItem("no data");
    combo.add_option("v7", "<name>Seven</name>");
    // An empty record adds nothing: two options from the definition, the one added by hand and
    // Seven make the 4 counted below.
    combo.add_option("v8", QString());
    QCOMPARE(combo.combo_box->count(), 4);
    QCOMPARE(combo.combo_box->itemText(3), QString("Seven"));
    QCOMPARE(combo.combo_box->itemData(3).toString(), QString("v7"));
    combo.set_option_name("v1", "Renamed");
    QCOMPARE(combo.combo_box->itemText(1), QString("Renamed"));
    combo.set_option_name("", "Never");
    QCOMPARE(combo.combo_box->itemText(2), QString("no data"));

    bw_form_control list;
    list.build(&parent, e_form_control_type::list_table, list_definition());
    list.set_option_name("20", "Beta group");
    QCOMPARE(list.list_table->item(1, 1)->text(), QString("Beta group"));
    // A list table can have an option renamed but takes no new one through add_option(), so it
    // still has 3 rows. New rows for a list come from fill_list().
    list.add_option("40", "<name>Delta</name>");
    QCOMPARE(list.list_table->rowCount(), 3);

    bw_form_control line;
    // A line edit has no options, so all three calls must pass it by without writing into its
    // text.
    line.build(&parent, e_form_control_type::line_edit, QString());
    line.add_option("1", "<name>x</name>");
    line.set_option_name("1", "y");
    line.fill_list({"<id>1</id>"}, "id");
    QVERIFY(line.line_edit->text().isEmpty());
}

// fill_list() replaces the rows and does not add to them. The second argument names the tag that
// supplies the value for column 0, while the text comes from name. The check set on the old first
// row must not carry over to the new one in its place.
void tst_form_control::fill_list_rows()
{
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::list_table, list_definition());
    control.list_table->item(0, 1)->setCheckState(Qt::Checked);
    control.fill_list({"<bwid>g-1</bwid><name>Year 7</name>", "<bwid>g-2</bwid><name>Year 8</name>"}, "bwid");
    QTableWidget* table = control.list_table;
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QString("g-2"));
    QCOMPARE(table->item(1, 0)->flags(), Qt::NoItemFlags);
    QCOMPARE(table->item(1, 1)->text(), QString("Year 8"));
    QCOMPARE(table->item(0, 1)->checkState(), Qt::Unchecked);
    QCOMPARE(table->item(0, 1)->flags(), checkable);
    // An empty list is a valid result and leaves no rows, not the previous ones.
    control.fill_list({}, "bwid");
    QCOMPARE(table->rowCount(), 0);
}

void tst_form_control::filter_list_rows_data()
{
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<int>("user_type");
    QTest::addColumn<QStringList>("shown");
    // Option 10 is available and needs the right, 20 is available and needs its right to be 0, and
    // 30 is not available. The three cases together let each row below tell availability from
    // rights.
    const QString offered = "<10>1</10><10_needed>1</10_needed><20>1</20><20_needed>0</20_needed><30>0</30>";
    QTest::newRow("empty available hides every row") << "" << "" << 5 << QStringList{};
    QTest::newRow("no rights record: every available option") << offered << "" << 2 << QStringList{"10", "20"};
    // Right 10 is 0 where 1 is needed, so that row goes. Right 20 is 0 as needed and stays. Right
    // 30 is held, but this does not help an option that is not available.
    QTest::newRow("rights must match what is needed")
        << offered << "<10>0</10><20>0</20><30>1</30>" << 3 << QStringList{"20"};
    // The rights have no entry for 20, and it is still shown, so a missing right counts as 0.
    QTest::newRow("rights matching both") << offered << "<10>1</10>" << 3 << QStringList{"10", "20"};
    // Both rights are the opposite of what is needed, and both options are shown, since user type
    // 5 is not measured against them. Option 30 stays hidden even so, as availability applies to
    // this user too.
    QTest::newRow("a super user sees every available option")
        << offered << "<10>0</10><20>1</20>" << 5 << QStringList{"10", "20"};
}

void tst_form_control::filter_list_rows()
{
    QFETCH(QString, available);
    QFETCH(QString, rights);
    QFETCH(int, user_type);
    QFETCH(QStringList, shown);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, e_form_control_type::list_table, list_definition());
    // Shows the third row explicitly before filtering, so if it is hidden afterwards, the filter
    // did it.
    control.list_table->setRowHidden(2, false);
    control.filter_list_rows(available, rights, user_type);
    QStringList visible;
    for (int row = 0; row < control.list_table->rowCount(); ++row)
    {
        if (!control.list_table->isRowHidden(row))
            visible << control.list_table->item(row, 0)->text();
    }
    QCOMPARE(visible, shown);
}

// A stored value a control cannot show (out of its range, empty where its
// range has no 0) shows as none, never as the nearest value it can show.
void tst_form_control::value_it_cannot_show_shows_none_data()
{
    // A spin box showing none displays a single space and not an empty text, and the suffix is
    // gone as well. For dates the words come from no_date_text.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");   // the widget's text
    QTest::addColumn<bool>("none");
    // The range starts at 1, so 0 cannot be shown, and neither can an empty or unreadable value,
    // which would otherwise be read as 0. Where the range includes 0, as in the later rows, an
    // empty value is simply 0.
    const QString minutes = "<min>1</min><max>1440</max><suffix> min</suffix>";
    QTest::newRow("spin from 1: empty") << 6 << minutes << "" << " " << true;
    QTest::newRow("spin from 1: 0") << 6 << minutes << "0" << " " << true;
    QTest::newRow("spin from 1: not a number") << 6 << minutes << "soon" << " " << true;
    QTest::newRow("spin from 1: above its maximum") << 6 << minutes << "1441" << " " << true;
    QTest::newRow("spin from 1: its minimum") << 6 << minutes << "1" << "1 min" << false;
    QTest::newRow("spin from 1: its maximum") << 6 << minutes << "1440" << "1440 min" << false;
    QTest::newRow("spin from 0: empty is 0") << 6 << "<min>0</min><max>60</max>" << "" << "0" << false;
    QTest::newRow("spin from 0: below") << 6 << "<min>0</min><max>60</max>" << "-1" << " " << true;
    const QString dates = "<display_format>yyyy-MM-dd</display_format><min>20000101</min><max>21000101</max>"
                          "<no_date_text>No date</no_date_text>";
    QTest::newRow("date below its minimum") << 7 << dates << "19990630" << "No date" << true;
    QTest::newRow("date above its maximum") << 7 << dates << "21000102" << "No date" << true;
    // The day used to stand for no date may itself be stored. It lies below the minimum and shows
    // the same words, so the two need not be told apart.
    QTest::newRow("date the oldest") << 7 << dates << "19000101" << "No date" << true;
    QTest::newRow("date malformed") << 7 << dates << "2019-05-01" << "No date" << true;
    QTest::newRow("date in range") << 7 << dates << "20270501" << "2027-05-01" << false;
    QTest::newRow("menu: not listed") << 5 << options(3) << "v9" << "" << true;
}

void tst_form_control::value_it_cannot_show_shows_none()
{
    QFETCH(int, kind);
    QFETCH(QString, definition);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(bool, none);
    QWidget parent;
    bw_form_control control;
    control.build(&parent, kind, definition);
    // A spin box shows 5 before the real value comes, so keeping the earlier number would fail the
    // test. For a date or a menu 5 is itself a value that cannot be shown.
    control.set_value(QString(), "5");
    control.set_value(QString(), value);
    // The definitions used here have no label, so the first child found is the control's own
    // widget and not a caption. Adding a label to a row would make the casts below miss it.
    QWidget* widget = parent.findChildren<QWidget*>().value(0);
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        QCOMPARE(spin->text(), shown);
    else if (auto* date = qobject_cast<QDateEdit*>(widget))
        QCOMPARE(date->text(), shown);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        QCOMPARE(combo->currentText(), shown);
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        QCOMPARE(line->text(), shown);
    // Asked separately from the text because a text alone can mislead: an empty menu text and a
    // single space both look like nothing, but it is this answer that other code can act on.
    QCOMPARE(control.holds_no_value(), none);
}

// A spin box holding none steps to its minimum, and its range is its own
// again; one turned on by its group takes its first value and says so.
void tst_form_control::holding_none_until_a_value_is_chosen()
{
    QWidget parent;
    bw_form_control spin;
    spin.build(&parent, e_form_control_type::spin_box, "<min>1</min><max>1440</max><suffix> min</suffix>");
    QList<int> sent;
    // QOverload names the signal that carries an int, as QSpinBox may offer valueChanged with more
    // than one type of argument.
    QObject::connect(spin.spin_box, QOverload<int>::of(&QSpinBox::valueChanged), [&sent](int value) { sent.append(value); });
    spin.set_value(QString(), QString());
    QVERIFY(spin.holds_no_value());
    // Going to no value may send a change of its own. Emptied here, the list holds only what the
    // step sends.
    sent.clear();
    // While it holds none, the box has to accept something below 1. One step must give 1 and not
    // skip to 2, and the minimum must be 1 again afterwards, or the user could step back down to
    // none. Exactly one change is sent.
    spin.spin_box->stepUp();
    QCOMPARE(spin.spin_box->value(), 1);
    QCOMPARE(spin.spin_box->minimum(), 1);
    QCOMPARE(spin.spin_box->text(), QString("1 min"));
    QVERIFY(!spin.holds_no_value());
    QCOMPARE(sent, QList<int>{1});

    spin.set_value(QString(), "0");
    QVERIFY(spin.holds_no_value());
    sent.clear();
    // Taking the first value sends a change just as a step by the user would, so whoever listens
    // learns of the 1 that is now shown.
    spin.show_first_value();
    QCOMPARE(spin.spin_box->text(), QString("1 min"));
    QCOMPARE(sent, QList<int>{1});
    // A control that shows a value keeps it.
    spin.set_value(QString(), "30");
    // 30 is a value already held, so the call must leave it alone; it acts only on a control that
    // holds none.
    spin.show_first_value();
    QCOMPARE(spin.spin_box->value(), 30);
}

// An empty date is started from today: its calendar opens at today's month,
// and a date typed replaces the words "No date".
void tst_form_control::empty_date_starts_at_today_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("calendar") << false;
    QTest::newRow("typed") << true;
}

// Both rows start from the same empty edit in a shown window. Typing digits has to replace the
// words entirely and fill in the separators: 20270501 becomes 2027-05-01.
void tst_form_control::empty_date_starts_at_today()
{
    QFETCH(bool, typed);
    QWidget parent;
    bw_form_control date;
    date.build(&parent, e_form_control_type::date_edit,
               "<display_format>yyyy-MM-dd</display_format><min>20000101</min><max>21000101</max>"
               "<no_date_text>No date</no_date_text>");
    date.set_value(QString(), QString());
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(date.date_edit->text(), QString("No date"));
    const QDate today = QDate::currentDate();
    if (typed)
    {
        date.date_edit->setFocus();
        QTest::keyClicks(date.date_edit, "20270501");
        QCOMPARE(date.date_edit->date(), QDate(2027, 5, 1));
        QCOMPARE(date.date_edit->text(), QString("2027-05-01"));
        return;
    }
    // There is a calendar to ask for because the definition leaves show_pop_up out, which means
    // on.
    QCalendarWidget* calendar = date.date_edit->calendarWidget();
    QVERIFY(calendar);
    // The calendar sits inside a popup, which is its top-level window. Showing that popup directly
    // stands in for a click on the arrow, and the month is read afterwards because it is the
    // opening that moves the calendar to today.
    QWidget* popup = calendar->window();
    popup->show();
    QCOMPARE(calendar->yearShown(), today.year());
    QCOMPARE(calendar->monthShown(), today.month());
    // No day before the edit's own minimum can be picked.
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    // Opening the calendar and closing it again must not choose a day: the edit still holds no
    // date, even though the calendar stood at today.
    popup->hide();
    QCOMPARE(date.date_edit->date(), bw_form_control::no_date());
}

// A window to type into: the control's parent, with a line to move the
// focus to when the typing is done.
struct typing_window
{
    // Has to stay the first member. Members are built in the order declared, and the line edit
    // below is given this widget as its parent.
    QWidget parent;
    // Owned by parent, which deletes it, so there is no destructor here.
    QLineEdit* other = new QLineEdit(&parent);
    // Moved down so that it does not cover the control under test, which is built into the same
    // parent later and has no layout to place it.
    typing_window() { other->move(0, 40); }
};

// A date typed key by key, as a person types it: over the whole date shown,
// from the part the cursor is in, with or without separators, a part
// mistyped and taken back; refused when out of the range or no date at all.
void tst_form_control::typed_date_is_taken_whole_data()
{
    // In the keys a ~ starts a code for a key that has no character: t is Tab, b Backspace, e
    // Escape, s Shift and g AltGr. The remaining characters are typed as they stand. The date
    // taken is written as yyyy-MM-dd in all rows, whatever the format of the edit.
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("whole_selected");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("taken");    // empty: refused, the shown date kept
    const QString expiry = "<display_format>yyyy-MM-dd</display_format><min>20000101</min><max>21000101</max>";
    const QString from = "<display_format>dd/MM/yyyy</display_format><min>20000101</min><max>21001231</max>";
    const QString plain = "<display_format>yyyy-MM-dd</display_format>";
    QTest::newRow("over the whole date") << expiry << "2026-12-22" << true << "2027-06-30" << "2027-06-30";
    QTest::newRow("over the whole date, digits only") << expiry << "2026-12-22" << true << "20270630" << "2027-06-30";
    QTest::newRow("from the first part, separators") << expiry << "2026-12-22" << false << "2027-06-30" << "2027-06-30";
    // A part that is not filled to its full width is ended by the separator or, for the last one,
    // by Tab: 6 becomes 06 and 3 becomes 03.
    QTest::newRow("short parts") << expiry << "2026-12-22" << true << "2027-6-3~t" << "2027-06-03";
    QTest::newRow("at the range's end") << expiry << "2026-12-22" << true << "2100-01-01" << "2100-01-01";
    // One day after the maximum of 2100-01-01, which the row before accepts. Together they show
    // that the last day belongs to the range.
    QTest::newRow("past the range") << expiry << "2026-12-22" << true << "2100-01-02" << "";
    QTest::newRow("before the range") << expiry << "2026-12-22" << true << "1999-12-31" << "";
    QTest::newRow("no such day") << expiry << "2026-12-22" << true << "2027-02-30" << "";
    // The month 07 is typed, Backspace takes back the 7, and 6 completes it to 06. The correction
    // must not move the cursor to another part or put back the old month.
    QTest::newRow("a part taken back") << expiry << "2026-12-22" << true << "2028-07~b6-15" << "2028-06-15";
    QTest::newRow("day first") << from << "22/12/2026" << true << "30/06/2027" << "2027-06-30";
    QTest::newRow("day first, digits only") << from << "22/12/2026" << true << "05012027" << "2027-01-05";
    const QString named = "<display_format>d MMM yyyy</display_format><min>20000101</min><max>21001231</max>";
    // Month names come from the default locale, as do the shown dates of these rows, so the keys
    // typed agree with what the edit displays when the tests run in another language.
    const QString march = QLocale().monthName(3, QLocale::ShortFormat);
    QTest::newRow("month by name") << named << QLocale().toString(QDate(2026, 12, 22), "d MMM yyyy") << true
                                   << "15 " + march + " 2027" << "2027-03-15";
    QTest::newRow("month by name, begun") << named << QLocale().toString(QDate(2026, 12, 22), "d MMM yyyy") << true
                                          << "5 " + QLocale().monthName(2, QLocale::ShortFormat).left(2) + " 2027"
                                          << "2027-02-05";
    // Digits are accepted for a month that the format shows by name: 15, 03 and 2027 are told
    // apart by their width, without separators.
    QTest::newRow("month by number") << named << QLocale().toString(QDate(2026, 12, 22), "d MMM yyyy") << true
                                     << "15032027" << "2027-03-15";
    QTest::newRow("month by name, past the range") << named << QLocale().toString(QDate(2026, 12, 22), "d MMM yyyy")
                                                   << true << "1 " + march + " 2101" << "";
    QTest::newRow("no range but the toolkit's") << plain << "2026-12-22" << true << "2027-06-30" << "2027-06-30";
    // Only the year is typed, and the month and day of the shown date stay, which gives
    // 2031-12-22. With the whole date selected the typing would have started a new date instead.
    QTest::newRow("year alone, then away") << expiry << "2026-12-22" << false << "2031~t" << "2031-12-22";
    // Escape gives the typing up, so the shown date returns. Like a refused date it has an empty
    // result, but the test expects no refusal for it.
    QTest::newRow("escape puts back") << expiry << "2026-12-22" << true << "2031-0~e" << "";
    // Shift before each digit and AltGr before each separator, as keyboards that type them so send.
    QTest::newRow("modifiers pressed between the parts")
        << from << "22/12/2026" << true << "~s3~s0~g/~s0~s6~g/~s2~s0~s2~s7" << "2027-06-30";
}

void tst_form_control::typed_date_is_taken_whole()
{
    QFETCH(QString, definition);
    QFETCH(QString, shown);
    QFETCH(bool, whole_selected);
    QFETCH(QString, keys);
    QFETCH(QString, taken);
    typing_window window;
    QWidget& parent = window.parent;
    QLineEdit* other = window.other;
    bw_form_control date;
    // The refusal text has places for the first and last allowed day, which the message checked at
    // the end must have filled in.
    date.build(&parent, e_form_control_type::date_edit,
               definition + "<refusal_text>A date from __first__ to __last__.</refusal_text>");
    const QString format = date.date_edit->displayFormat();
    // Set before the spies exist, so this change is not counted. The text is read with the edit's
    // own locale because some rows contain month names.
    date.date_edit->setDate(date.date_edit->locale().toDate(shown, format));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Focus changes reach widgets only in the active window, and this test depends on the edit
    // losing the focus at the end.
    QApplication::setActiveWindow(&parent);
    date.date_edit->setFocus();
    // These are the two ways a person starts: with the whole date selected, so that typing
    // replaces all of it, or with the cursor in the first part, so that the other parts stay until
    // they are typed over.
    if (whole_selected)
        QTest::keyClick(date.date_edit, Qt::Key_A, Qt::ControlModifier);
    else
        date.date_edit->setSelectedSection(date.date_edit->sectionAt(0));
    QSignalSpy changes(date.date_edit.data(), &QDateEdit::dateChanged);
    QSignalSpy refused(date.date_edit.data(), &bw_date_edit::typed_date_refused);
    // A code takes two characters, so the index moves on once more inside the loop. A ~ at the
    // very end has no letter after it and would be typed as it is.
    for (int at = 0; at < keys.size(); ++at)
    {
        if (keys.at(at) == QLatin1Char('~') && at + 1 < keys.size())
        {
            const QChar code = keys.at(++at);
            if (code == QLatin1Char('s') || code == QLatin1Char('g'))
            {
                // A modifier alone: pressed and let go, typing no text.
                const Qt::Key key = code == QLatin1Char('s') ? Qt::Key_Shift : Qt::Key_AltGr;
                // Sent as a bare press and release with an empty text, because keyClick() would
                // report the key together with its character.
                QTest::sendKeyEvent(QTest::Press, date.date_edit, key, QString(), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, date.date_edit, key, QString(), Qt::NoModifier);
                continue;
            }
            QTest::keyClick(date.date_edit, code == QLatin1Char('t')   ? Qt::Key_Tab
                                            : code == QLatin1Char('b') ? Qt::Key_Backspace
                                                                       : Qt::Key_Escape);
            continue;
        }
        QTest::keyClicks(date.date_edit, QString(keys.at(at)));
    }
    // Leaving the edit ends the typing. This is the moment at which a date that is out of range or
    // does not exist must be refused.
    other->setFocus();
    const QDate expected = taken.isEmpty() ? date.date_edit->locale().toDate(shown, format)
                                           : QDate::fromString(taken, "yyyy-MM-dd");
    QCOMPARE(date.date_edit->date(), expected);
    QCOMPARE(date.date_edit->text(), date.date_edit->locale().toString(expected, format));
    // One change for a date that is taken, however many keys it needed, and none for one refused.
    // Half-typed dates must therefore not be announced, or whoever listens would act on a date
    // such as the year 2.
    if (taken.isEmpty())
        QCOMPARE(changes.count(), 0);
    else
        QCOMPARE(changes.count(), 1);
    // A refusal is expected when nothing was taken, except after Escape, where the user gave up
    // the date and needs no message.
    const bool quiet = !taken.isEmpty() || keys.endsWith("~e");
    QCOMPARE(refused.count(), quiet ? 0 : 1);
    if (!quiet)
    {
        const QString message = refused.at(0).at(0).toString();
        // Both limits must be named in the edit's own display format, so that the user can type
        // what the message says.
        QVERIFY2(message.contains(date.date_edit->first_date().toString(format))
                     && message.contains(date.date_edit->maximumDate().toString(format)),
                 qPrintable(message));
    }
}

// A page goes with its date edits: nothing of the edit is read once it is
// being destroyed (the sanitizers' replays of the page fuzz targets check
// the same on the pages).
void tst_form_control::destroyed_date_edit_is_left_alone()
{
    // Made with new because it has to be deleted in the middle of the test, while the control that
    // points to its child lives on.
    auto* parent = new QWidget;
    bw_form_control date;
    date.build(parent, e_form_control_type::date_edit,
               "<display_format>yyyy-MM-dd</display_format><min>20000101</min><no_date_text>No date</no_date_text>");
    date.set_value(QString(), QString());
    parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(parent));
    // The edit has the focus and holds no date when it is deleted. Its destruction can then still
    // bring focus events, the situation in which code that reacts to them might read a
    // half-destroyed edit.
    date.date_edit->setFocus();
    QCOMPARE(date.date_edit->date(), bw_form_control::no_date());
    delete parent;
    QVERIFY(date.date_edit.isNull());
}

// A field of whole minutes: a decimal comma or point is refused with a word,
// and the digits after it are not taken; "1,5" was stored as 15.
void tst_form_control::whole_number_refuses_a_fraction_data()
{
    // Typing stops counting at the first comma or point: 12.75 leaves 12 and is not rounded. 1,440
    // gives 1 and not 1440, since a comma is refused whether it was meant as a decimal or a
    // thousands separator. There is one refusal for the entry, however many digits follow.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("refusals");
    QTest::newRow("decimal comma") << "1,5" << 1 << 1;
    QTest::newRow("decimal point") << "12.75" << 12 << 1;
    QTest::newRow("whole") << "15" << 15 << 0;
    QTest::newRow("thousands") << "1,440" << 1 << 1;
}

void tst_form_control::whole_number_refuses_a_fraction()
{
    QFETCH(QString, typed);
    QFETCH(int, taken);
    QFETCH(int, refusals);
    typing_window window;
    QWidget& parent = window.parent;
    QLineEdit* other = window.other;
    bw_form_control minutes;
    minutes.build(&parent, e_form_control_type::spin_box,
                  "<min>0</min><max>1440</max><suffix> min</suffix><refusal_text>Whole minutes only.</refusal_text>");
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QApplication::setActiveWindow(&parent);
    minutes.spin_box->setFocus();
    // Selects the 0 that the box starts with, so the typed digits replace it and are not added to
    // it.
    QTest::keyClick(minutes.spin_box, Qt::Key_A, Qt::ControlModifier);
    QSignalSpy refused(minutes.spin_box.data(), &bw_spin_box::typed_number_refused);
    QTest::keyClicks(minutes.spin_box, typed);
    // Moving the focus away makes the spin box settle on what was typed before its value is read.
    other->setFocus();
    QCOMPARE(minutes.spin_box->value(), taken);
    QCOMPARE(refused.count(), refusals);
    // The spy is read only where a refusal is expected, since its list is empty otherwise. The
    // message is the text from refusal_text, unchanged.
    if (refusals > 0)
        QCOMPARE(refused.at(0).at(0).toString(), QString("Whole minutes only."));
}

// Supplies main(), which creates the application object the widgets need and runs the slots. The
// moc output is included after it because the class is declared in a source file and not in a
// header, so its meta-object code has to be compiled here.
QTEST_MAIN(tst_form_control)
#include "tst_form_control.moc"

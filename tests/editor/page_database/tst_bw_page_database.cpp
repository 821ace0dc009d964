/*
 * Tests a settings page that turns control definitions into a form, fills it from a stored
 * settings record and sends back the values that were changed. A test hands the definitions to the
 * constructor, calls update_settings to make and fill the inputs, edits inputs found by their
 * object name, then calls check_for_save, which compares them with the stored copy and emits
 * call_to_connection_signal for a QSignalSpy to catch. Object names follow the settings tags, so
 * one key serves to find an input and to read the command. The question and the colour dialog are
 * answered from scripted lists, so no test waits for a person.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_colour_square.h"
#include "bw_page_database.h"

namespace {

// Questions from the script, and the colour dialog answered likewise.
class colour_answers : public scripted_answers
{
public:
    QColor answer;            // invalid: the dialog is cancelled
    QList<QColor> asked;      // the colour each dialog opened on

    // Opens no dialog: it notes the colour the page offered and returns the prepared one at once,
    // so a test can check both that the page asked and what it started from.
    QColor colour(QWidget*, QColor initial) override
    {
        asked << initial;
        return answer;
    }
};

// Builds one definition block. The description is derived from the display name, so a test can
// tell the two labels apart: "Mystery" gives "Mystery explained". The extra text goes in as it
// stands and must already be tagged.
QString control(QString type, QString name, QString display_name, QString extra = QString())
{
    return QStringLiteral("<control><type>") + type + QStringLiteral("</type><name>") + name +
           QStringLiteral("</name><display_name>") + display_name + QStringLiteral("</display_name><description>") +
           display_name + QStringLiteral(" explained</description>") + extra + QStringLiteral("</control>\n");
}

// One definition of each kind the tests use, and their order counts: changes are listed and sent
// in it, site_name before max_users. The blank line among the menu options is deliberate, as it
// keeps its place and makes "Year first" index 3. The type "mystery" is one the page makes no
// input for, and the second save_button must not add a second button.
const QString form_spec =
    QStringLiteral("<db_settings_change_question>Send the changes?</db_settings_change_question>"
                   "<free_text_warning>Not sent, the text holds a tag:</free_text_warning>") +
    control(QStringLiteral("title"), QString(), QStringLiteral("Settings of __tutor_title__s")) +
    control(QStringLiteral("line"), QStringLiteral("site_name"), QStringLiteral("Site name")) +
    control(QStringLiteral("description"), QStringLiteral("site_text"), QStringLiteral("Site text")) +
    control(QStringLiteral("named_long"), QStringLiteral("welcome"), QStringLiteral("Welcome")) +
    control(QStringLiteral("named_long"), QStringLiteral("page_template"), QStringLiteral("Page template"),
            QStringLiteral("<markup>1</markup>")) +
    control(QStringLiteral("menu"), QStringLiteral("date_style"), QStringLiteral("Date style"),
            QStringLiteral("<options>Day first\nMonth first\n\nYear first</options>")) +
    control(QStringLiteral("checkbox"), QStringLiteral("allow_guests"), QStringLiteral("Allow guests")) +
    control(QStringLiteral("spin"), QStringLiteral("max_users"), QStringLiteral("Users"),
            QStringLiteral("<min>1</min><max>500</max><suffix> users</suffix>")) +
    control(QStringLiteral("colour"), QStringLiteral("colour_0"), QStringLiteral("First colour")) +
    control(QStringLiteral("date"), QStringLiteral("start_date"), QStringLiteral("Start"),
            QStringLiteral("<min>20000101000000</min><max>20991231000000</max><display_format>dd/MM/yyyy</display_format>")) +
    control(QStringLiteral("line"), QStringLiteral("secret"), QStringLiteral("Secret"),
            QStringLiteral("<super_user_only>1</super_user_only>")) +
    control(QStringLiteral("line"), QStringLiteral("bw_update_style"), QStringLiteral("Style")) +
    control(QStringLiteral("save_button"), QString(), QStringLiteral("Save")) +
    control(QStringLiteral("mystery"), QStringLiteral("mystery"), QStringLiteral("Mystery")) +
    control(QStringLiteral("save_button"), QString(), QStringLiteral("Save again")) +
    QStringLiteral("<application_title>Editor</application_title>");

// Every value here can be shown by its input, so the page can be filled and compared without loss.
// A line break occurs in two forms: site_text holds a real one, while welcome_data holds the
// marker bw44return67 in its place. The colour is a pair, value and label, under one tag.
const QString stored_settings = QStringLiteral(
    "<tutor_title>Teacher</tutor_title><site_name>Alpha</site_name><site_text>one\ntwo</site_text>"
    "<welcome>Hello</welcome><welcome_data>line 1bw44return67line 2</welcome_data>"
    "<date_style>1</date_style><allow_guests>1</allow_guests><max_users>40</max_users>"
    "<colour_0><value>12ab34</value><label>Pass</label></colour_0><start_date>20260302</start_date>"
    "<secret>s</secret>");

// Stored values no input can show as they are.
const QString odd_settings = QStringLiteral(
    "<date_style>9</date_style><allow_guests>2</allow_guests><max_users>9999</max_users>"
    "<start_date>not a date</start_date>");

} // namespace

// Each test slot builds its own page and spies, so no state passes between slots or data rows and
// they can run singly or in any order.
class tst_bw_page_database : public QObject
{
    Q_OBJECT

private:
    // Matches the type as well as the name and gives null when either differs. Tests use the null
    // to prove that an input was not made; elsewhere a wrong T would crash at the first use of the
    // result.
    template <class T> static T* find(bw_page_database& page, QString name) { return page.findChild<T*>(name); }

    // Reads the labels as they are at the moment of the call, so it has to be called again after
    // update_settings has changed titles or added controls.
    static QStringList labels(bw_page_database& page)
    {
        QStringList texts;
        for (QLabel* label : page.widget()->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }

    // Takes the oldest command off the spy, so a second call reads the next one and a later
    // isEmpty() proves that nothing further was sent. With no command waiting it returns an empty
    // record, which makes the comparison fail instead of reading out of range.
    static bw_tag_record sent_change(QSignalSpy& spy)
    {
        if (spy.isEmpty())
            return bw_tag_record();
        return bw_tag_record(spy.takeFirst().at(0).toString());
    }

private slots:
    void form_from_definitions()
    {
        bw_page_database page(nullptr, form_spec);
        // The second argument says whether the user is a super user, the third carries the user's
        // rights; an empty third one leaves the form writable.
        page.update_settings(stored_settings, false, QString());
        const QStringList texts = labels(page);
        // The placeholder __tutor_title__ is filled from the settings, and the "s" after it in the
        // definition stays: Teacher gives "Teachers".
        QVERIFY(texts.contains(QStringLiteral("Settings of Teachers")));
        // A definition of unknown type still shows its description, so it is noticed on the form
        // and does not stop the controls after it.
        QVERIFY(texts.contains(QStringLiteral("Mystery explained")));
        // Neither label nor input may exist for an ordinary user; a hidden or disabled input would
        // still be found here.
        QVERIFY(!texts.contains(QStringLiteral("Secret")));
        QVERIFY(!find<QLineEdit>(page, QStringLiteral("secret")));
        // A named_long control makes two inputs, a line named after the tag and a text box with
        // _data added to the name. The colour control likewise makes a line for its label and a
        // swatch with _value added.
        QVERIFY(find<QPlainTextEdit>(page, QStringLiteral("welcome_data")));
        QVERIFY(find<bw_colour_square>(page, QStringLiteral("colour_0_value")));
        // Two save definitions: one button, two descriptions.
        QCOMPARE(page.widget()->findChildren<QPushButton*>().size(), 1);
        QCOMPARE(page.save_button->text(), QStringLiteral("Save"));
        QVERIFY(texts.contains(QStringLiteral("Save again explained")));
        auto* spin = find<QSpinBox>(page, QStringLiteral("max_users"));
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 500);
        auto* date = find<QDateEdit>(page, QStringLiteral("start_date"));
        // The limit is stored with a time, 20000101000000, of which the date box keeps the day
        // only.
        QCOMPARE(date->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(date->displayFormat(), QStringLiteral("dd/MM/yyyy"));

        // A super user later sees the super-user settings; other titles show.
        page.update_settings(QString(stored_settings).replace(QStringLiteral("Teacher"), QStringLiteral("Tutor")),
                             true, QString());
        QVERIFY(find<QLineEdit>(page, QStringLiteral("secret")));
        QCOMPARE(find<QLineEdit>(page, QStringLiteral("secret"))->text(), QStringLiteral("s"));
        QVERIFY(labels(page).contains(QStringLiteral("Settings of Tutors")));
        // The second update must not leave the first set of inputs beside the new one. Two
        // swatches of one name would make the lookup by name ambiguous.
        QCOMPARE(page.findChildren<bw_colour_square*>(QStringLiteral("colour_0_value")).size(), 1);
        // The section itself keeps its placeholder.
        QVERIFY(page.spec.data.contains(QStringLiteral("__tutor_title__")));
        // Adding the super-user input and filling the form again must not count as an edit by the
        // user.
        QVERIFY(page.check_for_save(false) == false);

        page.resize(700, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The folder is made first because saving an image does not create it. The picture is for
        // looking at; no check depends on it.
        QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
        page.grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/database_settings.png"));
    }

    // Two things end the list of definitions, the limit of 200 and an empty control block, and
    // both are tested on the parser; the limit is tested on the finished form as well.
    void definitions_end_at_200_or_an_empty_one()
    {
        QString many;
        for (int i = 0; i < 205; ++i)
            many += control(QStringLiteral("line"), QStringLiteral("s") + QString::number(i), QStringLiteral("S"));
        // Of the 205 definitions s0 to s204 the first 200 are kept, so s199 is the last input and
        // s200 the first one missing.
        QCOMPARE(bw_page_database::control_definitions(bw_tag_record(many)).size(), 200);
        bw_page_database page(nullptr, many);
        page.update_settings(QString(), true, QString());
        QVERIFY(find<QLineEdit>(page, QStringLiteral("s199")));
        QVERIFY(!find<QLineEdit>(page, QStringLiteral("s200")));

        // The empty block stands between a and b. Reading stops there, so b is lost although it is
        // well formed, and the count is 1, not 2.
        const QString ended = control(QStringLiteral("line"), QStringLiteral("a"), QStringLiteral("A")) +
                              QStringLiteral("<control></control>") +
                              control(QStringLiteral("line"), QStringLiteral("b"), QStringLiteral("B"));
        QCOMPARE(bw_page_database::control_definitions(bw_tag_record(ended)).size(), 1);
    }

    void fill_and_read_only()
    {
        bw_page_database page(nullptr, form_spec);
        page.update_settings(stored_settings, false, QString());
        QCOMPARE(find<QLineEdit>(page, QStringLiteral("site_name"))->text(), QStringLiteral("Alpha"));
        QCOMPARE(find<QPlainTextEdit>(page, QStringLiteral("site_text"))->toPlainText(), QStringLiteral("one\ntwo"));
        // The marker bw44return67 in the stored text has become a real line break in the box. The
        // way back is checked by the named_long row of each_kind_of_change.
        QCOMPARE(find<QPlainTextEdit>(page, QStringLiteral("welcome_data"))->toPlainText(),
                 QStringLiteral("line 1\nline 2"));
        // The blank option counts as an entry. Were it skipped, the count would be 3 and the
        // stored index 3 would point past the end.
        QCOMPARE(find<QComboBox>(page, QStringLiteral("date_style"))->count(), 4);
        QCOMPARE(find<QComboBox>(page, QStringLiteral("date_style"))->currentIndex(), 1);
        QVERIFY(find<QCheckBox>(page, QStringLiteral("allow_guests"))->isChecked());
        QCOMPARE(find<QSpinBox>(page, QStringLiteral("max_users"))->value(), 40);
        // This pointer is used again after each later update_settings, so the test also relies on
        // the page keeping its inputs while the super-user flag stays the same.
        auto* square = find<bw_colour_square>(page, QStringLiteral("colour_0_value"));
        QCOMPARE(square->backgroundBrush().color(), QColor(QStringLiteral("#12ab34")));
        QVERIFY(square->active);
        QCOMPARE(find<QLineEdit>(page, QStringLiteral("colour_0"))->text(), QStringLiteral("Pass"));
        QCOMPARE(find<QDateEdit>(page, QStringLiteral("start_date"))->date(), QDate(2026, 3, 2));
        QVERIFY(find<QLineEdit>(page, QStringLiteral("site_name"))->isEnabled());
        QVERIFY(page.save_button->isEnabled());

        const QString read_only = QStringLiteral("<edit_rs><read_only>1</read_only></edit_rs>");
        // The second round repeats the same update on a form that is already locked, which must
        // leave it locked and not switch it back.
        for (int round = 0; round < 2; ++round)
        {
            page.update_settings(stored_settings, false, read_only);
            QVERIFY(!find<QLineEdit>(page, QStringLiteral("site_name"))->isEnabled());
            QVERIFY(!find<QDateEdit>(page, QStringLiteral("start_date"))->isEnabled());
            QVERIFY(!square->active);
            QVERIFY(!page.save_button->isEnabled());
        }
        QSignalSpy sent(&page, &bw_page_database::call_to_connection_signal);
        // setText works on a disabled input too, so the form now differs from the stored copy. The
        // refusal below therefore comes from the user's rights and not from a lack of changes.
        find<QLineEdit>(page, QStringLiteral("site_name"))->setText(QStringLiteral("Beta"));
        QVERIFY(!page.check_for_save(false));
        QVERIFY(sent.isEmpty());

        // Back to a user who may write: everything enabled again.
        page.update_settings(stored_settings, false, QString());
        QVERIFY(find<QLineEdit>(page, QStringLiteral("site_name"))->isEnabled());
        QVERIFY(square->active);
        QVERIFY(page.save_button->isEnabled());
    }

    // With an empty record each input falls back to its own empty state: no text, first menu
    // entry, unchecked, black swatch. The spin box text is trimmed before the check because Qt
    // needs at least a blank to show in place of a number, and the suffix " users" alone would
    // fail the check.
    void missing_settings()
    {
        bw_page_database page(nullptr, form_spec);
        page.update_settings(QString(), false, QString());
        QVERIFY(find<QLineEdit>(page, QStringLiteral("site_name"))->text().isEmpty());
        QCOMPARE(find<QComboBox>(page, QStringLiteral("date_style"))->currentIndex(), 0);
        QVERIFY(!find<QCheckBox>(page, QStringLiteral("allow_guests"))->isChecked());
        // 0 is below the box's least number: it shows that it holds none, not 1.
        QVERIFY2(find<QSpinBox>(page, QStringLiteral("max_users"))->text().trimmed().isEmpty(),
                 qPrintable(find<QSpinBox>(page, QStringLiteral("max_users"))->text()));
        QCOMPARE(find<bw_colour_square>(page, QStringLiteral("colour_0_value"))->backgroundBrush().color(),
                 QColor(Qt::black));
    }

    // The installed form on a server without these settings shows what the
    // pages apply in their place, and sends nothing for them untouched.
    void missing_settings_show_the_value_in_force()
    {
        // The specification has to lie beside the test program; without it the test fails at the
        // open and does not fall back to form_spec.
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/specification.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString section = bw_tag_record(QString::fromUtf8(file.readAll())).get_tag(QStringLiteral("database_spec"));
        QVERIFY(!section.isEmpty());
        scripted_answers answers;
        // The title is added because only the database_spec section is taken from the file, while
        // the page reads application_title from the text it is given.
        bw_page_database page(nullptr, section + QStringLiteral("<application_title>Editor</application_title>"));
        page.update_settings(QStringLiteral("<db_name>Exams</db_name>"), true, QString());
        // The users page finds at most 300 users without the setting.
        QCOMPARE(find<QSpinBox>(page, QStringLiteral("number_of_users_to_return_in_a_search"))->value(), 300);
        // Cancelling and restoring results: database managers and up.
        QCOMPARE(find<QComboBox>(page, QStringLiteral("can_cancel"))->currentIndex(), 4);
        QCOMPARE(find<QComboBox>(page, QStringLiteral("can_resurrect"))->currentIndex(), 4);
        // Finishing tests in progress: tutors and up.
        QCOMPARE(find<QComboBox>(page, QStringLiteral("can_force_finish"))->currentIndex(), 2);
        QSignalSpy sent(&page, &bw_page_database::call_to_connection_signal);
        // The form shows 300 while nothing is stored. Comparing the box with the empty stored
        // value would report a change here, so a shown default has to count as untouched.
        QVERIFY(!page.check_for_save(true));
        QVERIFY(sent.isEmpty());
        // A stored value still wins.
        page.update_settings(QStringLiteral("<number_of_users_to_return_in_a_search>40</number_of_users_to_return_in_a_search>"
                                            "<can_cancel>0</can_cancel>"),
                             true, QString());
        QCOMPARE(find<QSpinBox>(page, QStringLiteral("number_of_users_to_return_in_a_search"))->value(), 40);
        // A stored 0 is a value and not a gap: can_cancel goes to index 0, where a missing setting
        // would have shown 4.
        QCOMPARE(find<QComboBox>(page, QStringLiteral("can_cancel"))->currentIndex(), 0);
    }

    // Nothing the user did not change is sent, whatever the stored values.
    void untouched_inputs_are_no_change_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::newRow("stored values") << stored_settings;
        QTest::newRow("missing values") << QString();
        // Here the input cannot hold what is stored: 9999 users is above the maximum of 500, and
        // menu index 9 is beyond four entries. A plain comparison of input and record would send a
        // corrected value the user never entered.
        QTest::newRow("values no input can show") << odd_settings;
    }

    // Runs as a super user so that the restricted input is compared too, and asks for the
    // question, so that an unwanted change would show as a question as well as a command.
    void untouched_inputs_are_no_change()
    {
        QFETCH(QString, settings);
        colour_answers answers;
        bw_page_database page(nullptr, form_spec);
        page.update_settings(settings, true, QString());
        QSignalSpy sent(&page, &bw_page_database::call_to_connection_signal);
        QVERIFY(!page.check_for_save(true));
        QVERIFY(sent.isEmpty());
        QVERIFY(answers.questions.isEmpty());
        QVERIFY(page.save_button->isEnabled());
    }

    // The edit column picks the branch that changes an input, key is the tag expected in the
    // command, and value is the exact text expected between its tags.
    void each_kind_of_change_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line") << "line" << "site_name" << "Beta";
        QTest::newRow("description") << "description" << "site_text" << "one\ntwo\nthree";
        QTest::newRow("named_long line") << "named_line" << "welcome" << "Hi";
        // The typed text is "abw", a line break and "c". As the marker itself starts with bw, the
        // result holds bw twice in a row, which catches a conversion that confuses the text with
        // the marker.
        QTest::newRow("named_long text") << "named_text" << "welcome_data" << "abwbw44return67c";
        QTest::newRow("menu") << "menu" << "date_style" << "3";
        QTest::newRow("checkbox") << "checkbox" << "allow_guests" << "0";
        QTest::newRow("spin") << "spin" << "max_users" << "41";
        // A colour is sent as a whole pair: changing the swatch keeps the label Pass, and the next
        // row changes the label and keeps 12ab34.
        QTest::newRow("colour") << "colour" << "colour_0" << "<value>0a0b0c</value><label>Pass</label>";
        QTest::newRow("colour label") << "colour_label" << "colour_0" << "<value>12ab34</value><label>Fail</label>";
        QTest::newRow("date") << "date" << "start_date" << "20270115";
    }

    void each_kind_of_change()
    {
        QFETCH(QString, edit);
        QFETCH(QString, key);
        QFETCH(QString, value);
        colour_answers answers;
        // The components 10, 11 and 12 are 0a, 0b and 0c in hexadecimal, which shows that each is
        // padded to two digits.
        answers.answer = QColor(10, 11, 12);
        bw_page_database page(nullptr, form_spec);
        page.update_settings(stored_settings, true, QString());
        if (edit == QLatin1String("line"))
            find<QLineEdit>(page, key)->setText(value);
        else if (edit == QLatin1String("description"))
            find<QPlainTextEdit>(page, key)->setPlainText(value);
        else if (edit == QLatin1String("named_line"))
            find<QLineEdit>(page, key)->setText(value);
        else if (edit == QLatin1String("named_text"))
            find<QPlainTextEdit>(page, key)->setPlainText(QStringLiteral("abw\nc"));
        else if (edit == QLatin1String("menu"))
            find<QComboBox>(page, key)->setCurrentIndex(3);
        else if (edit == QLatin1String("checkbox"))
            find<QCheckBox>(page, key)->setChecked(false);
        else if (edit == QLatin1String("spin"))
            find<QSpinBox>(page, key)->setValue(41);
        else if (edit == QLatin1String("colour"))
        {
            // A real click needs a window on screen and the swatch scrolled into sight. The first
            // graphics view is the right one because form_spec has a single colour control.
            page.resize(600, 1200);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            auto* view = page.widget()->findChildren<QGraphicsView*>().at(0);
            page.ensureWidgetVisible(view);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
            QCOMPARE(answers.asked, QList<QColor>{QColor(QStringLiteral("#12ab34"))});
        }
        else if (edit == QLatin1String("colour_label"))
            find<QLineEdit>(page, key)->setText(QStringLiteral("Fail"));
        else if (edit == QLatin1String("date"))
            find<QDateEdit>(page, key)->setDate(QDate(2027, 1, 15));

        // The spy starts after the edit, so index 0 below is the command from check_for_save.
        QSignalSpy sent(&page, &bw_page_database::call_to_connection_signal);
        QVERIFY(page.check_for_save(false));
        QVERIFY(answers.questions.isEmpty());
        QCOMPARE(sent.at(0).at(1).toInt(), 40000);
        const QString command = sent.at(0).at(0).toString();
        // The whole command is compared, so an additional change from another input fails the test
        // too. In change_data each value is followed by a line break, and change_list repeats the
        // bare tag names.
        QCOMPARE(command, QStringLiteral("<cmd>db_settings_change</cmd><change_data><") + key + QLatin1Char('>') +
                              value + QStringLiteral("</") + key + QStringLiteral(">\n</change_data><change_list><tag>") +
                              key + QStringLiteral("</tag></change_list>"));
        // The button goes off once a command is sent; where nothing was changed or the user said
        // no, it stays on.
        QVERIFY(!page.save_button->isEnabled());
        // The stored copy holds what was sent: checked again, nothing has changed.
        QCOMPARE(page.settings.get_tag(key), value);
        QVERIFY(!page.check_for_save(false));
    }

    void cancelled_colour_dialog_and_inactive_swatch()
    {
        // The answer is left unset, so the dialog counts as cancelled.
        colour_answers answers;
        bw_page_database page(nullptr, form_spec);
        page.update_settings(QString(), false, QString());
        auto* square = find<bw_colour_square>(page, QStringLiteral("colour_0_value"));
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        // The press goes straight to the swatch, so no window has to be shown. One recorded dialog
        // proves that the press arrived and that the black below is the result of the cancel.
        QCoreApplication::sendEvent(square, &press);
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(square->backgroundBrush().color(), QColor(Qt::black));
        // The count stays at 1: an inactive swatch does not even ask. This is how a read-only form
        // keeps its colours from being changed.
        square->active = false;
        QCoreApplication::sendEvent(square, &press);
        QCOMPARE(answers.asked.size(), 1);
        QVERIFY(!page.check_for_save(false));
    }

    // Passing true to check_for_save asks before sending. The two scripted answers are used in
    // turn, no for the first check and yes for the second.
    void the_question()
    {
        colour_answers answers;
        answers.answers = {false, true};
        bw_page_database page(nullptr, form_spec);
        page.connection_name = QStringLiteral("Main server");
        page.update_settings(stored_settings, false, QString());
        QSignalSpy sent(&page, &bw_page_database::call_to_connection_signal);
        QSignalSpy messages(&page, &bw_page_database::msg_display);
        // The inputs are edited in the reverse of their order on the form, so the question and the
        // command can list Site name first only by following the definitions.
        find<QSpinBox>(page, QStringLiteral("max_users"))->setValue(41);
        find<QLineEdit>(page, QStringLiteral("site_name"))->setText(QStringLiteral("Beta"));

        // No: nothing sent, the stored values shown again.
        QVERIFY(!page.check_for_save(true));
        QCOMPARE(answers.titles.at(0), QStringLiteral("Editor: Main server"));
        QCOMPARE(answers.questions.at(0), QStringLiteral("Send the changes?\n\nSite name\nUsers"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.at(0).at(0).toString().isEmpty());
        QVERIFY(sent.isEmpty());
        QCOMPARE(find<QLineEdit>(page, QStringLiteral("site_name"))->text(), QStringLiteral("Alpha"));
        QVERIFY(page.save_button->isEnabled());

        // Yes: both sent in the order of the definitions.
        find<QSpinBox>(page, QStringLiteral("max_users"))->setValue(41);
        // Both edits are made again because the refusal put the stored values back into the
        // inputs.
        find<QLineEdit>(page, QStringLiteral("site_name"))->setText(QStringLiteral("Beta"));
        QVERIFY(page.check_for_save(true));
        const bw_tag_record command = sent_change(sent);
        QCOMPARE(command.get_tag(QStringLiteral("change_list")),
                 QStringLiteral("<tag>site_name</tag><tag>max_users</tag>"));
        QCOMPARE(command.get_tag(QStringLiteral("change_data.max_users")), QStringLiteral("41"));
    }

    // A plain setting may not hold a tag, though a lone less-than sign is fine. A markup setting
    // may hold tags except those that would break the command around it: "x</page_template>y"
    // would end the value after x, </change_data> would end the list of changes, and <cmd> would
    // put a second command name inside.
    void free_text_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::newRow("plain setting with a tag") << "site_name" << "a <b>bold</b> name" << false;
        QTest::newRow("plain setting, a less-than sign") << "site_name" << "score < 50" << true;
        QTest::newRow("markup setting with tags") << "page_template" << "<p>Hello</p>" << true;
        QTest::newRow("markup setting closing itself") << "page_template" << "x</page_template>y" << false;
        QTest::newRow("markup setting closing the command") << "page_template" << "x</change_data>y" << false;
        QTest::newRow("markup setting naming the command") << "page_template" << "<cmd>" << false;
    }

    void free_text()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, sent);
        bw_page_database page(nullptr, form_spec);
        page.update_settings(stored_settings, false, QString());
        QSignalSpy commands(&page, &bw_page_database::call_to_connection_signal);
        QSignalSpy messages(&page, &bw_page_database::msg_display);
        // The key page_template finds the line of a named_long control, so the markup flag is
        // tested on that line and not on its text box.
        find<QLineEdit>(page, key)->setText(text);
        QCOMPARE(page.check_for_save(false), sent);
        QCOMPARE(commands.size(), sent ? 1 : 0);
        if (!sent)
        {
            QVERIFY(messages.at(0).at(0).toString().startsWith(QStringLiteral("Not sent")));
            QVERIFY(messages.at(0).at(0).toString().endsWith(key == QLatin1String("site_name")
                                                                 ? QStringLiteral("Site name")
                                                                 : QStringLiteral("Page template")));
            // Refused text stays in the input to be corrected, unlike a no to the question, which
            // restores the stored values. The button stays on for another try.
            QCOMPARE(find<QLineEdit>(page, key)->text(), text);
            QVERIFY(page.save_button->isEnabled());
        }
    }

    void style_text()
    {
        QTemporaryDir folder;
        const QString data = folder.path() + QLatin1Char('/');
        // Creates the parent folders first, since opening a file for writing does not.
        auto write = [&](QString path, QByteArray bytes) {
            QDir().mkpath(QFileInfo(data + path).absolutePath());
            QFile file(data + path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("styles/Beta/style.txt"), "b");
        write(QStringLiteral("styles/alpha/style.q"), "q");
        // The 900 bytes become 1200 characters in Base64, enough to lift the whole text over the
        // limit of 1000. Removing this one file later brings it below.
        write(QStringLiteral("styles/alpha/Big.png"), QByteArray(900, 'x'));
        write(QStringLiteral("styles/alpha/sub/inner.txt"), "inner");
        // This folder has neither style.txt nor style.q, so it must not be taken as a style. The
        // file in alpha/sub shows that subfolders are not read.
        write(QStringLiteral("styles/none/other.txt"), "o");
        const QString text = bw_page_database::style_text(data);
        // Folders and files are sorted without regard to case: alpha comes before Beta, where
        // plain character order would put the capital first. The folder names are joined by
        // <bwfolder>, and the files follow one by one.
        QVERIFY(text.startsWith(QStringLiteral("<bw_folders>alpha<bwfolder>Beta</bw_folders><bwf><bw_fldr>alpha</bw_fldr>"
                                               "<bw_nme>Big.png</bw_nme>")));
        // File contents travel as Base64, so bytes that are not text survive the tagged record:
        // the single byte q becomes cQ==.
        QVERIFY(text.contains(QStringLiteral("<bw_nme>style.q</bw_nme><bw_fdata>cQ==</bw_fdata>")));
        QVERIFY(text.endsWith(QStringLiteral("<bwf><bw_fldr>Beta</bw_fldr><bw_nme>style.txt</bw_nme><bw_fdata>Yg==</bw_fdata></bwf>")));
        QVERIFY(!text.contains(QStringLiteral("inner")));
        QVERIFY(!text.contains(QStringLiteral("none")));

        bw_page_database page(nullptr, form_spec);
        page.data_folder = data;
        page.update_settings(stored_settings, false, QString());
        QSignalSpy sent(&page, &bw_page_database::call_to_connection_signal);
        // What is typed here is only a trigger: the command carries the text built from the style
        // folders, not the 1.
        find<QLineEdit>(page, QStringLiteral("bw_update_style"))->setText(QStringLiteral("1"));
        QVERIFY(page.check_for_save(false));
        QCOMPARE(sent_change(sent).get_tag(QStringLiteral("change_data.bw_update_style")), text);

        // Under 1000 characters the style change is dropped, and with it the command.
        QFile::remove(data + QStringLiteral("styles/alpha/Big.png"));
        // Loads the stored record again, since after sending the page's own copy holds the style
        // text. The next edits are then compared with a known start.
        page.update_settings(stored_settings, false, QString());
        find<QLineEdit>(page, QStringLiteral("bw_update_style"))->setText(QStringLiteral("2"));
        find<QLineEdit>(page, QStringLiteral("site_name"))->setText(QStringLiteral("Beta"));
        // The other change still goes out, so the return value is true although the style part was
        // left out.
        QVERIFY(page.check_for_save(false));
        const bw_tag_record command = sent_change(sent);
        QCOMPARE(command.get_tag(QStringLiteral("change_list")), QStringLiteral("<tag>site_name</tag>"));
        QVERIFY(!command.data.contains(QStringLiteral("bw_update_style")));
        page.update_settings(stored_settings, false, QString());
        find<QLineEdit>(page, QStringLiteral("bw_update_style"))->setText(QStringLiteral("3"));
        // With the style as the only change nothing is left to send, so the result is false. Both
        // earlier commands were taken off the spy, which makes the empty spy below a proof.
        QVERIFY(!page.check_for_save(false));
        QVERIFY(sent.isEmpty());
    }
};

// Supplies a main with a QApplication, which widgets need, and runs the private slots, pairing
// each _data slot with its test. The .moc file is included because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_MAIN(tst_bw_page_database)
#include "tst_bw_page_database.moc"

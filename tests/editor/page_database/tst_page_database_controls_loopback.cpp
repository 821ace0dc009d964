// Every input of the database settings form, found as the form controls the
// page built from its installed definitions, against the settings the
// loopback test server holds: each shows the stored value or that it holds
// none, Save with nothing touched sends nothing, a value typed or picked is
// sent as shown and read back the same, and No to the save question shows
// the stored values again. Each check prints how many inputs it covered and
// fails when an input named after a definition is not among them.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "bw_dock.h"
#include "bw_page_database.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"
#include "bw_test_form_controls.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"
#include "bw_time_scale.h"

namespace
{
const QString newline_code = QStringLiteral("bw44return67");

// One input of the form, with the setting it shows.
struct input
{
    bw_test_form_controls::control control;
    bw_tag_record definition; // the setting's own definition ("type", "name", ...)
    QString key;              // the settings record's element
    bool colour_label = false;
    bool multi_line = false;  // a named text's lines, written with the newline code
};

// The definitions of the installed form, by the object name of each input.
QHash<QString, bw_tag_record> definitions_by_input(const bw_page_database* page)
{
    QHash<QString, bw_tag_record> found;
    for (const QString& text : bw_page_database::control_definitions(page->spec))
    {
        const bw_tag_record definition(text);
        const QString name = definition.get_tag(QStringLiteral("name"));
        const QString type = definition.get_tag(QStringLiteral("type"));
        if (name.isEmpty() || type == QLatin1String("title") || type == QLatin1String("save_button"))
            continue;
        found.insert(name, definition);
        if (type == QLatin1String("named_long"))
            found.insert(name + QStringLiteral("_data"), definition);
    }
    return found;
}

// The form's inputs as the enumeration finds them; `missed` gets every input
// named after a definition that is not among them.
QList<input> inputs_of(bw_page_database* page, QStringList& missed)
{
    const QHash<QString, bw_tag_record> definitions = definitions_by_input(page);
    QList<input> found;
    QSet<QString> reached;
    for (const bw_test_form_controls::control& control : bw_test_form_controls::of(page))
    {
        if (!definitions.contains(control.key))
            continue;
        input item;
        item.control = control;
        item.definition = definitions.value(control.key);
        const QString name = item.definition.get_tag(QStringLiteral("name"));
        item.key = control.key;
        item.colour_label = item.definition.get_tag(QStringLiteral("type")) == QLatin1String("colour");
        item.multi_line = control.key != name;
        found.append(item);
        reached.insert(control.key);
    }
    for (QWidget* widget : page->findChildren<QWidget*>())
    {
        const bool is_input = qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
                              || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
                              || qobject_cast<QCheckBox*>(widget);
        if (is_input && definitions.contains(widget->objectName()) && !reached.contains(widget->objectName()))
            missed.append(widget->objectName());
    }
    return found;
}

// The value of an input written into the settings record as the server keeps it.
void store(bw_tag_record& settings, const input& item, const QString& value)
{
    if (item.colour_label)
        settings.set_tag(item.key, QStringLiteral("<value>2a6f3c</value><label>") + value + QStringLiteral("</label>"));
    else if (item.multi_line)
        settings.set_tag(item.key, QString(value).replace(QLatin1Char('\n'), newline_code));
    else
        settings.set_tag(item.key, value);
}

bool is_style_command(const input& item)
{
    // Ticked, it sends this computer's style folders, not a setting; the
    // connection takes what the server holds under it as style files.
    return item.key == QLatin1String("bw_update_style");
}

// The stored value of an input, in the form its widget shows it.
QString stored_value(const bw_tag_record& settings, const input& item)
{
    if (is_style_command(item))
        return QString();
    if (item.colour_label)
        return bw_tag_record(settings.get_tag(item.key)).get_tag(QStringLiteral("label"));
    if (item.multi_line)
        return settings.get_tag(item.key).replace(newline_code, QStringLiteral("\n"));
    return settings.get_tag(item.key);
}

// What the input must show for a stored value: the value, or none where it
// cannot show it. A number or menu position the server does not hold is the
// value in force without it (the definition's default, else 0).
QString expected(const input& item, const QString& stored)
{
    const QString type = item.definition.get_tag(QStringLiteral("type"));
    QString in_force = stored;
    if (type == QLatin1String("menu") || type == QLatin1String("spin") || type == QLatin1String("checkbox"))
    {
        in_force = stored.trimmed().isEmpty()
                       ? QString::number(item.definition.get_tag_int(QStringLiteral("default"), 0))
                       : stored.trimmed();
    }
    if (type == QLatin1String("checkbox"))
        return in_force.toLongLong() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    return bw_test_form_controls::expected_shown(item.control.widget, in_force);
}

// Findings: each input whose shown value is not what the stored one must show.
QStringList check_shown(const QList<input>& inputs, const bw_tag_record& settings)
{
    QStringList findings;
    for (const input& item : inputs)
    {
        const QString stored = stored_value(settings, item);
        const QString shown = bw_test_form_controls::shown_value(item.control.widget);
        const QString wanted = expected(item, stored);
        if (shown != wanted)
            findings.append(QStringLiteral("%1 stored \"%2\" shows \"%3\", not \"%4\"")
                                .arg(item.key, stored.left(40), shown.left(40), wanted.left(40)));
    }
    return findings;
}

bw_tag_record server_settings(bw_test_dock_session& s)
{
    return bw_tag_record(s.server.database().settings);
}

// A person's change of the input, by key and mouse, to a value other than the shown one.
void change_by_hand(const input& item, int turn)
{
    QWidget* widget = item.control.widget;
    widget->setFocus();
    QApplication::setActiveWindow(widget->window());
    const QString typed = QStringLiteral("Typed %1").arg(turn);
    if (auto* line = qobject_cast<QLineEdit*>(widget))
    {
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, typed);
    }
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
    {
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, typed);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("second line"));
    }
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        // The first entry, the one a number not held reads as.
        QTest::keyClick(combo, combo->currentIndex() != 0 ? Qt::Key_Home : Qt::Key_Down);
    else if (auto* check = qobject_cast<QCheckBox*>(widget))
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
    {
        const bool none = bw_test_form_controls::shown_value(spin).isEmpty();
        const int lowest = none ? spin->minimum() + 1 : spin->minimum();
        int number = lowest + 1 <= spin->maximum() ? lowest + 1 : lowest;
        if (!none && number == spin->value())
            number = lowest;
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(number));
    }
    else if (auto* date = qobject_cast<QDateEdit*>(widget))
    {
        // A digit typed into "no date" starts from today; a date steps a day.
        if (bw_test_form_controls::shown_value(date).isEmpty())
            QTest::keyClick(date, Qt::Key_1);
        date->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClick(date, date->date() < date->maximumDate() ? Qt::Key_Up : Qt::Key_Down);
    }
    QApplication::processEvents();
}

// A colleague's value of an input, as the settings record stores it: one the
// input can show, other than what it shows now.
QString pushed_value(const input& item, int turn)
{
    QWidget* widget = item.control.widget;
    const QString now = bw_test_form_controls::shown_value(widget);
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return QStringLiteral("Pushed %1").arg(turn);
    if (qobject_cast<QCheckBox*>(widget))
        return now == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return QString::number(combo->currentIndex() == 1 ? 0 : 1);
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
    {
        const int lowest = spin->property("bw_holds_no_number").toBool() ? spin->property("bw_lowest_real_number").toInt()
                                                                          : spin->minimum();
        for (int candidate : {lowest + 2, lowest + 1, lowest, spin->maximum()})
            if (candidate <= spin->maximum() && QString::number(candidate) != now)
                return QString::number(candidate);
    }
    if (auto* date = qobject_cast<QDateEdit*>(widget))
    {
        QDate day = QDate::currentDate().addDays(40);
        const QDate lowest = date->property("bw_lowest_real_date").toDate();
        if (lowest.isValid() && day < lowest)
            day = lowest.addDays(1);
        if (day.toString(QStringLiteral("yyyyMMdd")) == now)
            day = day.addDays(1);
        return day.toString(QStringLiteral("yyyyMMdd"));
    }
    return QString();
}
} // namespace

class tst_page_database_controls_loopback : public QObject
{
    Q_OBJECT

    QString specification;
    QTemporaryDir folder;

    // A super user's dock on a server holding `settings`, its database page shown and filled.
    bw_page_database* open(bw_test_dock_session& s, const bw_tag_record& settings)
    {
        s.server.database().settings = settings.data;
        s.server.log_on().user_type = 5;
        s.server.log_on().user_details = QStringLiteral("<bwid>u-owner</bwid><first_name>Test</first_name>");
        if (!s.start(specification, folder.path()) || !s.wait_for_status()
            || !s.show_page(QStringLiteral("page_database"), QSize(1000, 800)))
            return nullptr;
        bw_page_database* page = s.dock->page_database;
        const QString mark = settings.get_tag(QStringLiteral("bw_test_mark"));
        if (!page || !bw_sync_fixture::wait_for([&] { return page->settings.get_tag(QStringLiteral("bw_test_mark")) == mark; }))
            return nullptr;
        QApplication::processEvents();
        return page;
    }

    // The settings the server starts with, marked so their arrival is seen.
    bw_tag_record start_settings(bw_test_dock_session& s, int round) const
    {
        bw_tag_record settings(s.server.database().settings);
        settings.set_tag(QStringLiteral("bw_test_mark"), QStringLiteral("round %1").arg(round));
        return settings;
    }

    // The inputs of the form the installed definitions build for a super
    // user, on a page of its own: what the server is then given to store.
    QList<input> installed_inputs(std::unique_ptr<bw_page_database>& page)
    {
        const QString section = bw_tag_record(specification).get_tag(QStringLiteral("database_spec"));
        page.reset(new bw_page_database(nullptr, section + QStringLiteral("<application_title>Editor</application_title>")));
        page->update_settings(QString(), true, QString());
        return all_inputs(page.get(), "installed");
    }

    // The settings the server starts with: each input of the installed form
    // given the round-th stored value of its kind that it could fail to show
    // (the style tick left out unless `style`). `set` names them; `tried`
    // counts the values of their kinds. Empty `set`: left_out says why.
    bw_tag_record awkward_settings(bw_test_dock_session& s, int round, bool style, QStringList& set, int& tried)
    {
        bw_tag_record settings = start_settings(s, round);
        std::unique_ptr<bw_page_database> installed;
        const QList<input> inputs = installed_inputs(installed);
        tried = 0;
        QStringList unknown;
        for (const input& item : inputs)
        {
            const QStringList awkward =
                bw_test_form_controls::awkward_values(item.control.kind, bw_tag_record(item.control.definition));
            if (awkward.isEmpty())
                unknown.append(item.key);
            if (awkward.isEmpty() || (!style && is_style_command(item)))
                continue;
            tried += awkward.size();
            const QString value = awkward.at(round % awkward.size());
            store(settings, item, value);
            set.append(item.key + QLatin1Char('=') + QString(value).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        }
        if (!unknown.isEmpty())
        {
            left_out = QStringLiteral("a kind the check does not know: ") + unknown.join(QStringLiteral(", "));
            set.clear();
        }
        return settings;
    }

    // What the last enumeration left out, for the failure that names it.
    QString left_out;

    // A round's form: the server given the round's awkward settings, a dock
    // opened on them and the inputs it shows.
    struct round_form
    {
        bw_tag_record settings;
        QStringList set;
        int values = 0;
        bw_page_database* page = nullptr;
        QList<input> inputs;
    };

    // False, with `left_out` saying why, when the form cannot be opened or an input is left out.
    bool open_round(bw_test_dock_session& s, int round, bool style, const char* check, round_form& form)
    {
        form.settings = awkward_settings(s, round, style, form.set, form.values);
        if (form.set.isEmpty())
            return false;
        form.page = open(s, form.settings);
        if (!form.page)
        {
            left_out = QStringLiteral("%1: the form did not open").arg(QLatin1String(check));
            return false;
        }
        form.inputs = all_inputs(form.page, check);
        return !form.inputs.isEmpty();
    }

    // The form's inputs; none when one named after a definition is left out.
    QList<input> all_inputs(bw_page_database* page, const char* check)
    {
        QStringList missed;
        const QList<input> inputs = inputs_of(page, missed);
        left_out = QStringLiteral("%1: left out: %2").arg(QLatin1String(check), missed.join(QStringLiteral(", ")));
        return missed.isEmpty() ? inputs : QList<input>();
    }

    // A round of values the form shows and one of values it shows as none.
    static void shown_and_shown_as_none_rounds()
    {
        QTest::addColumn<int>("round");
        QTest::newRow("values shown") << 1;
        QTest::newRow("values shown as none") << 6;
    }

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QVERIFY(folder.isValid());
        bw_time_scale::set_factor(1.0);
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
    }

    // Round r gives each input the r-th stored value of its kind that it
    // could fail to show; Save with nothing touched then sends nothing.
    void every_input_shows_what_is_stored_data()
    {
        QTest::addColumn<int>("round");
        for (int round = 0; round < 9; ++round)
            QTest::addRow("value %d", round) << round;
    }

    void every_input_shows_what_is_stored()
    {
        QFETCH(int, round);
        bw_test_dock_session s;
        round_form form;
        QVERIFY2(open_round(s, round, true, "shown", form), qPrintable(left_out));
        bw_page_database* page = form.page;
        const bw_tag_record& settings = form.settings;
        const QStringList& set = form.set;
        const int values = form.values;
        const QList<input>& shown = form.inputs;
        QCOMPARE(shown.size(), set.size());
        const QStringList findings = check_shown(shown, settings);
        qInfo("value %d: %d inputs covered, %d stored values of their kinds in all", round, int(shown.size()), values);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));

        // Save with nothing touched sends nothing.
        scripted_answers answers;
        QVERIFY(page->save_button && page->save_button->isEnabled());
        page->ensureWidgetVisible(page->save_button);
        QTest::mouseClick(page->save_button, Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY2(s.server.count(QStringLiteral("db_settings_change")) == 0,
                 qPrintable(QStringLiteral("stored ") + set.join(QStringLiteral(", "))));
        QVERIFY(!s.dock->check_for_save(true));
        QVERIFY(answers.questions.isEmpty());
        QCOMPARE(s.server.count(QStringLiteral("db_settings_change")), 0);
    }

    // Each input changed by hand, from stored values it shows and from ones
    // it shows as none: Save sends what each shows, the server holds it, and
    // the form filled again from the server's push shows the same.
    void typed_or_picked_is_sent_as_shown_data()
    {
        QTest::addColumn<int>("round");
        QTest::newRow("from values shown") << 1;
        QTest::newRow("from empty settings") << 0;
        QTest::newRow("from values shown as none") << 6;
    }

    void typed_or_picked_is_sent_as_shown()
    {
        QFETCH(int, round);
        bw_test_dock_session s;
        round_form form;
        QVERIFY2(open_round(s, round, false, "typed", form), qPrintable(left_out));
        bw_page_database* page = form.page;
        const QList<input>& inputs = form.inputs;

        QHash<QString, QString> shown;
        int turn = 0;
        int changed = 0;
        for (const input& item : inputs)
        {
            if (is_style_command(item) || !item.control.widget)
                continue;
            page->ensureWidgetVisible(item.control.widget);
            const QString before = bw_test_form_controls::shown_value(item.control.widget);
            change_by_hand(item, ++turn);
            const QString after = bw_test_form_controls::shown_value(item.control.widget);
            QVERIFY2(after != before && !after.isEmpty(),
                     qPrintable(item.key + QStringLiteral(": \"") + before + QStringLiteral("\" stays \"") + after
                                + QStringLiteral("\" after a change by hand")));
            shown.insert(item.key, after);
            ++changed;
        }
        QTest::mouseClick(page->save_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count(QStringLiteral("db_settings_change")) == 1; }));
        // The push fills the form again, and saving is open again.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            if (!page->save_button || !page->save_button->isEnabled())
                return false;
            const bw_tag_record held = server_settings(s);
            for (const input& item : inputs)
                if (shown.contains(item.key) && stored_value(page->settings, item) != stored_value(held, item))
                    return false;
            return true;
        }));
        QApplication::processEvents();

        const bw_tag_record stored = server_settings(s);
        QStringList findings;
        const QList<input> read_back = all_inputs(page, "typed");
        QVERIFY2(!read_back.isEmpty(), qPrintable(left_out));
        for (const input& item : read_back)
        {
            if (!shown.contains(item.key))
                continue;
            if (stored_value(stored, item) != shown.value(item.key))
                findings.append(QStringLiteral("%1 showed \"%2\", the server holds \"%3\"")
                                    .arg(item.key, shown.value(item.key), stored_value(stored, item)));
            const QString again = bw_test_form_controls::shown_value(item.control.widget);
            if (again != shown.value(item.key))
                findings.append(QStringLiteral("%1 showed \"%2\", shows \"%3\" read back")
                                    .arg(item.key, shown.value(item.key), again));
        }
        qInfo("%d inputs changed by hand and read back (the style tick left to its own test)", changed);
        QCOMPARE(changed, int(inputs.size()) - 1);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
        QVERIFY(!s.dock->check_for_save(true));
        QCOMPARE(s.server.count(QStringLiteral("db_settings_change")), 1);
    }

    // Every input changed by hand, then No to the save question: nothing is
    // sent and each input shows the stored value again.
    void no_to_the_save_question_shows_the_stored_values_data() { shown_and_shown_as_none_rounds(); }

    void no_to_the_save_question_shows_the_stored_values()
    {
        QFETCH(int, round);
        bw_test_dock_session s;
        round_form form;
        QVERIFY2(open_round(s, round, true, "no", form), qPrintable(left_out));
        bw_page_database* page = form.page;
        const bw_tag_record& settings = form.settings;
        const QList<input>& inputs = form.inputs;
        int turn = 0;
        for (const input& item : inputs)
        {
            page->ensureWidgetVisible(item.control.widget);
            change_by_hand(item, ++turn);
        }
        scripted_answers answers;
        answers.answers = {false};
        QVERIFY(!s.dock->check_for_save(true));
        QCOMPARE(answers.questions.size(), 1);
        QApplication::processEvents();
        const QList<input> after = all_inputs(page, "no");
        QVERIFY2(!after.isEmpty(), qPrintable(left_out));
        const QStringList findings = check_shown(after, settings);
        qInfo("%d inputs changed by hand, then No", int(after.size()));
        QCOMPARE(after.size(), inputs.size());
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
        QTest::qWait(200);
        QCOMPARE(s.server.count(QStringLiteral("db_settings_change")), 0);
    }

    // Every other input changed by hand, then a colleague's change of every
    // setting pushed by the server: an input holding nothing unsent shows the
    // pushed value; one holding an unsent change keeps it, its person is told
    // by the input's caption, and Save sends it.
    void pushed_value_shows_unless_a_change_is_unsent_data() { shown_and_shown_as_none_rounds(); }

    void pushed_value_shows_unless_a_change_is_unsent()
    {
        QFETCH(int, round);
        bw_test_dock_session s;
        round_form form;
        QVERIFY2(open_round(s, round, false, "push", form), qPrintable(left_out));
        bw_page_database* page = form.page;
        QSignalSpy told(page, &bw_page_database::msg_display);
        QHash<QString, QString> first_shown;
        for (const input& item : qAsConst(form.inputs))
            first_shown.insert(item.key, bw_test_form_controls::shown_value(item.control.widget));
        QHash<QString, QString> unsent;
        int turn = 0;
        for (int i = 0; i < form.inputs.size(); ++i)
        {
            const input& item = form.inputs.at(i);
            if (i % 2 == 0 || is_style_command(item))
                continue;
            page->ensureWidgetVisible(item.control.widget);
            change_by_hand(item, ++turn);
            unsent.insert(item.key, bw_test_form_controls::shown_value(item.control.widget));
        }
        QStringList tags;
        bw_tag_record values;
        for (const input& item : qAsConst(form.inputs))
        {
            if (is_style_command(item))
                continue;
            const QString value = pushed_value(item, ++turn);
            QVERIFY2(!value.isEmpty(), qPrintable(item.key + QStringLiteral(": no value to push")));
            store(values, item, value);
            tags.append(item.key);
        }
        const qint64 logged = s.server.database().change_settings(tags, values.data);
        const QString update = bw_test_pack_builder::sync_update_message(s.server.database(), QStringLiteral("settings"), {logged});
        for (const bw_test_session& session : s.server.sessions())
            if (session.logged_on)
                s.server.push(update, session.session_id);
        const bw_tag_record pushed = server_settings(s);
        auto shows_pushed = [&](const input& item) {
            return bw_test_form_controls::shown_value(item.control.widget) == expected(item, stored_value(pushed, item));
        };
        (void)bw_sync_fixture::wait_for([&] {
            return page->settings.get_tag(tags.first()) == pushed.get_tag(tags.first());
        });
        QApplication::processEvents();

        QStringList findings;
        int shown = 0;
        const QString told_text = told.isEmpty() ? QString() : told.last().value(0).toString();
        const QList<input> now = all_inputs(page, "push");
        QVERIFY2(!now.isEmpty(), qPrintable(left_out));
        for (const input& item : now)
        {
            if (is_style_command(item))
                continue;
            const QString on_screen = bw_test_form_controls::shown_value(item.control.widget);
            if (!unsent.contains(item.key))
            {
                ++shown;
                if (!shows_pushed(item))
                    findings.append(QStringLiteral("%1 pushed \"%2\" shows \"%3\"")
                                        .arg(item.key, stored_value(pushed, item).left(40), on_screen.left(40)));
                continue;
            }
            if (on_screen != unsent.value(item.key))
                findings.append(QStringLiteral("%1 held the unsent \"%2\"; a push of \"%3\" shows \"%4\"")
                                    .arg(item.key, unsent.value(item.key), stored_value(pushed, item).left(40), on_screen));
            // A push of the value the form showed before changes nothing to tell of.
            // Captions name the role titles the settings now hold.
            QString caption = item.definition.get_tag(QStringLiteral("display_name"));
            static const QRegularExpression title(QStringLiteral("__([a-z_]+_title)__"));
            for (auto match = title.globalMatch(caption); match.hasNext();)
            {
                const QString name = match.next().captured(1);
                caption.replace(QStringLiteral("__") + name + QStringLiteral("__"), pushed.get_tag(name));
            }
            if (expected(item, stored_value(pushed, item)) != first_shown.value(item.key) && !told_text.contains(caption))
                findings.append(QStringLiteral("%1 kept the unsent \"%2\" over a push; not told (told: %3)")
                                    .arg(item.key, unsent.value(item.key), told_text.isEmpty() ? QStringLiteral("nothing") : told_text));
        }
        qInfo("%d inputs: pushed with nothing unsent %d, pushed over an unsent change %d", int(now.size()), shown,
              int(unsent.size()));
        // Every input but the style tick is reached by one of the two.
        QVERIFY(shown > 0 && !unsent.isEmpty());
        QCOMPARE(shown + int(unsent.size()), int(now.size()) - 1);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));

        // Save sends the unsent changes as shown; the pushed values stay for the rest.
        QTest::mouseClick(page->save_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count(QStringLiteral("db_settings_change")) == 1; }));
        const bw_tag_record stored = server_settings(s);
        for (const input& item : now)
        {
            if (is_style_command(item))
                continue;
            const QString held = stored_value(stored, item);
            if (unsent.contains(item.key) ? held != unsent.value(item.key) : held != stored_value(pushed, item))
                findings.append(QStringLiteral("%1 showed \"%2\", the server holds \"%3\" after Save")
                                    .arg(item.key, unsent.value(item.key, stored_value(pushed, item)), held));
        }
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(tst_page_database_controls_loopback)
#include "tst_page_database_controls_loopback.moc"

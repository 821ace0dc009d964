// The screens information and the content record a run needs, read back as
// the result calculation reads them.
#include "build_fixture.h"

#include "bw_test_screens_info.h"

#include <QtTest>

namespace
{
// Sends start messages to a fresh application probe in each test and checks the files the build
// leaves behind, chiefly the screens_info text as parsed by bw_test_screens_info. Some tests use
// the fixture folder named here, which holds one page with many kinds of element; the others
// compose a small content record inline so that the expected strings can be worked out by hand.
// Tests with a _data partner run once per row. No state passes between tests, so their order does
// not matter.
const QString fixture = QStringLiteral(BW_TEST_DATA "/all_kinds");
}

// Qt Test runs the private slots and pairs a slot with the one of the same name plus _data. The
// helper sits under plain private, so it is not run as a test.
class tst_screens_info : public QObject
{
    Q_OBJECT

private slots:
    void every_kind_lines_up_data();
    void every_kind_lines_up();
    void every_kind_results_texts();
    void every_kind_selection_and_result();
    void content_record_without_administration();
    void content_version_data();
    void content_version();
    void categories_by_page();
    void try_again_and_home_button_data();
    void try_again_and_home_button();
    void not_for_an_export();

private:
    static bw_test_screens_info built(const start_message& start, main_app_probe& app);
};

// Runs the whole build for one message, then parses the screens_info file the probe holds. The
// probe belongs to the caller, so that a test can still look at its file names and state
// afterwards.
bw_test_screens_info tst_screens_info::built(const start_message& start, main_app_probe& app)
{
    app.receive(start.text());
    return bw_test_screens_info(build_fixture::file_text(app, QStringLiteral("screens_info")));
}

void tst_screens_info::every_kind_lines_up_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("preview, type 5") << "5";
    QTest::newRow("new version, type 9") << "9";
}

void tst_screens_info::every_kind_lines_up()
{
    QFETCH(QString, type);
    main_app_probe app;
    const bw_test_screens_info info = built(build_fixture::start(fixture, type), app);
    // QVERIFY and QCOMPARE return from the slot on failure, so this check and the size checks
    // below must come before the at() calls that rely on them.
    QVERIFY(!info.record.is_empty());

    // The expected count comes from the generated page files, not from the record under test. The
    // anchored patterns keep question pages (q) and preparation pages (p) apart and ignore other
    // files.
    const int pages = int(app.m_file_names.filter(QRegularExpression("^q\\d+\\.html$")).size());
    const int prep_pages = int(app.m_file_names.filter(QRegularExpression("^p\\d+\\.html$")).size());
    QCOMPARE(pages, 3);
    // These five lists are parallel: entry n in each belongs to page n, so one missing entry would
    // shift the marks or texts of later pages.
    for (const QStringList& list : {info.element_types_entries(), info.marks_entries(), info.object_names_entries(),
                                    info.feedback_criteria_entries(), info.results_texts()})
        QCOMPARE(list.size(), pages);
    QList<bw_test_screens_info::limits> limits;
    QVERIFY(info.max_min(limits));
    QCOMPARE(limits.size(), pages);
    QCOMPARE(limits.at(1).max, 450);
    QCOMPARE(info.pre_test_texts().size(), prep_pages);
    QCOMPARE(info.pre_types_entries().size(), prep_pages);

    // Every page is in exactly one group, and every group entry names a page.
    QStringList grouped = info.display_first_screens() + info.normal_screens() + info.display_last_screens();
    // Joining the groups loses page order, so sort before comparing. A page in two groups would
    // appear twice and fail. The sort is by text, so with more than ten pages "10" would come
    // before "2".
    grouped.sort();
    QCOMPARE(grouped, (QStringList{"0", "1", "2"}));

    for (int s = 0; s < pages; ++s)
    {
        // Within a page, position i means the same element in the types, the marks, the names and
        // the numbered placeholders of the results text.
        const QList<int> types = bw_test_screens_info::element_types(info.element_types_entries().at(s));
        const QStringList marks = bw_test_screens_info::element_mark_texts(info.marks_entries().at(s));
        // Names are separated by bare commas, so a comma inside an object name would upset the
        // count compared below.
        const QStringList names = info.object_names_entries().at(s).split(QLatin1Char(','));
        QCOMPARE(marks.size(), types.size());
        QCOMPARE(names.size(), types.size());
        const QString text = info.results_texts().at(s);
        for (int i = 0; i < types.size(); ++i)
        {
            const int kind = types.at(i);
            QVERIFY2(kind >= 1 && kind <= 11, qPrintable(QString("page %1 element %2").arg(s).arg(i)));
            const QList<qint64> element_marks = bw_test_screens_info::element_marks(marks.at(i));
            bool found = false;
            // The found flag tells whether the text has an option list for element i. It is
            // checked only for kinds that have one; kinds 1 to 3 use a selected placeholder
            // instead.
            const QStringList options = bw_test_screens_info::options(text, i, &found);
            const QString where = QString("page %1 element %2 kind %3").arg(s).arg(i).arg(kind);
            if (kind <= 2)
            {
                // Kinds 1 and 2 need a mark for selected and one for not selected, such as 100,0
                // for the first button of page 1.
                QVERIFY2(element_marks.size() >= 2, qPrintable(where));
                QVERIFY2(text.contains(QString("__selected_%1__").arg(i)), qPrintable(where));
            }
            else if (kind == 3)
            {
                QVERIFY2(element_marks.size() >= 3, qPrintable(where));
                QVERIFY2(text.contains(QString("__tf_selected_%1__").arg(i)), qPrintable(where));
            }
            else if (kind == 10)
            {
                QVERIFY2(found, qPrintable(where));
                // The first mark of a drag item is for not being placed and has no option text.
                // Marks 0,100,0 therefore go with two options, one per target.
                QCOMPARE(options.size(), element_marks.size() - 1);
            }
            else
            {
                QVERIFY2(found, qPrintable(where));
                // For the remaining kinds each option has its own mark. The menu on page 1 has
                // marks 0,100,0,0 and four options, the blank first choice included.
                QCOMPARE(options.size(), element_marks.size());
            }
            QVERIFY2(text.contains(QString("__score_%1__").arg(i)), qPrintable(where));
            QVERIFY2(text.contains(QString("__max_%1__").arg(i)), qPrintable(where));
        }
    }
}

void tst_screens_info::every_kind_results_texts()
{
    main_app_probe app;
    const bw_test_screens_info info = built(build_fixture::start(fixture, "5"), app);
    // Page 1: two buttons, a hotspot, true/false, a menu, two fields and a drag.
    QCOMPARE(bw_test_screens_info::element_types(info.element_types_entries().at(1)), (QList<int>{1, 1, 2, 3, 11, 5, 9, 10}));
    const QStringList marks = bw_test_screens_info::element_mark_texts(info.marks_entries().at(1));
    QCOMPARE(bw_test_screens_info::element_marks(marks.at(0)), (QList<qint64>{100, 0}));
    QCOMPARE(bw_test_screens_info::element_marks(marks.at(4)), (QList<qint64>{0, 100, 0, 0}));
    // The drag item: not placed, then one mark per target.
    QCOMPARE(bw_test_screens_info::element_marks(marks.at(7)), (QList<qint64>{0, 100, 0}));
    // The second target has no label but keeps its empty entry; dropping it would leave the
    // options out of step with the marks.
    QCOMPARE(bw_test_screens_info::options(info.results_texts().at(1), 7), (QStringList{"Left box", ""}));
    // The first choice is a single space, the blank line of the menu. The last one shows that the
    // less-than sign is stored escaped while the apostrophe and the greater-than sign are not.
    QCOMPARE(bw_test_screens_info::options(info.results_texts().at(1), 4),
             (QStringList{" ", "Blue", "Green", "It's &lt;grey>"}));
    // The header yields the screen's title.
    QCOMPARE(bw_test_screens_info::title(info.results_texts().at(0)), QStringLiteral("Shown first"));
    QCOMPARE(bw_test_screens_info::title(info.results_texts().at(1)), QStringLiteral("Every kind of object Pick the right answers."));
    QCOMPARE(bw_test_screens_info::title(info.results_texts().at(2)), QStringLiteral("Shown last"));
    // The screen placeholders the scoring fills are there.
    for (const QString& text : info.results_texts())
        for (const char* placeholder : {"__all_feedback_text__", "__screen_max__", "__screen_min__", "__screen_score__",
                                        "__screen_time_number__", "__score_advice__", "__adjusted_screen_score__"})
            QVERIFY2(text.contains(QLatin1String(placeholder)), placeholder);
    QCOMPARE(bw_test_screens_info::element_types(info.pre_types_entries().at(0)), (QList<int>{11, 5}));
    // The 0 in the tag is the element's position on the preparation page, where the menu comes
    // first. The space before the first separator is again the blank choice.
    QVERIFY(info.pre_test_texts().at(0).contains("<bwmu7ops0> bwmu4chiceStudentbwmu4chiceTeacher</bwmu7ops0>"));
    // Takes the piece before the first bwfb77 and counts its bw8t fields. split keeps empty
    // pieces, so six means five separators even where a field is blank.
    QCOMPARE(info.feedback_criteria_entries().at(1).split("bwfb77").first().split("bw8t").size(), 6);
    QVERIFY(info.record.get_tag("feedback_template").contains("__feedback_text__"));
    QVERIFY(info.record.get_tag("confidence_template").contains("__confidence_rating__"));
    QCOMPARE(info.result_text("not_rated"), QStringLiteral("not rated"));
    QCOMPARE(info.result_text("selected_bold"), QStringLiteral("<b>selected</b>"));
}

void tst_screens_info::every_kind_selection_and_result()
{
    main_app_probe app;
    const bw_test_screens_info info = built(build_fixture::start(fixture, "9"), app);
    QCOMPARE(info.display_first_screens(), QStringList{"0"});
    QCOMPARE(info.normal_screens(), QStringList{"1"});
    QCOMPARE(info.display_last_screens(), QStringList{"2"});
    const QList<bw_test_screens_info::category> cats = info.categories();
    QCOMPARE(cats.size(), 2);
    QCOMPARE(cats.at(0).id, QStringLiteral("cat1"));
    QCOMPARE(cats.at(0).name, QStringLiteral("Questions"));
    QCOMPARE(cats.at(0).text, QStringLiteral("The question pages"));
    QCOMPARE(cats.at(0).force, 1);
    // The preparation screen has no page: an empty entry, dropped by the reader.
    QCOMPARE(cats.at(0).screens, QStringList{"1"});
    QCOMPARE(cats.at(1).type, 1);
    QCOMPARE(cats.at(1).screens, QStringList{"0"});
    // Page 2 is in neither category, yet the list is empty: a page shown last is not reported as
    // lacking a category.
    QVERIFY(info.non_category_screens().isEmpty());
    // The fallback differs from the expected value here and in the next check, so an absent tag
    // fails instead of passing by default. The dotted name reaches a tag nested in another.
    QCOMPARE(info.record.get_tag_int("screen_selection_type", -1), 0);
    QCOMPARE(info.record.get_tag_int("options_and_buttons.show_confidence_menu", 0), 1);

    QCOMPARE(info.bwid(), QStringLiteral("C9"));
    QCOMPARE(info.content_version(), QStringLiteral("3"));
    const QList<bw_test_screens_info::pass_rule> rules = info.pass_rules();
    QCOMPARE(rules.size(), 3);
    QCOMPARE(rules.at(0).comp, 3);
    QCOMPARE(rules.at(0).num, 70);
    // Rule 0 leads to level 2, whose pass flag and description are checked below.
    QCOMPARE(rules.at(0).level, 2);
    QCOMPARE(rules.at(1).cat, QStringLiteral("cat1"));
    QCOMPARE(rules.at(1).try_again, 1);
    QCOMPARE(info.level(2).pass, 1);
    QCOMPARE(info.level(2).result_description, QStringLiteral("Passed"));
    QCOMPARE(info.level(1).result_description, QStringLiteral("Not yet"));
    QVERIFY(info.record.get_tag("home_button_template").contains("href"));
}

void tst_screens_info::content_record_without_administration()
{
    main_app_probe app;
    start_message start;
    start.screens = QStringList{build_fixture::screen("a", 0)};
    // Apart from screen_list, options_and_buttons and the version tags, every field here must be
    // gone from the result. The short dummy values make any leftover easy to spot in the
    // comparison.
    start.content_record =
        "<name>N</name><bwid>C1</bwid><account_id>A</account_id><description>D</description><c_type>1</c_type><status>1</status>"
        "<proxy>0</proxy><valid_for>1</valid_for><current_version>1</current_version><guest_access>g</guest_access>"
        "<candidate_access>c</candidate_access><tutor_access>t</tutor_access><learning_manager_access>l</learning_manager_access>"
        "<higher_access>h</higher_access><availability>a</availability><cuid>U</cuid><advanced_borrow>x</advanced_borrow>"
        "<access_borrow>x</access_borrow><availability_borrow>x</availability_borrow><options_and_buttons_borrow>x</options_and_buttons_borrow>"
        "<pass_categories_borrow>x</pass_categories_borrow><pass_rules_borrow>x</pass_rules_borrow><valid_from>x</valid_from>"
        "<valid_until>x</valid_until><valid_for_type>x</valid_for_type><lend_settings>x</lend_settings>"
        "<availability_exception>x</availability_exception><access_exception>x</access_exception>"
        "<categories_exception>x</categories_exception><pass_rules_exception>x</pass_rules_exception>"
        "<pass_categories_exception>x</pass_categories_exception>"
        "<screen_list>a</screen_list><options_and_buttons><mark_button>1</mark_button></options_and_buttons>"
        "<version0>v0</version0><version1>v1</version1><version2>v2</version2><version4>v4</version4>";
    start.publish_type = "9";
    const bw_test_screens_info info = built(start, app);
    // The removal stops at the first missing version.
    const QString expected = "<screen_list>a</screen_list><options_and_buttons><mark_button>1</mark_button></options_and_buttons>"
                             "<version4>v4</version4>";
    // The stripped record must be the same in the application's state and in the written file,
    // since both are read later as the content record.
    QCOMPARE(app.m_state.c_record, expected);
    QCOMPARE(info.record.get_tag("c_record"), expected);
}

void tst_screens_info::content_version_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("version");
    // A current version above 0 moves on by one even when the status is 0, so 3 gives 4. Version 0
    // moves to 1 only with status 1; otherwise it stays 0, as it does when both tags are absent.
    QTest::newRow("version 3, inactive") << "<current_version>3</current_version><status>0</status>" << "4";
    QTest::newRow("version 0, active") << "<current_version>0</current_version><status>1</status>" << "1";
    QTest::newRow("version 0, inactive") << "<current_version>0</current_version><status>0</status>" << "0";
    QTest::newRow("neither") << "" << "0";
}

void tst_screens_info::content_version()
{
    QFETCH(QString, fields);
    QFETCH(QString, version);
    main_app_probe app;
    start_message start;
    start.screens = QStringList{build_fixture::screen("a", 0)};
    start.content_record = fields + "<screen_list>a</screen_list>";
    QCOMPARE(built(start, app).content_version(), version);
}

void tst_screens_info::categories_by_page()
{
    main_app_probe app;
    start_message start;
    // The button has one mark, for being selected. In the menu's marks_array, b6w separates the
    // choices and q3m separates a choice from its mark: x scores 0 and y scores 100.
    const QString button = "<bw_object-b><otype>4</otype><mark_if_selected>100</mark_if_selected></bw_object-b>"
                           "<bw_object-m><otype>7</otype><marks_array>x<q3m>0<b6w>y<q3m>100</marks_array></bw_object-m>";
    // Screen p is a preparation screen and takes no page number, so a, b, c, d and e become pages
    // 0, 1, 2, 3 and 4.
    start.screens = QStringList{build_fixture::screen("a", 0, button), build_fixture::screen("p", 1), build_fixture::screen("b", 0),
                                build_fixture::screen("c", 0),         build_fixture::screen("d", 0), build_fixture::screen("e", 0)};
    // The categories cover four cases: k1 mixes a preparation screen with page 3, gone is listed
    // but has no block, k2 has no screens and k3 names the same screen twice.
    start.content_record = "<screen_list>a,p,b,c,d,e</screen_list><bwcats><cat_list>k1,gone,k2,k3</cat_list>"
                           "<k1><cat_name>One</cat_name><text>first</text><cat_type>0</cat_type><force>2</force>"
                           "<s_list>p,d</s_list></k1><k2><cat_name>Two</cat_name><s_list></s_list></k2>"
                           "<k3><cat_name>Three</cat_name><s_list>a,a</s_list></k3></bwcats>";
    const bw_test_screens_info info = built(start, app);
    // The preparation screen has no page of its own: an empty entry, a comma, then page 3.
    QVERIFY(info.record.get_tag("screen_cats").contains("<cat_id>k1</cat_id><s_list>,3</s_list>"));
    QVERIFY(info.record.get_tag("screen_cats").contains("<cat_id>k2</cat_id><s_list></s_list>"));
    // A listed category without a block is skipped entirely, which leaves three of the four names.
    QVERIFY(!info.record.get_tag("screen_cats").contains("gone"));
    QCOMPARE(info.categories().size(), 3);
    QCOMPARE(info.categories().at(0).force, 2);
    // A screen listed twice is kept twice; the duplicates are not merged.
    QCOMPARE(info.categories().at(2).screens, (QStringList{"0", "0"}));
    QCOMPARE(info.normal_screens(), (QStringList{"0", "1", "2", "3", "4"}));
    // Pages 0 and 3 are taken by k3 and k1, which leaves b, c and e.
    QCOMPARE(info.non_category_screens(), (QStringList{"1", "2", "4"}));
    // Kinds as numbers without brackets; the control page kept the names.
    QCOMPARE(info.element_types_entries().first(), QStringLiteral("1,11"));
    QVERIFY(build_fixture::file_text(app, "control.html").contains("[[g_element_type.button,g_element_type.menu]"));
    // bwelmk parts the elements. The button gives 100 when selected and 0 when not; the menu gives
    // 0 for its blank choice, then 0 for x and 100 for y.
    QCOMPARE(info.marks_entries().first(), QStringLiteral("100,0bwelmk0,0,100"));
}

void tst_screens_info::try_again_and_home_button_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keep_result");
    QTest::addColumn<bool>("keep_button");
    QTest::addColumn<bool>("home_button");
    // The two outcomes depend on different inputs: the keep-result setting decides the inner
    // button, while the type decides the home button, absent for 5 and present for 8 and 9.
    QTest::newRow("preview, no keep result") << "5" << "0" << false << false;
    QTest::newRow("preview, keep result") << "5" << "1" << true << false;
    QTest::newRow("publish preview") << "8" << "0" << false << true;
    QTest::newRow("new version") << "9" << "1" << true << true;
}

void tst_screens_info::try_again_and_home_button()
{
    QFETCH(QString, type);
    QFETCH(QString, keep_result);
    QFETCH(bool, keep_button);
    QFETCH(bool, home_button);
    main_app_probe app;
    start_message start;
    start.screens = QStringList{build_fixture::screen("a", 0)};
    // One-letter templates make the origin of each piece of the output plain.
    start.content_record = "<screen_list>a</screen_list><options_and_buttons><results_template>0</results_template>"
                           "<custom_results_template><try_again_button>T[__kr_option__]</try_again_button>"
                           "<keep_result_button>K</keep_result_button><home_button>H</home_button></custom_results_template>"
                           "<try_again_keep_result>" + keep_result + "</try_again_keep_result></options_and_buttons>";
    start.publish_type = type;
    const bw_test_screens_info info = built(start, app);
    // The keep-result button replaces __kr_option__ inside the try-again template. When the
    // setting is 0 the placeholder is replaced by nothing, so no raw placeholder is left behind.
    QCOMPARE(info.record.get_tag("try_again_button_template"), keep_button ? QStringLiteral("T[K]") : QStringLiteral("T[]"));
    QCOMPARE(info.record.data.contains("<home_button_template>H</home_button_template>"), home_button);
}

void tst_screens_info::not_for_an_export()
{
    main_app_probe app;
    // Calls receive directly because built() would go on to read screens_info, the very file that
    // must not exist for type 7.
    app.receive(build_fixture::start(fixture, "7").text());
    QVERIFY(!app.m_file_names.contains("screens_info"));
    QVERIFY(!app.m_file_names.contains("control_data.bwc"));
    QVERIFY(!app.m_file_names.contains("control_preview.html"));
    // The control page must still be there, which shows that the build ran and that the absences
    // above are not just the result of an empty build.
    QVERIFY(app.m_file_names.contains("control.html"));
}

// Supplies a main without a GUI application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_screens_info)
#include "tst_screens_info.moc"

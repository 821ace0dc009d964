/*
 * Drives the help page against a small help folder written to a temporary directory, and then
 * against the installed help. The fixture tests cover the contents list, the search index, the
 * marking of found words, links and the stored divider widths. The page finds its files through
 * the program folder kept in bw_tag_record, a setting shared by the whole process, so init()
 * points it at the fixture before each test and cleanup() resets it. The two tests of the
 * installed help switch it once more, to the folder that initTestCase() noted before the first
 * change. The folder has to be set before a page is constructed, since the page reads its contents
 * and index at that moment.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>

#include "bw_page_help.h"
#include "bw_syntax_highlighter.h"
#include "bw_tree_item.h"

// Catches the links the page hands to the desktop's browser.
class url_catcher : public QObject
{
    Q_OBJECT

public:
    // Kept in the order they were opened, so a test can compare the whole list and notice a link
    // opened twice.
    QList<QUrl> urls;

public slots:
    // Called by its name through setUrlHandler(), so it has to stay a slot named open that takes a
    // single QUrl.
    void open(const QUrl& url) { urls << url; }
};

// The tests share one fixture on disk. A test that changes a fixture file has to put it back
// before it ends, because the files are written once and not before each test.
class tst_bw_page_help : public QObject
{
    Q_OBJECT

private:
    // Plays the program folder in the fixture tests: help/ lies inside it and outside.html beside
    // help/. It is deleted together with the test object.
    QTemporaryDir program;
    // The real program folder, noted before any test replaces it; the tests of the installed help
    // return to it.
    QString installed_program;

    // Writes a file below the temporary program folder as UTF-8, creating missing folders and
    // replacing an earlier file. A failed QVERIFY here marks the test as failed but returns only
    // from this helper, so the caller runs on.
    void write(QString relative, QString text)
    {
        const QString path = program.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // The id of the chosen contents entry. With no current item, or one of another type, the cast
    // gives null and the result is an empty string, so a comparison fails instead of crashing.
    static QString current_id(bw_page_help& page)
    {
        auto* item = dynamic_cast<bw_tree_item*>(page.contents_tree->currentItem());
        return item ? item->id : QString();
    }

    // Only the file name of the page on show. toLocalFile() leaves out the anchor, so
    // page_users.html#find also reads page_users.html.
    static QString shown_file(bw_page_help& page) { return QFileInfo(page.browser->source().toLocalFile()).fileName(); }

    // The titles from top to bottom, so the comparisons check the order of the results as well as
    // their presence.
    static QStringList result_texts(bw_page_help& page)
    {
        QStringList texts;
        for (int i = 0; i < page.results_list->count(); ++i)
            texts << page.results_list->item(i)->text();
        return texts;
    }

    // Writes every fixture file afresh, so it also serves to undo a test's change to one of them.
    void write_fixture()
    {
        // The third item is empty and ends the reading: of the four items only Help and Users
        // reach the tree.
        write(QStringLiteral("help/contents"),
              QStringLiteral("<item><file>page_help</file><name>Help</name></item>\n"
                             "<item><file>page_users</file><name>Users</name></item>\n"
                             "<item></item>\n"
                             "<item><file>never</file><name>After the empty item</name></item>\n"));
        // Each line is a key, a bar and entries split by semicolons, each entry a title and a file
        // split by a comma. The blank line has one part and "three|parts|here" has three, so of
        // the six lines four remain. The list line has the right two parts, but neither of its
        // entries has exactly one comma.
        write(QStringLiteral("help/search"),
              QStringLiteral("user|Users,page_users.html;beta,page_help.html\n"
                             "\n"
                             "group|Users,page_users.html;Alpha,page_help.html\n"
                             "Capital|Capital,page_help.html\n"
                             "three|parts|here\n"
                             "list|no comma;a,b,c\n"));
        // Holds one link of each kind: a help page with an anchor, a web address, a mail address
        // and a file above the help folder. The links test emits anchorClicked with these targets
        // itself, so it does not depend on where the text is laid out.
        write(QStringLiteral("help/page_help.html"),
              QStringLiteral("<html><body><p>Start of help.</p>"
                             "<p><a href=\"page_users.html#find\">users</a> <a href=\"https://example.com/x\">web</a>"
                             " <a href=\"mailto:a@b.c\">mail</a> <a href=\"../outside.html\">out</a></p></body></html>"));
        // The offsets in the first paragraph matter: "Users" starts at 0, "list" at 16 and "LIST"
        // at 21, which the marking test expects.
        write(QStringLiteral("help/page_users.html"),
              QStringLiteral("<html><body><p>Users page help list LIST</p><p><a name=\"find\"></a>Finding.</p></body></html>"));
        // This file really exists, so when the page does not show it, the reason is its place
        // outside help/ and not a missing file.
        write(QStringLiteral("outside.html"), QStringLiteral("<html><body>outside</body></html>"));
    }

private slots:
    void initTestCase()
    {
        // Has to be read here: QtTest runs initTestCase() before the first init(), which replaces
        // the folder.
        installed_program = bw_tag_record::program_folder();
        QVERIFY(program.isValid());
        write_fixture();
    }

    // QtTest calls init() and cleanup() around each test function, and around each row of a
    // data-driven one, so a folder set inside a test does not reach the next.
    void init() { bw_tag_record::set_program_folder(program.path()); }
    void cleanup() { bw_tag_record::set_program_folder(QString()); }

    void contents_read_in_order_up_to_the_first_empty_item()
    {
        // The arguments are the parent, the help_spec part of the specification with the labels,
        // and the stored settings with the divider widths. Most tests here need neither labels nor
        // widths.
        bw_page_help page(nullptr, QString(), QString());
        // "After the empty item" is a complete entry, so a count of 3 would mean that the empty
        // item was skipped instead of ending the list.
        QCOMPARE(page.contents_tree->topLevelItemCount(), 2);
        auto* first = dynamic_cast<bw_tree_item*>(page.contents_tree->topLevelItem(0));
        QVERIFY(first);
        QCOMPARE(first->id, QStringLiteral("page_help"));
        QCOMPARE(first->text(0), QStringLiteral("Help"));
        QCOMPARE(first->type(), 5);
        // Starts on the help's own page with its entry chosen.
        QCOMPARE(shown_file(page), QStringLiteral("page_help.html"));
        // The tree's choice is checked apart from the browser, since the two are separate widgets
        // that have to agree on the page.
        QCOMPARE(current_id(page), QStringLiteral("page_help"));
        QVERIFY(page.browser->toPlainText().contains(QStringLiteral("Start of help.")));
    }

    void search_index_drops_lines_of_the_wrong_size()
    {
        bw_page_help page(nullptr, QString(), QString());
        // The keys stay in the order of the file and keep their case: "Capital" is not lowered
        // here, which is why a search cannot find it.
        QCOMPARE(page.search_keys,
                 (QStringList{QStringLiteral("user"), QStringLiteral("group"), QStringLiteral("Capital"),
                              QStringLiteral("list")}));
        // The two lists run side by side, so a dropped line must leave nothing in either;
        // otherwise later keys would be paired with the wrong entries.
        QCOMPARE(page.search_entries.size(), page.search_keys.size());
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("results");
        // The hyphen is removed without leaving a space, so "User-Groups" becomes the one word
        // "usergroups". Both "user" and "group" occur in it, giving Users, beta, Users and Alpha;
        // the repeated Users is shown once. Sorting puts capitals before small letters, hence beta
        // comes last.
        QTest::newRow("punctuation removed, words split")
            << QStringLiteral("User-Groups (list)") << QStringList{QStringLiteral("usergroups"), QStringLiteral("list")}
            << QStringList{QStringLiteral("Alpha"), QStringLiteral("Users"), QStringLiteral("beta")};
        // Spaces at the ends and runs of spaces give no empty words. The key "user" is found
        // inside "users", so the query need not equal the key.
        QTest::newRow("key as a substring of the query")
            << QStringLiteral("  new   users ") << QStringList{QStringLiteral("new"), QStringLiteral("users")}
            << QStringList{QStringLiteral("Users"), QStringLiteral("beta")};
        // The query is lowered to "capital" while the key keeps its capital C, so the comparison,
        // which minds case, finds nothing.
        QTest::newRow("a key with a capital never matches")
            << QStringLiteral("Capital") << QStringList{QStringLiteral("capital")} << QStringList();
        // The key does match, but "no comma" has no comma and "a,b,c" has two, so neither gives a
        // title and a file.
        QTest::newRow("entries without exactly one comma are left out")
            << QStringLiteral("list") << QStringList{QStringLiteral("list")} << QStringList();
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, words);
        QFETCH(QStringList, results);
        bw_page_help page(nullptr, QString(), QString());
        page.search_line->setText(query);
        // Return in the search line has to start the search by itself; other tests call
        // help_search() directly.
        QTest::keyClick(page.search_line, Qt::Key_Return);
        // The words stay on the page after the search because choosing a result hands them to the
        // highlighter.
        QCOMPARE(page.search_words, words);
        QCOMPARE(result_texts(page), results);
    }

    void an_empty_key_matches_every_query()
    {
        // The line still has two parts, the first of them empty, so the index keeps it. An empty
        // string is contained in every string, so its entry belongs to every result.
        write(QStringLiteral("help/search"), QStringLiteral("|Everything,page_help.html\n"));
        bw_page_help page(nullptr, QString(), QString());
        // Puts the usual files back before anything is checked, so a failure below cannot leave
        // the changed index to later tests. The search still finds Everything, since the page read
        // the index when it was constructed.
        write_fixture();
        page.search_line->setText(QStringLiteral("anything"));
        page.help_search();
        QCOMPARE(result_texts(page), QStringList{QStringLiteral("Everything")});
    }

    void choosing_a_result_shows_it_with_the_words_marked()
    {
        bw_page_help page(nullptr, QString(), QString());
        // "user" is found within "users" and gives Users and beta, while "list" adds no usable
        // entry. Users sorts first, so item 0 is page_users.html.
        page.search_line->setText(QStringLiteral("users list"));
        page.help_search();
        QCOMPARE(page.results_list->item(0)->text(), QStringLiteral("Users"));
        page.search_item_selected(page.results_list->item(0));
        QCOMPARE(shown_file(page), QStringLiteral("page_users.html"));
        QVERIFY(page.highlighter);
        // The highlighter gets the words as the search split them, not the key that matched:
        // "users" and not "user".
        QCOMPARE(page.highlighter->words, (QStringList{QStringLiteral("users"), QStringLiteral("list")}));
        // Only the first paragraph is examined; the second, "Finding.", holds neither word.
        const QTextBlock block = page.browser->document()->firstBlock();
        QCOMPARE(block.text(), QStringLiteral("Users page help list LIST"));
        QVector<int> marked;
        // A syntax highlighter puts its formats on the block's layout and leaves the document's
        // own character formats alone, so the marks have to be read from there. The yellow
        // background tells them from other formats.
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.background().color() == QColor(Qt::yellow))
                marked << range.start;
        // "Users" at 0, "list" at 16 and "LIST" at 21: the words were lowered for the search, yet
        // the marking finds them in either case.
        QCOMPARE(marked, (QVector<int>{0, 16, 21}));
    }

    void highlighting_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("text");
        // Has to be exactly as long as the text, with a space under each unmarked character,
        // because the test compares the two strings whole.
        QTest::addColumn<QString>("marks");   // "x" under each marked character
        // "list" covers 2 to 5 and "LIST" 7 to 10; the space between them at 6 stays unmarked.
        QTest::newRow("case ignored") << QStringList{QStringLiteral("list")} << QStringLiteral("a list LIST")
                                      << QStringLiteral("  xxxx xxxx");
        // "li" does occur in the text, at 2, so the empty result comes from the word's length and
        // not from a failed search.
        QTest::newRow("two letters never marked") << QStringList{QStringLiteral("li")} << QStringLiteral("a list")
                                                  << QStringLiteral("      ");
        // Text and word are equally short here, the edge case for a loop bound worked out from the
        // length of the block.
        QTest::newRow("block of two characters") << QStringList{QStringLiteral("ab")} << QStringLiteral("ab")
                                                 << QStringLiteral("  ");
        // The word covers 4 to 6, and 6 is the last character: a loop that stops one position
        // early would miss it.
        QTest::newRow("word at the very end") << QStringList{QStringLiteral("end")} << QStringLiteral("the end")
                                              << QStringLiteral("    xxx");
        // "aaa" occurs at 0 and again at 1, and together they cover all four characters. A search
        // that jumped ahead by the word's length after the first find would leave the last one
        // unmarked.
        QTest::newRow("overlapping occurrences") << QStringList{QStringLiteral("aaa")} << QStringLiteral("aaaa")
                                                 << QStringLiteral("xxxx");
    }

    void highlighting()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, text);
        QFETCH(QString, marks);
        // Declared before the highlighter, so it is destroyed after it and is still there when the
        // highlighter lets go of it.
        QTextDocument document;
        document.setPlainText(text);
        bw_syntax_highlighter highlighter(nullptr);
        highlighter.words = words;
        highlighter.setDocument(&document);
        // setDocument() only queues the highlighting for the event loop, which does not run in
        // this test; this call does it at once.
        highlighter.rehighlight();
        // Painting the ranges character by character makes the result independent of how the
        // highlighter splits or joins them.
        QString got(text.size(), QLatin1Char(' '));
        for (const QTextLayout::FormatRange& range : document.firstBlock().layout()->formats())
            if (range.format.background().color() == QColor(Qt::yellow))
                for (int i = range.start; i < range.start + range.length; ++i)
                    got[i] = QLatin1Char('x');
        QCOMPARE(got, marks);
    }

    void show_topic()
    {
        bw_page_help page(nullptr, QString(), QString());
        // "search" is not a page but the name for the search tab: it brings tab 1 to the front and
        // leaves the browser on the page it already shows.
        page.show_topic(QStringLiteral("search"));
        QCOMPARE(page.tabs->currentIndex(), 1);
        QCOMPARE(shown_file(page), QStringLiteral("page_help.html"));
        // A page's id has to come back from the search tab too, so this step relies on tab 1 being
        // in front.
        page.show_topic(QStringLiteral("page_users"));
        QCOMPARE(page.tabs->currentIndex(), 0);
        QCOMPARE(shown_file(page), QStringLiteral("page_users.html"));
        QCOMPARE(current_id(page), QStringLiteral("page_users"));
    }

    void links()
    {
        url_catcher catcher;
        // Handlers are set for the whole process. The one for mailto is there to notice a mail
        // link being followed: it would then appear in urls instead of starting a mail program.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        bw_page_help page(nullptr, QString(), QString());

        // A link with an anchor picks its page's entry and shows the page.
        emit page.browser->anchorClicked(QUrl(QStringLiteral("page_users.html#find")));
        // The entry's id is the link's file name without the anchor and the .html ending.
        QCOMPARE(current_id(page), QStringLiteral("page_users"));
        QCOMPARE(shown_file(page), QStringLiteral("page_users.html"));

        // Returns to the start page, so the check after the refused links can tell "nothing
        // happened" from "another page was loaded".
        page.display_help_page(QStringLiteral("page_help"));
        emit page.browser->anchorClicked(QUrl(QStringLiteral("https://example.com/x")));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/x"))});

        // Other schemes and files outside the help folder are not followed.
        emit page.browser->anchorClicked(QUrl(QStringLiteral("mailto:a@b.c")));
        // The file above help/ is tried in two forms, as a relative path and as a full file
        // address; a check that looked only for ".." would let the second through.
        emit page.browser->anchorClicked(QUrl(QStringLiteral("../outside.html")));
        emit page.browser->anchorClicked(QUrl::fromLocalFile(program.path() + QStringLiteral("/outside.html")));
        // Still just the web link from before: neither the mail link nor the two files reached a
        // handler.
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(shown_file(page), QStringLiteral("page_help.html"));
        // Taken out again so that links opened later in this process do not go to this test's
        // catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

        // Nor does the browser load a resource from outside it.
        QVERIFY(!page.browser->loadResource(QTextDocument::HtmlResource,
                                            QUrl::fromLocalFile(program.path() + QStringLiteral("/outside.html")))
                     .isValid());
    }

    void divider_data()
    {
        QTest::addColumn<QString>("settings");
        // Whether the stored widths are used; if not, the page divides itself.
        QTest::addColumn<bool>("taken");
        QTest::newRow("two widths") << QStringLiteral("<help_splitter>300,700</help_splitter>") << true;
        // A single width is not half used: it counts the same as no setting.
        QTest::newRow("one width") << QStringLiteral("<help_splitter>300</help_splitter>") << false;
        QTest::newRow("none") << QString() << false;
    }

    void divider()
    {
        QFETCH(QString, settings);
        QFETCH(bool, taken);
        bw_page_help page(nullptr, QString(), settings);
        // Never shown, the page gives back the widths it was given.
        if (taken)
            QCOMPARE(page.display_settings(), QStringLiteral("<help_splitter>300,700</help_splitter>"));
        // The panes share the width that is left after the handle, so adding the handle's width
        // lets 300 and 700 fit exactly.
        page.resize(1000 + page.handleWidth(), 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Read after the window is shown, when the splitter has laid its panes out. Without a
        // usable setting the right pane, with the text, has to be the wider one.
        const QList<int> sizes = page.sizes();
        if (taken)
        {
            // Two pixels are allowed for rounding and for what the style takes.
            QVERIFY2(qAbs(sizes.at(0) - 300) <= 2 && qAbs(sizes.at(1) - 700) <= 2, qPrintable(page.display_settings()));
            // Once shown, the page reports the widths it really has, which may differ slightly
            // from the stored ones, so the expected text is built from sizes().
            QCOMPARE(page.display_settings(), QStringLiteral("<help_splitter>") + QString::number(sizes.at(0)) +
                                                  QLatin1Char(',') + QString::number(sizes.at(1)) +
                                                  QStringLiteral("</help_splitter>"));
        }
        else
            QVERIFY(sizes.at(1) > sizes.at(0));
    }

    void task_pages_data()
    {
        // The page's id without .html; the same word is looked up in the contents, in the results
        // and in the name of the picture.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        // What the page must name, as the installed specification words it: a
        // dotted key, or "/" and an expression whose first capture is the text.
        QTest::addColumn<QStringList>("named");
        // Sentences of the page that answer the question the query asks.
        QTest::addColumn<QStringList>("answers");
        // Plain literals streamed into a row become QString, which is the type the columns need.
        // An empty last list means that only the names are checked and no sentence.
        QTest::newRow("create content") << "task_create_content" << "Create a new exam"
            << QStringList{"page_content_name", "content_page.create_button_label", "content_page.create_button_exam_label",
                           "content_page.create_exam_name_label", "content_page.find_contents_tab_label",
                           "content_page.view_tab_label", "content_page.screen_tab_label", "content_page.save_button_label",
                           "content_page.find_button_name", "main_app_strings.file_menu_label",
                           "main_app_strings.save_menu_label", "main_app_strings.local_db_label"} << QStringList{};
        QTest::newRow("screens and objects") << "task_screens" << "add screens and objects"
            << QStringList{"scns_versions_and_screens.column_label", "next_version_label", "ob_screen.create_blank",
                           "ob_screen.duplicate", "ob_screen.delete", "scns_tabs.layout_tab_label", "ob_create.button",
                           "ob_create.text_area", "ob_create.picture", "ob_create.select", "ob_create.field",
                           "ob_create.menu", "ob_create.drag", "ob_graphic_picture.select", "ob_align.button",
                           "ob_undo.button", "ob_redo.button", "ob_edit.duplicate", "export_screens.menu",
                           "import_screens.menu"} << QStringList{};
        QTest::newRow("answers and marks") << "task_answers" << "set the correct answers and marks"
            << QStringList{"ob_graphic_button.mark_if_selected", "ob_graphic_button.mark_if_not_selected",
                           "ob_graphic_field.item_label", "ob_graphic_field.mark_if_unmatched",
                           "ob_graphic_menu.menu_item_label", "ob_graphic_drag.target_label",
                           "ob_graphic_drag.mark_if_not_selected", "ob_score_max_type.label", "rrule_label.text_label",
                           "category_label.text_label", "scns_tabs.setting_tab_label", "scns_tabs.advanced_tab_label",
                           "controls_group_box.group_box_label", "control_mark_button.check_box_label",
                           "screen_selection_group_box.group_box_label"} << QStringList{};
        QTest::newRow("preview") << "task_preview" << "preview the test in a browser"
            << QStringList{"scns_tabs.preview_tab_label", "ob_preview.mark_label", "ob_preview.cheat_label",
                           "ob_preview.reset_label", "publish.label", "publish.preview_screen",
                           "publish.preview_all_screens", "publish.preview_exam", "publish.select_browser"} << QStringList{};
        QTest::newRow("export and publish") << "task_publish" << "Export and publish"
            << QStringList{"publish.label", "publish.publish_export", "publish.publish_preview",
                           "publish.publish_new_version", "content_page.save_button_label"} << QStringList{};
        QTest::newRow("content page") << "page_content" << "find content"
            << QStringList{"content_page.find_contents_tab_label", "content_page.view_tab_label",
                           "content_page.access_tab_label", "content_page.screen_tab_label",
                           "content_page.results_tab_label", "content_page.find_button_name",
                           "content_page.create_button_label", "content_page.individual_history_button_label"} << QStringList{};
        QTest::newRow("users page") << "page_users" << "find users"
            << QStringList{"user_spec.find_users_tab_label", "user_spec.view_user_tab_label",
                           "user_spec.create_users_tab_label", "user_spec.find_button_name",
                           "user_spec.save_button_label", "user_spec.individual_email_button_label",
                           "user_spec.individual_save_as_button_label", "user_spec.create_import_button_label",
                           "user_spec.create_button_label"} << QStringList{};
        QTest::newRow("user groups page") << "page_user_groups" << "user groups"
            << QStringList{"user_groups_spec.find_groups_tab_label", "user_groups_spec.view_group_tab_label",
                           "user_groups_spec.create_user_groups_tab_label", "user_groups_spec.create_import_button_label",
                           "user_groups_spec.create_button_label"} << QStringList{};
        QTest::newRow("accounts page") << "page_accounts" << "accounts"
            << QStringList{"accounts_spec.find_accounts_tab_label", "accounts_spec.view_account_tab_label",
                           "accounts_spec.create_accounts_tab_label", "accounts_spec.create_import_button_label",
                           "accounts_spec.create_button_label"} << QStringList{};
        QTest::newRow("analysis page") << "page_analysis" << "results report"
            << QStringList{"analysis_spec.results_tab_label", "analysis_spec.qa_tab_label",
                           "analysis_spec.security_tab_label", "analysis_spec.database_tab_label",
                           "analysis_spec.report_label", "analysis_spec.results_button_label"} << QStringList{};
        // Both expressions capture the display_name that directly follows the type or name given,
        // for texts picked out by a neighbouring tag instead of a dotted key.
        QTest::newRow("database settings page") << "page_database" << "database settings"
            << QStringList{"me_spec.database_button", "/<type>save_button</type><display_name>([^<]+)</display_name>",
                           "/<name>bw_update_style</name><display_name>([^<]+)</display_name>"} << QStringList{};
        QTest::newRow("server logs page") << "page_logs" << "read the server logs"
            << QStringList{"logs_spec.logs_tab_label", "logs_spec.log_find_button.button_label",
                           "logs_spec.log_filter.label"} << QStringList{};
        QTest::newRow("own page") << "page_me" << "pause a test in progress"
            << QStringList{"page_me_name", "me_spec.pause_button", "me_spec.finish_button", "me_spec.content_button",
                           "me_spec.users_button"} << QStringList{};
        // The questions a newcomer asked, each answered by a page.
        QTest::newRow("sound and video by link") << "task_screens" << "audio video link"
            << QStringList{"ob_create.audio", "ob_create.video", "ob_graphic_shape.select_audio",
                           "ob_graphic_shape.select", "ob_graphic_shape.audio_button", "ob_graphic_shape.video_button",
                           "ob_graphic_shape.autostart", "scns_tabs.preview_tab_label", "publish.audio_link",
                           "publish.video_link", "enter_audio_link", "enter_video_link"}
            << QStringList{"A sound or a video reaches candidates only through its link",
                           "never built into a preview in the browser, an export or a published version",
                           "An object without a link is left out of the built pages"};
        // The comparison minds case: this page has the sentence with a small "a", while the row
        // for task_screens expects it with a capital.
        QTest::newRow("the build's media questions") << "task_publish" << "audio object has no link"
            << QStringList{"publish.audio_link", "publish.video_link", "ob_graphic_shape.audio_button",
                           "ob_graphic_shape.video_button"}
            << QStringList{"a sound or a video reaches candidates only through its link"};
        QTest::newRow("an export shows every screen") << "task_publish" << "does an export show every screen"
            << QStringList{"publish.publish_export", "screen_selection_group_box.group_box_label",
                           "randomly_select_screens.radio_label", "category_label.text_label",
                           "random_screen_order.check_box_label", "publish.preview_exam"}
            << QStringList{"An export shows every screen of the test", "are a server's"};
        // The last expression captures the warning's words up to its __mark__ placeholder, so the
        // page has to quote only the fixed beginning.
        QTest::newRow("surveys and lessons: pass levels") << "task_surveys_lessons" << "survey pass levels"
            << QStringList{"content_page.create_button_label", "content_page.create_button_survey_label",
                           "content_page.create_button_lesson_label", "content_page.create_survey_name_label",
                           "content_page.create_lesson_name_label", "publish.preview_survey", "publish.preview_lesson",
                           "rrule_label.text_label", "content_page.individual_pass_category_label.text_label",
                           "/<rule_warning>([^_]+) __mark__"}
            << QStringList{"A survey or a lesson is asked about pass levels as an exam is"};
        // The expression with "opt" captures the name of the first option whose value is 0. A dot
        // does not match a line break here, so that option has to stand on the same line as the
        // opening tag.
        QTest::newRow("surveys and lessons: scores") << "task_surveys_lessons" << "do survey respondents see a score"
            << QStringList{"scns_tabs.advanced_tab_label", "feedback_group_box.group_box_label",
                           "feedback_show_overall_score_button.check_box_label",
                           "feedback_show_ticks_button.check_box_label", "feedback_percent_or_score.label",
                           "/<feedback_percent_or_score>.*?<opt><name>([^<]+)</name><value>0</value>",
                           "control_mark_button.check_box_label"}
            << QStringList{"its respondents see a score unless you turn it off"};
        QTest::newRow("lessons: how screens link") << "task_surveys_lessons" << "how do screens link in a lesson"
            << QStringList{"content_page.screen_tab_label", "random_screen_order.check_box_label",
                           "forward_only.check_box_label"}
            << QStringList{"Screens do not link to one another"};
        QTest::newRow("new connection") << "preferences" << "add a new connection"
            << QStringList{"main_app_strings.file_menu_label", "main_app_strings.connections_menu_label",
                           "dialog_new_connection_label", "dialog_tab_advanced_label", "dialog_tab_general_label",
                           "dialog_delete_connection_label", "dialog_tab_connection_label",
                           "dialog_connection_name_label", "dialog_connection_address_label",
                           "dialog_connection_username_label", "dialog_port_label", "dialog_connect_button_label"}
            << QStringList{"New Connection is on the dialog's Advanced tab"};
        // Skips nine headers, each closed by a comma, and captures the tenth. The closing tag has
        // to follow at once, so a header added after it makes the expression fail.
        QTest::newRow("a rule's text") << "task_answers" << "type a rule text"
            << QStringList{"rrule_label.text_label", "/<rrule_headers>(?:[^,<]*,){9}([^,<]+)</rrule_headers>",
                           "main_app_strings.local_db_label"}
            << QStringList{"a rule's Text is typed only with a server"};
        // The × is read as UTF-8 when the literal becomes a QString, so the source has to be saved
        // in that encoding.
        QTest::newRow("how the programs behave") << "behaviour" << "how the programs behave"
            << QStringList{"publish.preview_exam", "publish.run_not_kept", "pictures_decoding"}
            << QStringList{"A screen keeps at most 500 objects", "96 MB + 4 × the file",
                           "An exported test keeps its run for the browser tab's session",
                           "The content editor's preview port listens on 127.0.0.1 only"};
        QTest::newRow("who sets the screen size") << "task_answers" << "who sets the screen size"
            << QStringList{"screen_size.label", "screen_size.tool_tip", "scns_tabs.advanced_tab_label"}
            << QStringList{};
    }

    // Each main task and administration page has a help page: in the contents,
    // found by the task's words through the page's own search, and naming the
    // menus and buttons by their installed texts.
    void task_pages()
    {
        QFETCH(QString, file);
        QFETCH(QString, query);
        QFETCH(QStringList, named);
        QFETCH(QStringList, answers);
        // Replaces the fixture folder that init() set, and has to come before the page is
        // constructed below.
        bw_tag_record::set_program_folder(installed_program);
        bw_tag_record specification;
        QVERIFY(specification.read_text_file(installed_program + QStringLiteral("/specification.txt")));
        bw_page_help page(nullptr, specification.get_tag(QStringLiteral("help_spec")), QString());
        page.resize(900, 600);
        page.show();
        // Mouse clicks and the position of a result need a window that is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Looks at the top level only, so a page listed beneath another entry does not count as
        // listed.
        bool listed = false;
        for (int i = 0; i < page.contents_tree->topLevelItemCount(); ++i)
        {
            auto* item = dynamic_cast<bw_tree_item*>(page.contents_tree->topLevelItem(i));
            listed = listed || (item && item->id == file);
        }
        QVERIFY2(listed, qPrintable(file + QStringLiteral(" is not in the contents")));

        page.show_topic(QStringLiteral("search"));
        QTest::keyClicks(page.search_line, query);
        // The button is found by its installed label, as a person would find it, so the test also
        // fails when the page shows another text on it.
        QPushButton* search = nullptr;
        for (QPushButton* button : page.findChildren<QPushButton*>())
            if (button->text() == specification.get_tag(QStringLiteral("help_spec.search_button_label")))
                search = button;
        QVERIFY(search);
        QTest::mouseClick(search, Qt::LeftButton);
        // Results are told apart by the file name kept under Qt::UserRole, because the title shown
        // need not resemble the file's name.
        QListWidgetItem* found = nullptr;
        for (int i = 0; i < page.results_list->count(); ++i)
            if (page.results_list->item(i)->data(Qt::UserRole).toString() == file + QStringLiteral(".html"))
                found = page.results_list->item(i);
        // On failure the message lists what the query did find, which helps when correcting the
        // search index.
        QVERIFY2(found, qPrintable(query + QStringLiteral(" finds ") + result_texts(page).join(QStringLiteral("; "))));
        // A result below the visible part has its rectangle outside the viewport, and the click
        // would miss it.
        page.results_list->scrollToItem(found);
        // visualItemRect() counts from the viewport, and item views receive their mouse events
        // there, so the click goes to the viewport and not to the list.
        QTest::mouseClick(page.results_list->viewport(), Qt::LeftButton, {},
                          page.results_list->visualItemRect(found).center());
        QCOMPARE(shown_file(page), file + QStringLiteral(".html"));

        // Plain text has no tags, so a name set in bold within a sentence still matches.
        // Paragraphs are separated by line breaks, so each expected sentence has to lie within one
        // paragraph.
        const QString shown = page.browser->toPlainText();
        for (const QString& key : named)
        {
            QString text;
            if (key.startsWith(QLatin1Char('/')))
                text = QRegularExpression(key.mid(1)).match(specification.data).captured(1);
            else
                text = specification.get_tag(key);
            // Needed before the next check: a missing key or an expression without a match gives
            // an empty text, and every page contains an empty text, so the mistake would pass
            // unseen.
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key + QStringLiteral(" is not installed")));
            QVERIFY2(shown.contains(text.trimmed()), qPrintable(file + QStringLiteral(" does not name ") + text));
        }
        for (const QString& answer : answers)
            QVERIFY2(shown.contains(answer), qPrintable(file + QStringLiteral(" does not say: ") + answer));
        QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
        // Rows for the same page write the same picture, so the last of them remains. BW_BUILD_DIR
        // has to be a string literal, since it is joined to its neighbours at compile time.
        page.grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/help_") + file + QStringLiteral(".png"));
    }

    // Every installed page loads, and links and images stay inside help/.
    void installed_help()
    {
        bw_tag_record::set_program_folder(installed_program);
        // Asked for after the program folder is set, as the help folder follows from it.
        const QDir help(bw_page_help::help_folder());
        QVERIFY(help.exists(QStringLiteral("contents")));
        QVERIFY(help.exists(QStringLiteral("search")));
        QVERIFY(help.exists(QStringLiteral("resources/help_item.png")));
        // Existing is not enough: the picture also has to be decoded.
        QVERIFY(!QImage(help.filePath(QStringLiteral("resources/help_item.png"))).isNull());
        const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
        // These ids serve twice: with .html added as file names, and as they are for the topics
        // shown further down.
        const QStringList needed{QStringLiteral("index"), QStringLiteral("preferences"), QStringLiteral("page_help"),
                                 QStringLiteral("page_me"), QStringLiteral("page_content"), QStringLiteral("page_users"),
                                 QStringLiteral("page_user_groups"), QStringLiteral("page_accounts"),
                                 QStringLiteral("page_analysis"), QStringLiteral("page_database"),
                                 QStringLiteral("page_logs")};
        for (const QString& name : needed)
            QVERIFY2(pages.contains(name + QStringLiteral(".html")), qPrintable(name));

        // Finds only values in double quotes after a lower-case href or src, so the pages have to
        // be written that way for their links to be checked.
        static const QRegularExpression reference(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
        // The slash at the end keeps a neighbour whose name merely begins with "help" from passing
        // as a file inside the folder.
        const QString canonical = QFileInfo(help.path()).canonicalFilePath() + QLatin1Char('/');
        for (const QString& file : pages)
        {
            QFile page_file(help.filePath(file));
            QVERIFY(page_file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(page_file.readAll());
            QVERIFY2(!text.contains(QStringLiteral("<script"), Qt::CaseInsensitive), qPrintable(file));
            for (auto match = reference.globalMatch(text); match.hasNext();)
            {
                const QUrl link(match.next().captured(1));
                // Installed pages may link only by relative path; even a web address fails here,
                // although the page can open one.
                QVERIFY2(link.scheme().isEmpty(), qPrintable(file + QStringLiteral(": ") + link.toString()));
                // path() drops the anchor. canonicalFilePath() resolves ".." and symbolic links
                // before the comparison and is empty for a missing file, so the next check finds
                // dead links as well as those leading outside.
                const QString target = QFileInfo(help.filePath(link.path())).canonicalFilePath();
                QVERIFY2(!target.isEmpty() && target.startsWith(canonical),
                         qPrintable(file + QStringLiteral(": ") + link.toString()));
            }
        }

        bw_tag_record specification;
        QVERIFY(specification.read_text_file(installed_program + QStringLiteral("/specification.txt")));
        bw_page_help page(nullptr, specification.get_tag(QStringLiteral("help_spec")), QString());
        QVERIFY(!page.tabs->tabText(0).isEmpty());
        // Each installed page needs its own top-level entry: adding an .html file without listing
        // it in contents makes the counts differ.
        QCOMPARE(page.contents_tree->topLevelItemCount(), pages.size());
        for (const QString& name : needed)
        {
            // Goes through the page as a caller elsewhere in the program would, so a file that
            // exists but shows no text is noticed as well.
            page.show_topic(name);
            QCOMPARE(current_id(page), name);
            QVERIFY2(!page.browser->toPlainText().trimmed().isEmpty(), qPrintable(name));
        }
        // Every search entry names an installed page.
        for (const QString& entries : qAsConst(page.search_entries))
            for (const QString& entry : entries.split(QLatin1Char(';')))
                QVERIFY2(help.exists(entry.section(QLatin1Char(','), 1)), qPrintable(entry));

        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Brings the start page back for the picture, since the loop above left the last of the
        // needed pages on show.
        page.show_topic(QStringLiteral("page_help"));
        QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
        page.grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/help_start.png"));
        page.show_topic(QStringLiteral("search"));
        page.search_line->setText(QStringLiteral("log filter"));
        page.help_search();
        QVERIFY(page.results_list->count() > 0);
        // Choosing the first result makes the picture show a page with the words of the search
        // marked.
        page.search_item_selected(page.results_list->item(0));
        page.grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/help_search.png"));
    }
};

// Creates the QApplication that the widgets need. The moc output is included below because both
// classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(tst_bw_page_help)
#include "tst_bw_page_help.moc"

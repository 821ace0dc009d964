/*
 * Tests the screen editor bw_edit together with the helpers it relies on: the stored hash from
 * content ids to screen ids, version files, style files and two small records. The specification
 * text is loaded once and handed to the editors, which are built fresh in the tests and set up by
 * set_up_for_user with a table, a settings text and a list of content ids. The tests then read the
 * editor's members directly, and read files back from disk where the effect is there. They share
 * one temporary folder, so those that write use subfolders of their own. Where the result of a
 * set-up depends on the editable flag, set_editable has to come before set_up_for_user.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QPlainTextEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "bw_cidhash.h"
#include "bw_encrypt.h"
#include "bw_version_file.h"
#include "bw_edit.h"
#include "bw_paste_box.h"
#include "bw_screen_tree.h"
#include "bw_sync_fixture.h"
#include "bw_splitter.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "cell_editor_record.h"
#include "change_queue_entry.h"

// Qt Test runs the private slots in the order of their declaration, initTestCase first. A slot
// whose name ends in _data is not a test: it fills the table of rows for the slot of the same name
// without the ending, which then runs once for each row.
class tst_bw_edit : public QObject
{
    Q_OBJECT

private:
    // Filled by initTestCase and only read after that, so the tests do not depend on one another
    // through it.
    QString spec;
    // Removed with its contents when the test object goes. What one test writes stays there for
    // the tests after it, hence the different subfolder names.
    QTemporaryDir folder;

    // Only builds the name and creates nothing. The result ends in a slash because callers append
    // a file name such as cidhash directly.
    QString table_folder(const QString& name) const { return folder.path() + QLatin1Char('/') + name + QLatin1Char('/'); }
    // The content id becomes the key and the bwid the value in a rebuilt hash:
    // screen_record("screen-1", "c-1") must come out as c-1 -> screen-1. The screen_id repeats the
    // bwid.
    static QString screen_record(const QString& bwid, const QString& content_id)
    {
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><content_id>") + content_id
               + QStringLiteral("</content_id><status>1</status><screen_id>") + bwid + QStringLiteral("</screen_id>");
    }

private slots:
    void initTestCase();

    void construction_defaults();
    void display_settings_read_data();
    void display_settings_read();
    void records();

    void cidhash_stream_form();
    void cidhash_damaged_data();
    void cidhash_damaged();
    void set_up_reads_stored_hash();
    void set_up_rebuilds_data();
    void set_up_rebuilds();
    void set_up_without_table();
    void results_templates();
    void style_list();
    void stale_hash_removed_on_full_clear();

    void version_file_read_data();
    void version_file_read();
    void style_files_stay_in_their_folder();
    void clears();
    void set_editable_data();
    void set_editable();
    void apply_read_only_data();
    void apply_read_only();
};

// A failure here makes Qt Test skip the remaining tests, which is right because they cannot build
// a meaningful editor without the section text. The tag is looked for so that an empty or wrong
// section is noticed here and not as many odd failures later.
void tst_bw_edit::initTestCase()
{
    QVERIFY(folder.isValid());
    spec = bw_test_content_page::installed_section();
    QVERIFY(spec.contains(QLatin1String("<next_version_label>")));
}

// Looks at the editor straight after the constructor, with no stored display settings and no
// set_up_for_user. Other tests lean on these values: clears expects several of them again after
// clear_editor.
void tst_bw_edit::construction_defaults()
{
    bw_edit editor(nullptr, spec, QString());
    QCOMPARE(editor.objectName(), QStringLiteral("edit_class"));
    // The flag starts set and set_up_for_user does not reset it; the set-up tests check that it is
    // still set at their end.
    QVERIFY(editor.updating);
    QVERIFY(!editor.editable);
    QVERIFY(editor.user_read_only);
    QVERIFY(editor.read_only);
    QCOMPARE(editor.version_shown, -2);
    QCOMPARE(editor.current_version, 0);
    QCOMPARE(editor.percent_or_score, 2);
    QVERIFY(editor.show_ticks && editor.show_overall_score && editor.show_feedback_rules);
    QCOMPARE(editor.build_link.build_commands.value(QStringLiteral("build_finished")), 9);
    QCOMPARE(editor.build_link.content_types.value(QStringLiteral(".ico")), QByteArray("image/x-icon"));
    QCOMPARE(editor.build_link.end_matcher.pattern(), QByteArray("<bwend>"));
    QVERIFY(!editor.build_link.publish_pending && !editor.build_link.publish_save_done);

    QVERIFY(editor.tabs);
    QCOMPARE(editor.tabs->count(), 4);
    QCOMPARE(editor.tabs->currentIndex(), 0);
    QCOMPARE(editor.tabs->tabPosition(), QTabWidget::South);
    QVERIFY(editor.tabs->isTabEnabled(0) && editor.tabs->isTabEnabled(1));
    QVERIFY(!editor.tabs->isTabEnabled(2) && !editor.tabs->isTabEnabled(3));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(editor.tabs->widget(i)->objectName(), QStringLiteral("tab_%1").arg(i));
    // The editor is not shown in this test, so isVisible would be false for its children whatever
    // their state. isHidden asks for the widget's own state and can tell the difference.
    QVERIFY(editor.categories_box && editor.categories_box->isHidden());
    QVERIFY(editor.left_stack && editor.left_stack->isHidden());
    QVERIFY(editor.tree);
    QCOMPARE(editor.tree->topLevelItemCount(), 0);
    QCOMPARE(editor.tree->headerItem()->text(0), editor.text(QStringLiteral("scns_versions_and_screens.column_label")));
    // Without this check the comparison above would also pass if the text were missing, as two
    // empty strings are equal.
    QVERIFY(!editor.text(QStringLiteral("scns_versions_and_screens.column_label")).isEmpty());
    QCOMPARE(editor.tabs->tabText(2), editor.text(QStringLiteral("scns_tabs.layout_tab_label")));
    QVERIFY(editor.publish_button && editor.save_button);
    QCOMPARE(editor.publish_button->focusPolicy(), Qt::NoFocus);
    // Every installed icon loads.
    for (const QIcon* icon : {&editor.icon_settings, &editor.icon_previous_version, &editor.icon_screen_prep,
                              &editor.icon_screen_prep_flagged, &editor.icon_screen_first,
                              &editor.icon_screen_first_flagged, &editor.icon_screen, &editor.icon_screen_flagged,
                              &editor.icon_screen_last, &editor.icon_screen_last_flagged})
        QVERIFY(!icon->isNull());
    // Every control of the settings tabs has its widget and is wired.
    QVERIFY(editor.visual_style.combo_box && editor.results_template.combo_box && editor.cuid.line_edit);
    QVERIFY(editor.control_confidence_menu.combo_box && editor.random_select_number.spin_box);
    QVERIFY(editor.show_all_screens.radio_button && editor.time_limit_group_box.group_box);
    QVERIFY(editor.custom_results_template);
    QCOMPARE(editor.results_rules_table->rowCount(), 100);
    QCOMPARE(editor.categories_table->rowCount(), 100);
    QVERIFY(editor.edit_scene && editor.preview_scene);
    QCOMPARE(editor.edit_scene->sceneRect(), QRectF(0, 0, 100, 100));
}

// Tabs 2 and 3 can be restored as the screen tab; the rows just outside that range, 0 and 4, must
// fall back to 2. A missing auto_save counts as 1, and a stored 0 must survive and not be taken
// for missing.
void tst_bw_edit::display_settings_read_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("screen_tab");
    QTest::addColumn<qint64>("auto_save");
    // True expects the editor's own start text in the paste box, false expects the word "mine". A
    // new row that stores another text needs a change in the test as well.
    QTest::addColumn<bool>("start_text");

    QTest::newRow("empty") << QString() << 2 << qint64(1) << true;
    QTest::newRow("preview tab kept")
        << QStringLiteral("<last_screen_editing_tab>3</last_screen_editing_tab>") << 3
        << qint64(1) << true;
    QTest::newRow("tab 0 read as 2") << QStringLiteral("<last_screen_editing_tab>0</last_screen_editing_tab>") << 2
                                     << qint64(1) << true;
    QTest::newRow("tab 4 read as 2") << QStringLiteral("<last_screen_editing_tab>4</last_screen_editing_tab>") << 2
                                     << qint64(1) << true;
    QTest::newRow("stored sizes, auto save off, own text")
        << QStringLiteral("<left_splitter_size_0>300</left_splitter_size_0><left_splitter_size_1>120</left_splitter_size_1>"
                          "<left_splitter_size_2>80</left_splitter_size_2><auto_save>0</auto_save>"
                          "<paste_box_text>mine</paste_box_text>")
        << 2 << qint64(0) << false;
}

// The constructor alone takes in the stored settings, so no user, table or set-up is needed here.
void tst_bw_edit::display_settings_read()
{
    QFETCH(QString, stored);
    QFETCH(int, screen_tab);
    QFETCH(qint64, auto_save);
    QFETCH(bool, start_text);

    bw_edit editor(nullptr, spec, stored);
    QCOMPARE(editor.screen_tab, screen_tab);
    // The fallback of -1 is not expected by any row, so a tag that is missing from the
    // specification cannot pass for a default.
    QCOMPARE(editor.spec.get_tag_int(QStringLiteral("auto_save"), -1), auto_save);
    // None of the rows stores these four settings, so the value 0 must come from the editor
    // itself.
    for (const char* key : {"show_advanced_controls", "show_text_links", "show_feedbacks", "hide_object_controls"})
        QCOMPARE(editor.spec.get_tag(QLatin1String(key)), QStringLiteral("0"));
    QCOMPARE(editor.paste_box->toPlainText(),
             start_text ? editor.text(QStringLiteral("pasteboard_start_text")) : QStringLiteral("mine"));
    QCOMPARE(editor.left_splitter->count(), 3);
}

// Covers the two small records the editor keeps: one for a cell editor that is open in a table,
// one for a queued change.
void tst_bw_edit::records()
{
    cell_editor_record cell;
    QCOMPARE(cell.editor_row, -1);
    QCOMPARE(cell.editor_column, -1);
    QVERIFY(!cell.is_open());
    QVERIFY(cell.combo_editor.isNull() && cell.spin_editor.isNull());
    {
        // The combo box lives only to the end of this block. The record does not own it, and its
        // pointer must become null by itself once the box is destroyed.
        QComboBox combo;
        cell.combo_editor = &combo;
        cell.editor_row = 2;
        cell.editor_column = 3;
        QVERIFY(cell.is_open());
    }
    QVERIFY(cell.combo_editor.isNull());
    // The row and column set above do not go with the widget; reset brings the record back to its
    // closed state.
    cell.reset();
    QVERIFY(!cell.is_open());

    change_queue_entry entry;
    entry.change_data.set_tag(QStringLiteral("name"), QStringLiteral("one"));
    // The copy must have data of its own: setting the name to "two" in it may not reach the entry
    // it was copied from.
    change_queue_entry copy = entry;
    copy.change_data.set_tag(QStringLiteral("name"), QStringLiteral("two"));
    QCOMPARE(entry.change_data.get_tag(QStringLiteral("name")), QStringLiteral("one"));
}

// Checks the byte form in both directions: our bytes read by QDataStream, then bytes from
// QDataStream read by us. One direction alone would not show an error that our writer and reader
// have in common.
void tst_bw_edit::cidhash_stream_form()
{
    // Two values under one key are needed to test order, since a QMultiHash returns the values of
    // a key with the latest insertion first.
    QMultiHash<QString, QString> hash;
    hash.insert(QStringLiteral("c-1"), QStringLiteral("screen-a"));
    hash.insert(QStringLiteral("c-1"), QStringLiteral("screen-b"));
    hash.insert(QStringLiteral("bw_special_template"), QStringLiteral("template-1"));

    // What a Qt 5.2 stream reads back is what we write, order of values included.
    const QByteArray ours = bw_cidhash::write(hash);
    QMultiHash<QString, QString> by_qt;
    QDataStream in(ours);
    // The byte form of a QDataStream can depend on its version, and the default follows the Qt in
    // use. Pinning it here and on the writing side keeps the comparison the same under a newer Qt.
    in.setVersion(QDataStream::Qt_5_2);
    in >> by_qt;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(by_qt.values(QStringLiteral("c-1")), hash.values(QStringLiteral("c-1")));

    QByteArray theirs;
    QDataStream out(&theirs, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_2);
    out << hash;
    QMultiHash<QString, QString> read;
    QVERIFY(bw_cidhash::read(theirs, read));
    // screen-b was inserted after screen-a and therefore comes first. A reader that inserted the
    // pairs in the plain order of the stream could turn this round.
    QCOMPARE(read.values(QStringLiteral("c-1")), QStringList({QStringLiteral("screen-b"), QStringLiteral("screen-a")}));
    QCOMPARE(read.values(QStringLiteral("bw_special_template")), QStringList{QStringLiteral("template-1")});

    const QString path = table_folder(QStringLiteral("stream")) + QStringLiteral("cidhash");
    // The folder must be made first, because table_folder gives only its name and this test has no
    // table.
    QVERIFY(QDir().mkpath(table_folder(QStringLiteral("stream"))));
    QVERIFY(bw_cidhash::write_file(path, hash));
    // The hash still holds the three pairs of the step before. A reader that added to it instead
    // of replacing would end with six and fail the comparison below.
    QVERIFY(bw_cidhash::read_file(path, read));
    QCOMPARE(read, hash);
}

// Each row is a byte form that the reader must refuse as a whole. Most are derived from a good
// form of two pairs, so that one thing at a time is wrong.
void tst_bw_edit::cidhash_damaged_data()
{
    QMultiHash<QString, QString> hash;
    hash.insert(QStringLiteral("c-1"), QStringLiteral("screen-a"));
    hash.insert(QStringLiteral("c-2"), QStringLiteral("screen-b"));
    const QByteArray good = bw_cidhash::write(hash);

    QByteArray long_text;
    {
        QMultiHash<QString, QString> big;
        // One character over the limit, in a stream that is otherwise well formed, so that only
        // the length check can refuse it.
        big.insert(QStringLiteral("c-1"), QString(bw_cidhash::max_id_length + 1, QLatin1Char('x')));
        long_text = bw_cidhash::write(big);
    }
    QByteArray more_pairs = good;
    // The count is stored in the first four bytes with the highest byte first, so byte 3 is the
    // lowest. It changes from 2 to 3 while the bytes of only two pairs follow.
    more_pairs[3] = char(3);

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("count only") << good.left(4);
    QTest::newRow("cut in a pair") << good.left(good.size() - 3);
    QTest::newRow("fewer pairs than the count") << more_pairs;
    QTest::newRow("text longer than an id") << long_text;
    // The count is 1, then comes a text said to be 3 bytes long. Texts are stored as two-byte
    // characters, so 3 bytes cannot be a whole number of them, although the bytes are present and
    // the second text is in order.
    QTest::newRow("odd byte length") << QByteArray::fromHex("00000001" "00000003" "006100" "00000002" "0062");
    // Says that over two thousand million pairs follow and then ends. The count must not be
    // believed before the bytes are seen.
    QTest::newRow("huge count") << QByteArray::fromHex("7fffffff");
    // The two pairs are whole here, yet one byte is left over, which also counts as damage.
    QTest::newRow("trailing bytes") << good + QByteArray("x");
}

// The hash starts with an old pair on purpose: a failed read must leave it empty, with neither the
// old pair nor those read before the damage was met. The rebuilding in the editor can then start
// from nothing.
void tst_bw_edit::cidhash_damaged()
{
    QFETCH(QByteArray, bytes);
    QMultiHash<QString, QString> read;
    read.insert(QStringLiteral("old"), QStringLiteral("value"));
    QVERIFY(!bw_cidhash::read(bytes, read));
    QVERIFY(read.isEmpty());
}

// The stored file names c-9 while the table holds a screen of c-1. The two sources disagree, so
// the hash in the editor shows which one was used.
void tst_bw_edit::set_up_reads_stored_hash()
{
    const QString tf = table_folder(QStringLiteral("stored_hash"));
    bw_table table(nullptr, tf, 100, QStringLiteral("screen"), encryption_enciphered, true);
    table.write_record(screen_record(QStringLiteral("screen-1"), QStringLiteral("c-1")));
    QMultiHash<QString, QString> stored;
    stored.insert(QStringLiteral("c-9"), QStringLiteral("screen-9"));
    QVERIFY(bw_cidhash::write_file(tf + QStringLiteral("cidhash"), stored));

    bw_edit editor(nullptr, spec, QString());
    editor.set_editable(true);
    editor.set_up_for_user(5, QString(), QString(), &table, {QStringLiteral("bw_special_template"), QStringLiteral("c-1")});
    // A whole file is used as it stands; the table is not read.
    QCOMPARE(editor.cidhash, stored);
    QCOMPARE(table.get_record(QStringLiteral("screen-1")).isEmpty(), false);
}

// An orphan is a screen whose content id is not in the list. It is removed only if the editor is
// editable and the list names something besides bw_special_template. With a list of templates
// alone, or an empty one, screen-1 would look like an orphan too, so nothing may be removed then.
void tst_bw_edit::set_up_rebuilds_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QStringList>("content_ids");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("orphan_removed");

    const QStringList ids{QStringLiteral("bw_special_template"), QStringLiteral("c-1")};
    QTest::newRow("no file, server") << true << ids << QByteArray() << true;
    // Seven bytes: a count of 5 and the beginning of a length. The file exists but cannot be read,
    // which must lead to the same rebuild as no file at all.
    QTest::newRow("damaged file, server") << true << ids << QByteArray::fromHex("00000005000000") << true;
    QTest::newRow("personal database keeps orphans") << false << ids << QByteArray() << false;
    QTest::newRow("only templates listed") << true << QStringList{QStringLiteral("bw_special_template")}
                                           << QByteArray() << false;
    QTest::newRow("empty list") << true << QStringList() << QByteArray() << false;
}

// Builds the hash from the table's records, and checks the hash in memory, the records left in the
// table, the log and the file written.
void tst_bw_edit::set_up_rebuilds()
{
    QFETCH(bool, editable);
    QFETCH(QStringList, content_ids);
    QFETCH(QByteArray, stored);
    QFETCH(bool, orphan_removed);

    // Turns the row's name into a folder name of its own: "no file, server" becomes
    // rebuild_no_file_server. With a shared folder, the file written for one row would be read by
    // the next and no rebuild would take place.
    const QString tf = table_folder(QStringLiteral("rebuild_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(','));
    bw_table table(nullptr, tf, 100, QStringLiteral("screen"), encryption_enciphered, true);
    // Four kinds of record: a screen of listed content, a template screen, an orphan, and one that
    // is removed again before the set-up.
    table.write_record(screen_record(QStringLiteral("screen-1"), QStringLiteral("c-1")));
    table.write_record(screen_record(QStringLiteral("screen-t"), QStringLiteral("bw_special_template")));
    table.write_record(screen_record(QStringLiteral("screen-x"), QStringLiteral("c-gone")));
    table.write_record(screen_record(QStringLiteral("screen-r"), QStringLiteral("c-1")));
    // This screen shares c-1 with screen-1. The list for c-1 must later hold screen-1 alone, which
    // shows that removed records are left out of the rebuild.
    QVERIFY(table.remove_record(QStringLiteral("screen-r")));
    // An empty value stands for no file, not for a file of no bytes.
    if (!stored.isEmpty())
    {
        QFile file(tf + QStringLiteral("cidhash"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    // Started before the set-up, so that the message about removed screens is in the log when it
    // is read below.
    bw_sync_fixture::start_editor_log();

    bw_edit editor(nullptr, spec, QString());
    // Must come before set_up_for_user, which decides about orphans by this flag.
    editor.set_editable(editable);
    editor.set_up_for_user(5, QString(), QString(), &table, content_ids);

    QCOMPARE(editor.cidhash.values(QStringLiteral("c-1")), QStringList{QStringLiteral("screen-1")});
    QCOMPARE(editor.cidhash.values(QStringLiteral("bw_special_template")), QStringList{QStringLiteral("screen-t")});
    QCOMPARE(editor.cidhash.contains(QStringLiteral("c-gone")), !orphan_removed);
    // The orphan has to go from the table as well as from the hash; otherwise the next rebuild
    // would find it again.
    QCOMPARE(table.get_record(QStringLiteral("screen-x")).isEmpty(), orphan_removed);
    const QString log = bw_sync_fixture::editor_log();
    QCOMPARE(log.contains(QLatin1String("did not belong to any item of content. It has been removed: 1")), orphan_removed);
    // The rebuilt hash is on disk, whole.
    QMultiHash<QString, QString> on_disk;
    QVERIFY(bw_cidhash::read_file(tf + QStringLiteral("cidhash"), on_disk));
    QCOMPARE(on_disk, editor.cidhash);
    // The set-up leaves the updating flag as it found it: set, after construction.
    QVERIFY(editor.updating);
}

// With a null table the user's data is still taken over, but the hash, the data folder and the
// template list stay as they are. Each of these is given a known value first, so that a change
// would show.
void tst_bw_edit::set_up_without_table()
{
    bw_edit editor(nullptr, spec, QString());
    editor.cidhash.insert(QStringLiteral("keep"), QStringLiteral("me"));
    editor.data_folder = QString();
    editor.results_template.combo_box->addItem(QStringLiteral("left alone"));
    // The read_only of 0 inside edit_rs is what clears user_read_only, which is set after
    // construction.
    editor.set_up_for_user(3, QStringLiteral("<edit_rs><read_only>0</read_only></edit_rs>"),
                           QStringLiteral("<db_path>/nowhere/</db_path>"), nullptr, {});
    QVERIFY(editor.updating);
    QCOMPARE(editor.user_type, 3);
    QVERIFY(!editor.user_read_only);
    QCOMPARE(editor.cidhash.value(QStringLiteral("keep")), QStringLiteral("me"));
    QVERIFY(editor.data_folder.isEmpty());
    QCOMPARE(editor.results_template.combo_box->count(), 1);
}

// The templates are numbered tags read from t1 upwards, and the first gap ends the list: t3 is
// missing, so t4 is not offered. The box holds the entry for a custom template with data 0, then
// Plain with 1 and Certificate with 2, three in all.
void tst_bw_edit::results_templates()
{
    const QString tf = table_folder(QStringLiteral("templates"));
    bw_table table(nullptr, tf, 100, QStringLiteral("screen"), encryption_enciphered, true);
    bw_edit editor(nullptr, spec, QString());
    editor.set_up_for_user(5, QString(),
                           QStringLiteral("<results_tempate><t1>Plain</t1><t2>Certificate</t2><t4>Lost</t4></results_tempate>"),
                           &table, {QStringLiteral("bw_special_template")});
    QComboBox* box = editor.results_template.combo_box;
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), editor.text(QStringLiteral("results_template_custom_label")));
    QCOMPARE(box->itemData(0).toString(), QStringLiteral("0"));
    QCOMPARE(box->itemText(1), QStringLiteral("Plain"));
    QCOMPARE(box->itemData(1).toString(), QStringLiteral("1"));
    QCOMPARE(box->itemText(2), QStringLiteral("Certificate"));
    QCOMPARE(box->itemData(2).toString(), QStringLiteral("2"));
}

// A folder under styles counts as a style if it holds style.txt or style.q; no_style has neither
// and must not be listed. The folders are made out of order, so the sorted result does not come
// from the order of creation.
void tst_bw_edit::style_list()
{
    const QString data = folder.path() + QStringLiteral("/styles_data/");
    for (const char* name : {"beta", "Alpha", "gamma", "no_style", "q_only"})
        QVERIFY(QDir().mkpath(data + QStringLiteral("styles/") + QLatin1String(name)));
    for (const char* file : {"beta/style.txt", "Alpha/style.txt", "gamma/style.q", "q_only/style.q"})
    {
        QFile f(data + QStringLiteral("styles/") + QLatin1String(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<editor_css>p {}</editor_css>");
    }
    const QString tf = table_folder(QStringLiteral("styles_table"));
    bw_table table(nullptr, tf, 100, QStringLiteral("screen"), encryption_enciphered, true);
    bw_edit editor(nullptr, spec, QString());
    editor.set_up_for_user(5, QString(), QStringLiteral("<db_path>") + data + QStringLiteral("</db_path>"), &table,
                           {QStringLiteral("bw_special_template")});
    QCOMPARE(editor.data_folder, data);
    QComboBox* box = editor.visual_style.combo_box;
    // The item data is compared, not the label. The first entry is the default style, with data 0
    // and a translated label, followed by the folder names.
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemData(i).toString();
    QCOMPARE(names, QStringList({QStringLiteral("0"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                                 QStringLiteral("gamma"), QStringLiteral("q_only")}));
    QCOMPARE(box->itemText(0), editor.text(QStringLiteral("visual_style_default_label")));

    // A data folder set before is kept.
    bw_edit other(nullptr, spec, QString());
    // The set-up may fill in the data folder only when it is empty. This one has no styles below
    // it, so the box keeps just the default entry although db_path points to a folder with four
    // styles.
    other.data_folder = folder.path() + QStringLiteral("/elsewhere/");
    other.set_up_for_user(5, QString(), QStringLiteral("<db_path>") + data + QStringLiteral("</db_path>"), &table,
                          {QStringLiteral("bw_special_template")});
    QCOMPARE(other.data_folder, folder.path() + QStringLiteral("/elsewhere/"));
    QCOMPARE(other.visual_style.combo_box->count(), 1);
}

// The file cidhash is deleted only when both conditions hold: the hash is marked stale and the
// clear is a full one. The steps change one condition at a time, so that each is seen not to be
// enough alone.
void tst_bw_edit::stale_hash_removed_on_full_clear()
{
    const QString tf = table_folder(QStringLiteral("stale"));
    bw_table table(nullptr, tf, 100, QStringLiteral("screen"), encryption_enciphered, true);
    bw_edit editor(nullptr, spec, QString());
    editor.set_up_for_user(5, QString(), QString(), &table, {QStringLiteral("bw_special_template")});
    // The set-up wrote this file, as the folder had none. Without it the last check would pass
    // with nothing having been deleted.
    QVERIFY(QFile::exists(tf + QStringLiteral("cidhash")));
    editor.clear_editor(false);
    QVERIFY(QFile::exists(tf + QStringLiteral("cidhash")));
    editor.cidhash_stale = true;
    editor.clear_editor(false);
    QVERIFY(QFile::exists(tf + QStringLiteral("cidhash")));
    editor.clear_editor(true);
    QVERIFY(!QFile::exists(tf + QStringLiteral("cidhash")));
    // Clearing does not take the mark away.
    QVERIFY(editor.cidhash_stale);
}

// The same text is given plain and enciphered, and the reader must find out which it has. A
// refused file must leave no screens behind.
void tst_bw_edit::version_file_read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("screens");

    // The list holds three screens joined by two different separators, the longer of which ends in
    // the shorter. Both must divide the list for the count to be 3.
    const QString plain = QStringLiteral("<content_record><bwid>c-1</bwid></content_record><screen_list_data>"
                                         "<bwid>s-1</bwid>uld15ve<bwid>s-2</bwid>bwv66qkuld15ve<bwid>s-3</bwid>"
                                         "</screen_list_data><style_data></style_data>");
    bw_encrypt cipher;
    cipher.initialize();
    QTest::newRow("plain") << plain.toUtf8() << true << 3;
    QTest::newRow("enciphered") << cipher.encrypt_text(plain).toUtf8() << true << 3;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("not cipher text") << QByteArray("%%%%") << false << 0;
    // The text deciphers properly, so this row is refused for its content: a version file needs a
    // content record.
    QTest::newRow("enciphered without a content record")
        << cipher.encrypt_text(QStringLiteral("<screen_list_data></screen_list_data>")).toUtf8() << false << 0;
}

void tst_bw_edit::version_file_read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, screens);
    // Not the object that enciphered the rows. The enciphered row can be read only if initialize
    // gives both the same key.
    bw_encrypt cipher;
    cipher.initialize();
    bw_version_file file;
    QCOMPARE(file.read(bytes, cipher), ok);
    QCOMPARE(file.screen_records.size(), screens);
    if (ok)
        QCOMPARE(file.content_record, QStringLiteral("<bwid>c-1</bwid>"));
}

// Of nine entries just one may be written. The rest have a name that is no plain file name, or
// data that is not Base64, and they are skipped without stopping the others.
void tst_bw_edit::style_files_stay_in_their_folder()
{
    const QString root = folder.path() + QStringLiteral("/style_root/");
    const QString target = root + QStringLiteral("bwcontent/v1/");
    QVERIFY(QDir().mkpath(target));
    // Lies directly above the target folder, so the name ../v1.bwef in the style data would lead
    // exactly here. Its content is compared after the write.
    QFile keep(root + QStringLiteral("bwcontent/v1.bwef"));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("kept");
    // Closing puts the text on disk before the style files are written, and lets the same object
    // be opened again for reading.
    keep.close();
    QString style;
    // Good data for the eight entries made in the loop, so that a refusal there can only come from
    // the name.
    const QString x = QString::fromLatin1(QByteArray("x").toBase64());
    for (const QString& name : {QStringLiteral("style.q"), QStringLiteral("../v1.bwef"), QStringLiteral("/tmp/abs_style.txt"),
                                QStringLiteral("."), QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                                QStringLiteral("..\\x"), QStringLiteral(".hidden")})
        style += QStringLiteral("<bwf><bw_nme>") + name + QStringLiteral("</bw_nme><bw_fdata>") + x
                 + QStringLiteral("</bw_fdata></bwf>");
    // The reverse case: a good name with data that cannot be decoded, which has a log message of
    // its own.
    style += QStringLiteral("<bwf><bw_nme>bad.png</bw_nme><bw_fdata>@@</bw_fdata></bwf>");
    bw_sync_fixture::start_editor_log();
    QCOMPARE(bw_version_file::write_style_files(style, target), 1);
    // Hidden files are included in the listing, as .hidden would otherwise escape notice if it had
    // been written.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("style.q")});
    QVERIFY(keep.open(QIODevice::ReadOnly));
    QCOMPARE(keep.readAll(), QByteArray("kept"));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/abs_style.txt")));
    const QString log = bw_sync_fixture::editor_log();
    // Eight names less style.q makes seven. The damaged bad.png is not among them.
    QVERIFY2(log.count(QLatin1String("its name is not a file name")) == 7, qPrintable(log));
    QVERIFY(log.contains(QLatin1String("its data is damaged: bad.png")));
}

// Gives the members values that differ from the defaults and then clears twice. The first, partial
// clear drops the state of the opened content but keeps the user, the title and the content id;
// the full clear drops those too.
void tst_bw_edit::clears()
{
    bw_edit editor(nullptr, spec, QString());
    editor.set_up_for_user(4, QStringLiteral("<first_name>A</first_name><edit_rs><read_only>0</read_only></edit_rs>"),
                           QStringLiteral("<x>1</x>"), nullptr, {});
    editor.title_text = QStringLiteral("Content");
    editor.content_id = QStringLiteral("c-1");
    editor.screen_templates << QStringLiteral("t");
    editor.content_record = bw_tag_record(QStringLiteral("<bwid>c-1</bwid>"));
    editor.version_shown = -1;
    editor.current_version = 3;
    editor.percent_or_score = 0;
    editor.show_ticks = false;
    // Set to false by hand, so that it can be seen that a partial clear leaves the flag alone and
    // a full clear sets it again.
    editor.updating = false;
    editor.lender_name = QStringLiteral("lender");
    editor.cidhash.insert(QStringLiteral("c-1"), QStringLiteral("s"));
    editor.rule_level_editor.editor_row = 4;

    editor.clear_editor(false);
    QCOMPARE(editor.user_type, 4);
    QCOMPARE(editor.title_text, QStringLiteral("Content"));
    QCOMPARE(editor.content_id, QStringLiteral("c-1"));
    QVERIFY(!editor.updating);
    QVERIFY(editor.content_record.is_empty());
    QCOMPARE(editor.version_shown, -2);
    QCOMPARE(editor.current_version, 0);
    QCOMPARE(editor.percent_or_score, 2);
    QVERIFY(editor.show_ticks);
    QCOMPARE(editor.rule_level_editor.editor_row, -1);

    editor.clear_editor(true);
    QCOMPARE(editor.user_type, 0);
    QVERIFY(editor.user_record.is_empty() && editor.database_settings.is_empty());
    QVERIFY(editor.title_text.isEmpty() && editor.content_id.isEmpty() && editor.screen_templates.isEmpty());
    QVERIFY(editor.user_read_only && editor.updating);
    // What opening replaces stays.
    QCOMPARE(editor.lender_name, QStringLiteral("lender"));
    // The hash in memory survives even a full clear.
    QCOMPARE(editor.cidhash.size(), 1);
}

// The categories box is shown only when the editor is editable and the layout or preview tab, 2 or
// 3, is the current one.
void tst_bw_edit::set_editable_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("box_shown");

    QTest::newRow("editable, settings tab") << true << 0 << false;
    QTest::newRow("editable, layout tab") << true << 2 << true;
    QTest::newRow("editable, preview tab") << true << 3 << true;
    QTest::newRow("not editable, layout tab") << false << 2 << false;
}

void tst_bw_edit::set_editable()
{
    QFETCH(bool, editable);
    QFETCH(int, tab);
    QFETCH(bool, box_shown);

    bw_edit editor(nullptr, spec, QString());
    // isVisible is true only for a widget whose parents are shown as well, so the editor has to be
    // on screen for the check below.
    editor.show();
    editor.tab_index = tab;
    // Starts from the opposite of the expected state; a set_editable that did not touch the box
    // would fail in every row.
    editor.categories_box->setVisible(!box_shown);
    editor.set_editable(editable);
    QCOMPARE(editor.editable, editable);
    QCOMPARE(editor.categories_box->isVisible(), box_shown);
    QCOMPARE(editor.categories_table->isEnabled(), editable);
    for (bw_form_control* c : {&editor.screen_selection_group_box, &editor.screen_options_group_box,
                               &editor.results_template, &editor.try_again_group_box, &editor.time_limit_group_box,
                               &editor.control_confidence_menu, &editor.control_pause_button})
        QCOMPARE(c->is_enabled(), editable);
}

// The buttons depend on read_only alone. The type and minimum boxes need the editor to be editable
// as well, and the maximum box further needs a limit to be chosen, which is index 1. So the first
// row, editable with index 0, enables all but the maximum.
void tst_bw_edit::apply_read_only_data()
{
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("max_type");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("type_and_min");
    QTest::addColumn<bool>("max");

    QTest::newRow("editable, no limit") << false << true << 0 << true << true << false;
    QTest::newRow("editable, limit") << false << true << 1 << true << true << true;
    QTest::newRow("read only") << true << true << 1 << false << false << false;
    // Not editable but not read only either: the buttons stay on while the three score boxes are
    // off.
    QTest::newRow("personal database") << false << false << 1 << true << false << false;
}

// Hangs local controls on the editor's members and reads their state after one call of
// apply_read_only.
void tst_bw_edit::apply_read_only()
{
    QFETCH(bool, read_only);
    QFETCH(bool, editable);
    QFETCH(int, max_type);
    QFETCH(bool, buttons);
    QFETCH(bool, type_and_min);
    QFETCH(bool, max);

    bw_edit editor(nullptr, spec, QString());
    QToolButton screen_button;
    QCheckBox flagged;
    QComboBox max_type_box;
    max_type_box.addItems({QStringLiteral("none"), QStringLiteral("limit")});
    // Index 1 exists only once both entries have been added, so the order of these two lines
    // matters.
    max_type_box.setCurrentIndex(max_type);
    QDoubleSpinBox max_box, min_box;
    QAction action(nullptr);
    editor.screen_button = &screen_button;
    editor.flagged_box = &flagged;
    editor.score_max_type_box = &max_type_box;
    editor.max_score_box = &max_box;
    editor.min_score_box = &min_box;
    editor.editing_actions << &action;
    // Both flags are set directly and not through set_editable, so that the states seen below come
    // from apply_read_only.
    editor.editable = editable;
    editor.read_only = read_only;
    editor.apply_read_only();
    QCOMPARE(screen_button.isEnabled(), buttons);
    QCOMPARE(flagged.isEnabled(), buttons);
    QCOMPARE(editor.save_button->isEnabled(), buttons);
    QCOMPARE(editor.publish_button->isEnabled(), buttons);
    QCOMPARE(action.isEnabled(), buttons);
    QCOMPARE(max_type_box.isEnabled(), type_and_min);
    QCOMPARE(min_box.isEnabled(), type_and_min);
    QCOMPARE(max_box.isEnabled(), max);
}

// Creates the QApplication that widgets need and runs the slots. The class is declared in a source
// file, so its moc output has to be included at the end.
QTEST_MAIN(tst_bw_edit)
#include "tst_bw_edit.moc"

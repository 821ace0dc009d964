// The in-editor marking against the hand-worked scoring table of the fixture
// content in data/scoring: each row answers one screen in the preview scene,
// marks it through the editor's mark button and reads the score, maximum and
// minimum from the results pane.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "bw_ask_user.h"
#include "bw_edit.h"
#include "bw_marks_array.h"
#include "bw_object.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_table.h"
#include "bw_test_content_page.h"
#include "bw_test_edit_session.h"
#include "bw_test_server.h"
#include "bw_time_scale.h"
#include "bw_tree_item.h"

namespace
{

// BW_SCORING_DIR must expand to a string literal, which QStringLiteral needs at compile time.
const QString folder_path = QStringLiteral(BW_SCORING_DIR);

// A file that cannot be opened gives an empty string, as a blank one does, so callers test
// isEmpty.
QString read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

class silent_user : public bw_ask_user
{
public:
    bool question(QWidget*, QString, QString) override { return false; }
    void warning(QWidget*, QString, QString) override {}
};

// The decimals of the pane's line that starts with the label; the last is the
// figure after the limits.
QString last_figure(const QString& pane, const QString& label)
{
    // Two digits after the point are required: 12.50 is taken, while a bare 12 is passed over.
    static const QRegularExpression decimal(QStringLiteral("-?\\d+\\.\\d\\d"));
    for (const QString& line : pane.split(QLatin1Char('\n')))
        if (line.startsWith(label))
        {
            QString last;
            // Scanning starts behind the label, so digits in the label do not count: a rest of
            // "4.00 6.50" gives 6.50.
            QRegularExpressionMatchIterator it = decimal.globalMatch(line.mid(label.size()));
            while (it.hasNext())
                last = it.next().captured(0);
            return last;
        }
    // A missing label gets its own text, so a failed comparison names it; a line without decimals
    // gives an empty string.
    return QStringLiteral("(no line ") + label + QStringLiteral(")");
}

} // namespace

// initTestCase starts the server and opens the page once; the rows of agreement then share them,
// which is why each row resets the screen before it answers. The session members used here come
// from bw_test_edit_session. QObject has to stay the first base for moc.
class tst_edit_scoring : public QObject, public bw_test_edit_session
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void agreement_data();
    void agreement();

private:
    bw_screen* screen_named(const QString& bwid) const;
    void answer(bw_screen* screen, const QString& id, const QString& value);

    silent_user user;
};

void tst_edit_scoring::initTestCase()
{
    bw_time_scale::set_factor(0.01);
    bw_ask_user::install(&user);
    const QString content = read_file(folder_path + QStringLiteral("/content.txt"));
    QVERIFY(!content.isEmpty());
    // entryList returns bare names, so the folder is put in front again for reading.
    const QStringList files = QDir(folder_path + QStringLiteral("/screens")).entryList({QStringLiteral("*.txt")});
    QVERIFY(!files.isEmpty());
    QStringList screens;
    for (const QString& name : files)
        screens << read_file(folder_path + QStringLiteral("/screens/") + name);
    QVERIFY(start_server(content, screens));
    QVERIFY(open_page(bw_test_content_page::installed_section(), QString(), false));
    page->display_individual(connection->content_records_table->get_record(QStringLiteral("c-score")));
    // One tree child per file shows that no screen was lost on the way to the editor.
    QCOMPARE(editor()->tree->topLevelItem(0)->childCount(), files.size());
}

void tst_edit_scoring::cleanupTestCase()
{
    close_session();
}

bw_screen* tst_edit_scoring::screen_named(const QString& bwid) const
{
    // The list holds guarded pointers, so an entry whose screen was destroyed is null and is
    // skipped.
    for (const QPointer<bw_screen>& s : editor()->version_list.first().screens)
        if (s && s->screen_id == bwid)
            return s;
    return nullptr;
}

void tst_edit_scoring::answer(bw_screen* screen, const QString& id, const QString& value)
{
    bw_object* object = nullptr;
    for (const QPointer<bw_object>& o : screen->objects)
        if (o && o->id == id)
            object = o;
    // A failure here leaves only this method; agreement has to ask currentTestFailed after the
    // call.
    QVERIFY2(object, qPrintable(id));
    switch (object->otype)
    {
    case 4:
    case 5:
        // Toggling is relative, so it happens only when the wanted and present states differ: "1"
        // on an object whose answer_index is already 1 does nothing.
        if ((value == QLatin1String("1")) != (object->answer_index == 1))
            object->toggle_selected();
        break;
    case 6:
        object->answer_index = value.toInt();
        break;
    case 7:
        // The table counts menu entries from 1 and the call from 0: "3" becomes 2, and "0" becomes
        // -1.
        object->menu_answer_change(value.toInt() - 1);
        break;
    case 8:
        object->field_answer_change(value);
        break;
    case 9:
        // The value is the sid of an entry in marks_array, whose mark goes with it as the second
        // argument; an unknown sid sets nothing.
        for (const bw_marks_array::drag_entry& entry :
             bw_marks_array::read_drag_entries(object->data.get_tag(QStringLiteral("marks_array"))))
            if (entry.sid == value)
                object->set_drag_target(value, entry.mark);
        break;
    default:
        QFAIL(qPrintable(QStringLiteral("no answer for kind ") + QString::number(object->otype)));
    }
}

void tst_edit_scoring::agreement_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QVariantMap>("answers");
    // The figures stay text, so "2.5" against a pane's "2.50" fails.
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("minimum");

    // A missing or malformed file ends as an empty array here, which the check on rows turns into
    // a failure.
    const QJsonDocument doc = QJsonDocument::fromJson(read_file(folder_path + QStringLiteral("/answers.json")).toUtf8());
    const QJsonArray rows = doc.object().value(QStringLiteral("rows")).toArray();
    QVERIFY(!rows.isEmpty());
    for (const QJsonValue& value : rows)
    {
        const QJsonObject row = value.toObject();
        // Where the editor's entry field takes another accepted answer than the
        // calculation, the editor's own figure is the one to show.
        const QString score = row.contains(QStringLiteral("editor_score"))
                                  ? row.value(QStringLiteral("editor_score")).toString()
                                  : row.value(QStringLiteral("score")).toString();
        QTest::newRow(qPrintable(row.value(QStringLiteral("name")).toString()))
            << row.value(QStringLiteral("screen")).toString() << row.value(QStringLiteral("answers")).toObject().toVariantMap()
            << score << row.value(QStringLiteral("maximum")).toString() << row.value(QStringLiteral("minimum")).toString();
    }
}

void tst_edit_scoring::agreement()
{
    QFETCH(QString, screen);
    QFETCH(QVariantMap, answers);
    QFETCH(QString, score);
    QFETCH(QString, maximum);
    QFETCH(QString, minimum);

    QTreeWidgetItem* next = editor()->tree->topLevelItem(0);
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < next->childCount(); ++i)
        if (auto* b = dynamic_cast<bw_tree_item*>(next->child(i)))
            if (b->id == screen)
                item = b;
    QVERIFY(item);
    editor()->tree->setCurrentItem(item);
    editor()->tabs->setCurrentIndex(3);
    bw_screen* shown = screen_named(screen);
    QVERIFY(shown && shown->shown);
    // A fresh run of the screen: every answer back to none.
    QVERIFY(QMetaObject::invokeMethod(editor(), "reset_call"));
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it)
    {
        answer(shown, it.key(), it.value().toString());
        if (QTest::currentTestFailed())
            return;
    }
    // invokeMethod finds the slot by name at run time and returns false if there is none, so a
    // renamed slot fails the row.
    QVERIFY(QMetaObject::invokeMethod(editor(), "mark_call"));

    const QString pane = editor()->results_pane->toPlainText();
    const QString T_max = editor()->text(QStringLiteral("ob_results_text.maximum"));
    const QString T_min = editor()->text(QStringLiteral("ob_results_text.minimum")) + QLatin1Char(':');
    const QString T_score = editor()->text(QStringLiteral("ob_results_text.overall_score")) + QLatin1Char(':');
    // An empty label would match the first line of the pane, since startsWith accepts an empty
    // string. The two labels with a colon must therefore be longer than 1.
    QVERIFY2(!T_max.isEmpty() && T_min.size() > 1 && T_score.size() > 1, qPrintable(pane));
    QCOMPARE(last_figure(pane, T_score), score);
    QCOMPARE(last_figure(pane, T_max), maximum);
    QCOMPARE(last_figure(pane, T_min), minimum);
}

QTEST_MAIN(tst_edit_scoring)
#include "tst_edit_scoring.moc"

// Marking, shown answers, feedback rules, pause, a survey's marking and the
// preview control page in chromium, on the every-kind test with a feedback
// screen, served as the editor's preview.
#include "built_site.h"
#include "node_script.h"

#include "bw_test_page_server.h"

#include <QtTest>

class tst_runner_mark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void marking();

private:
    QTemporaryDir m_site;
};

void tst_runner_mark::initTestCase()
{
    const QString missing = node_missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // A second drag item on the every-kind page, its two targets both worth
    // nothing, so that the page's scores stay as they were.
    QList<fixture_edit> edits = feedback_fixture_edits();
    edits.append({QStringLiteral("screens/1.txt"), QStringLiteral("<bw_object-f1>"),
                  QStringLiteral("<bw_object-d2><otype>9</otype><bwml>0<bws>0<bws>Drag me too</bwml>"
                                 "<mark_if_not_selected>0</mark_if_not_selected><position><left>40</left><top>380</top>"
                                 "<width>100</width><height>40</height></position><marks_array><sid>bw_object-s1</sid>"
                                 "<mk>0</mk><tg>2</tg><b6w><sid>bw_object-s2</sid><mk>0</mk><tg>2</tg></marks_array>"
                                 "</bw_object-d2><bw_object-f1>")});
    edits.append({QStringLiteral("screens/1.txt"), QStringLiteral("<bwd1_height>40</bwd1_height>"),
                  QStringLiteral("<bwd1_height>40</bwd1_height><bwd2_drag_image>"
                                 "iVBORw0KGgoAAAANSUhEUgAAAGQAAAAoCAIAAACHGsgUAAAAXklEQVR4nO3QQQkAIADAQHOazjjGsoIfGcLBAowba25dNvKDj4IFC1"
                                 "YeLFiw8mDBgpUHCxasPFiwYOXBggUrDxYsWHmwYMHKgwULVh4sWLDyYMGClQcLFqw8WLDedADVNXjW81hOgAAAAABJRU5ErkJggg=="
                                 "</bwd2_drag_image><bwd2_width>100</bwd2_width><bwd2_height>40</bwd2_height>")});
    const QString failed = build_site(5, m_site.path(), edits);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void tst_runner_mark::marking()
{
    bw_test_page_server server(m_site.path());
    server.set_screen_number_list(QStringLiteral("0,1,2,3"));
    QVERIFY(server.listen());
    const node_result result = run_node(QStringLiteral("mark_test.js"), {QStringLiteral("--url"), server.url(QString()),
                                                                         QStringLiteral("--shots"), screenshots_folder()});
    QVERIFY2(result.finished && result.exit_code == 0, qPrintable(result.output));
    QVERIFY(server.posts.isEmpty());
}

QTEST_GUILESS_MAIN(tst_runner_mark)
#include "tst_runner_mark.moc"

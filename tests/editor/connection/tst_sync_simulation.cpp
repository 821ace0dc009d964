// The seeded synchronisation simulation (bw_sync_model) on a fixed set of
// seeds: each row replays exactly, kills included. The named rows are seeds
// that found a fault; the others a spread that keeps the run near a minute.
// A seed a timed run found replays with the timed kills drawn and coming only
// where its kill points say (session:messages handled), never by the clock.
// Longer runs on new seeds: scripts/run_sync_simulation.sh.
// A named row asserts the choice it names was played, so that a change of the
// model's draws cannot turn it into some other seed unnoticed; the last test
// prints how often the rows played each choice and fails when one was never
// played.
#include "bw_sync_model.h"

#include <QtTest>

class tst_sync_simulation : public QObject
{
    Q_OBJECT

    QMap<QString, int> played;
    QMap<QString, int> killed_during;

    // What a row's run played, into the totals every_choice_played prints.
    void add_up(const bw_sync_model& model)
    {
        for (auto it = model.played.cbegin(); it != model.played.cend(); ++it)
            played[it.key()] += it.value();
        for (auto it = model.killed_during.cbegin(); it != model.killed_during.cend(); ++it)
            killed_during[it.key()] += it.value();
    }

    void play_latest(quint32 seed, const QStringList& shapes, bool timed, bool mid, bool rare,
                     const QString& kill_points = QString());

private slots:
    void seed_data();
    void seed();
    void latest_seed_data();
    void latest_seed();
    void found_seed_data();
    void found_seed();
    void mid_request_seed_data();
    void mid_request_seed();
    void settings_seed_data();
    void settings_seed();
    void every_choice_played();
};

void tst_sync_simulation::seed_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QString>("kill_points");
    QTest::addColumn<QString>("shape");
    // Seeds named before the later shapes came run without them.
    QTest::addColumn<bool>("later");
    // Seeds that found faults: each failed on the code before its mend.
    QTest::newRow("a whole download of some tables whose positions come in one chunk: the others keep their blocks")
        << 2u << false << QString()
        << QStringLiteral("whole download: positions in one chunk") << false;
    QTest::newRow("a log-on whole download without the settled tables: they are asked for change by change")
        << 17u << false << QString()
        << QStringLiteral("whole download") << false;
    QTest::newRow("changes pushed while their table comes whole wait for it, the next in line too")
        << 38u << false << QString()
        << QStringLiteral("server changes during a download") << false;
    QTest::newRow("a position pushed in a whole download, then the same position alone: the table keeps its blocks")
        << 121u << false << QString()
        << QStringLiteral("push: a position") << false;
    QTest::newRow("changes pushed before their table's older blocks come: asked for again at the download's end")
        << 103u << false << QString()
        << QStringLiteral("server changes during a download") << false;
    QTest::newRow("gaps of a table given up are not asked for: no warning that they were asked again")
        << 4u << false << QString()
        << QStringLiteral("push: a change past any gap") << false;
    QTest::newRow("changes pushed in a whole download, then one past a wide gap: the held ones wait for the download")
        << 1428101167u << true << QString()
        << QStringLiteral("push: a change past any gap") << false;
    QTest::newRow("changes found missing in a whole download, then one past a gap too wide: they wait for the download")
        << 1428101364u << true << QString()
        << QStringLiteral("push: a change past any gap") << false;
    QTest::newRow("a position and growth pushed in a whole download, then a gap too wide: the table is not left stale")
        << 15u << false << QString()
        << QStringLiteral("push: growth or shrinking") << false;
    QTest::newRow("a change held while its table comes whole, then one pushed far past a gap: the table is not settled stale")
        << 1428101365u << true << QStringLiteral("0:7:1211")
        << QStringLiteral("timed kill") << false;
    QTest::newRow("a table emptied on the server whose position comes only in another table's chunk: the changes between are asked for")
        << 1023306512u << true << QString()
        << QStringLiteral("whole download: positions in one chunk") << false;
    QTest::newRow("the same, the download followed by sync_database: it asks from where the table stood")
        << 1023306645u << true << QString()
        << QStringLiteral("whole download: positions in one chunk") << false;
    QTest::newRow("the same, then growth pushed to the emptied table: it ends with the server's rows only")
        << 3174331275u << true << QString()
        << QStringLiteral("whole download: positions in one chunk") << false;
    QTest::newRow("the same, killed there, then the position alone and unchanged at the next log-on: no stale row kept")
        << 3174331331u << true << QString()
        << QStringLiteral("whole download: positions in one chunk") << false;
    QTest::newRow("changes never pushed, then a pushed position chunk of another table holding the whole log: they are asked for")
        << 200000u << false << QString()
        << QStringLiteral("push: positions of every table past unpushed changes") << false;
    QTest::newRow("the same late in a run, after kills and trimmed logs: the table is not called synced stale")
        << 100002u << false << QString()
        << QStringLiteral("push: positions of every table past unpushed changes") << false;
    // Seeds that play the later shapes: a whole download started again, a
    // block number left out, blocks without their position, wrong packs, and
    // missing_sync_data refused, split or answered twice.
    QTest::newRow("a block number left out of a whole download: an empty block keeps the server's numbering")
        << 31u << false << QString() << QStringLiteral("whole download: a block number left out") << true;
    QTest::newRow("a whole download started again mid-way: what the first start brought does not count")
        << 13u << false << QString() << QStringLiteral("whole download started again mid-way") << true;
    QTest::newRow("missing_sync_data refused with an error: asked for again after a pause")
        << 3u << false << QString() << QStringLiteral("missing_sync_data: refused with an error") << true;
    // Answers to missing_sync_data told apart: each failed on the code before.
    QTest::newRow("an answer split over two replies, then a request refused while a download runs: it goes on")
        << 2004994497u << true << QString() << QStringLiteral("missing_sync_data: answered in two replies") << true;
    QTest::newRow("an answer without numbers sent twice, then a request refused while a download runs: it goes on")
        << 2004994690u << true << QString() << QStringLiteral("missing_sync_data: answered twice") << true;
    QTest::newRow("changes held before a whole download was asked for are not replayed over its blocks")
        << 4053743239u << true << QString() << QStringLiteral("whole download started again mid-way") << true;
    QTest::newRow("a whole download started again: changes held beside the first start's blocks are measured anew")
        << 2004994763u << true << QString() << QStringLiteral("whole download started again mid-way") << true;
    for (const quint32 s : {1u, 5u, 9u, 12u, 20u, 22u})
        QTest::addRow("seed %u", s) << s << false << QString() << QString() << true;
}

void tst_sync_simulation::seed()
{
    QFETCH(quint32, seed);
    QFETCH(bool, timed);
    QFETCH(QString, kill_points);
    QFETCH(QString, shape);
    QFETCH(bool, later);
    bw_sync_model model(seed, timed);
    model.later_shapes = later;
    model.timed_kills_fire = false;
    model.kill_points = bw_sync_model::kill_points_from(kill_points);
    const QString failure = model.run();
    add_up(model);
    if (!failure.isEmpty())
        QFAIL(qPrintable(failure));
    QVERIFY2(shape.isEmpty() || bw_sync_model::choices().contains(shape), qPrintable(shape));
    QVERIFY2(shape.isEmpty() || model.played.value(shape) > 0,
             qPrintable(QStringLiteral("seed %1 no longer plays \"%2\"; steps:\n  ").arg(seed).arg(shape)
                        + model.steps().join(QStringLiteral("\n  "))));
}

// Seeds that play the latest shapes as well: a second server on another
// port of the same host, downloads failed by wrong packs, stopped by an error
// or by a closed connection and logged on again, oldest sync dates and
// objects in the log-on reply, kills inside a file write; every file checked
// by a second reader of the table format.
void tst_sync_simulation::latest_seed_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QStringList>("shapes");
    // Found by a timed run: the timed kills are drawn, and come nowhere.
    QTest::addColumn<bool>("timed");
    // With the server acting in the middle of requests (mid_request_seed).
    QTest::addColumn<bool>("mid");
    // With the rarest mid-request shapes drawn apart as well; seeds found
    // before those draws play without them.
    QTest::addColumn<bool>("rare");
    QTest::newRow("a second server on the same host, a download failed by wrong packs, objects sent back at log-on")
        << 303u
        << QStringList{QStringLiteral("a second server on another port of the same host"),
                       QStringLiteral("download: wrong packs until it fails"), QStringLiteral("log-on: objects sent back")}
        << false << false << false;
    QTest::newRow("an error and a closed connection in the middle of downloads, the oldest sync date past the last sync, "
                  "killed inside a file write")
        << 311u
        << QStringList{QStringLiteral("download: an error reply in the middle"),
                       QStringLiteral("download: the connection closed for a pack"),
                       QStringLiteral("log-on: oldest sync date past the last sync"),
                       QStringLiteral("kill inside a file write")}
        << false << false << false;
    QTest::newRow("a pack cut off by a closed connection, the oldest sync date before the last sync")
        << 400u
        << QStringList{QStringLiteral("download: the connection closed inside a pack"),
                       QStringLiteral("log-on: oldest sync date before the last sync")}
        << false << false << false;
    // Seeds that found faults: each failed on the code before its mend.
    QTest::newRow("a whole download cut off after a later block, changes applied after: its block files do not join unindexed")
        << 40614075u
        << QStringList{QStringLiteral("download: the connection closed inside a pack"),
                       QStringLiteral("log-on: oldest sync date past the last sync")}
        << true << false << false;
    QTest::newRow("a block number left out of a download cut off, the table filled change by change: its block files do not join")
        << 3385880600u
        << QStringList{QStringLiteral("whole download: a block number left out"),
                       QStringLiteral("download: the connection closed for a pack")}
        << true << false << false;
    QTest::newRow("changes applied while a whole download brings the table's blocks without its position: asked for again over them")
        << 3385880512u
        << QStringList{QStringLiteral("whole download: blocks without their position"),
                       QStringLiteral("missing_sync_data: answered twice")}
        << true << false << false;
    // Seeds of the server acting in the middle of requests that found faults.
    QTest::newRow("a change pushed between a pack's building and its sending: the block's old rows do not stay")
        << 18u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("mid-request: a push while a pack waits")}
        << false << true << false;
    // Seed 15 played this until a whole download's end asked again for the
    // changes it could not replay over its blocks; seed 110 plays it now.
    QTest::newRow("an error for a pack while missing_sync_data waits unanswered: the download ends with the text shown")
        << 110u
        << QStringList{QStringLiteral("missing_sync_data: left unanswered"),
                       QStringLiteral("mid-request: an error for a pack while missing_sync_data waits unanswered")}
        << false << true << true;
    // A pack read after its download ended, behind the reply that ended it in
    // the same read: each failed on the code before its mend.
    QTest::newRow("a pack read behind a forced log-off: no table is called synchronised at a position whose blocks never came")
        << 4u
        << QStringList{QStringLiteral("download: a forced log-off in the middle"),
                       QStringLiteral("whole download: packs built one by one as asked")}
        << false << true << false;
    QTest::newRow("a pack read while logging off after an error ended the download: not applied")
        << 21u << QStringList{QStringLiteral("mid-request: an error while a pack waits")} << false << true << false;
    QTest::newRow("a pack read behind a forced log-off in a sync_database download: not applied")
        << 62u << QStringList{QStringLiteral("download: a forced log-off in the middle"), QStringLiteral("sync_database download")}
        << false << true << false;
    // Whole downloads whose packs the server builds one by one while its log
    // moves: each failed on the code before its mend.
    QTest::newRow("a change applied while a settled table comes whole, a block built before it: asked for again over the block")
        << 44u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("mid-request: a push while a pack waits")}
        << false << true << true;
    QTest::newRow("changes held while a table comes whole, its position in another table's chunk: replayed over its blocks")
        << 49u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("whole download: positions in one chunk")}
        << false << true << true;
    // A reply the system held for the editor's socket, not yet handed on by a
    // busy event loop, was taken for nothing on its way: the time-outs were
    // passed at once while the download was still going, and it went on to
    // its end. Each failed on a loaded machine before the model counted those
    // bytes.
    QTest::newRow("the answers to a sync request still unread by the editor: the download is not taken for stalled")
        << 3366968594u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("mid-request: a push while missing_sync_data waits")}
        << true << true << true;
    QTest::newRow("an unprocessable pack's answer still unread by the editor: the download is not taken for stalled")
        << 2241975696u
        << QStringList{QStringLiteral("pack: unprocessable"),
                       QStringLiteral("mid-request: an error while the status request waits")}
        << true << true << true;
    // Found by a timed run with the server acting mid-request: each failed on
    // the code before its mend.
    QTest::newRow("late lower positions, then one between: the changes up to where the table stood come again in order")
        << 2241975829u << QStringList{QStringLiteral("push: a late, lower position"), QStringLiteral("sync_database download")}
        << true << true << true;
    QTest::newRow("late lower positions of a table outside a whole download: no older change is left last")
        << 2241976182u << QStringList{QStringLiteral("push: a late, lower position")} << true << true << true;
    QTest::newRow("changes kept to replay by a position that came before the table's newer block: asked for again over it")
        << 2241976163u
        << QStringList{QStringLiteral("push: a late, lower position"),
                       QStringLiteral("whole download: packs built one by one as asked")}
        << true << true << true;
    QTest::newRow("records created while a settled table comes whole, its block built before them: asked for again")
        << 2241976021u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("mid-request: a push while a pack waits")}
        << true << true << true;
    QTest::newRow("a position pushed for a table a failed download left given up: it stays given up, no older change goes over its block")
        << 650006526u
        << QStringList{QStringLiteral("push: a late, lower position"), QStringLiteral("download: wrong packs until it fails")}
        << true << true << true;
    QTest::newRow("a position pushed for a table given up after a failed download, then a later one: no record comes back")
        << 417824483u
        << QStringList{QStringLiteral("push: a late, lower position"), QStringLiteral("download: wrong packs until it fails")}
        << true << true << true;
    QTest::newRow("records created between packs built one by one, the table's block built before them: not lost")
        << 650006670u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("server changes during a download")}
        << true << true << true;
    QTest::newRow("a whole download with nothing to bring, its packs built one by one: no empty pack is announced")
        << 3952903897u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("download: wrong packs until it fails")}
        << true << true << false;
}

void tst_sync_simulation::latest_seed()
{
    QFETCH(quint32, seed);
    QFETCH(QStringList, shapes);
    QFETCH(bool, timed);
    QFETCH(bool, mid);
    QFETCH(bool, rare);
    play_latest(seed, shapes, timed, mid, rare);
}

void tst_sync_simulation::play_latest(quint32 seed, const QStringList& shapes, bool timed, bool mid, bool rare,
                                      const QString& kill_points)
{
    bw_sync_model model(seed, timed);
    model.latest_shapes = true;
    model.mid_request_shapes = mid;
    model.rare_boost = rare;
    model.timed_kills_fire = false;
    model.kill_points = bw_sync_model::kill_points_from(kill_points);
    const QString failure = model.run();
    add_up(model);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const QString& shape : qAsConst(shapes))
    {
        QVERIFY2(bw_sync_model::choices().contains(shape), qPrintable(shape));
        QVERIFY2(model.played.value(shape) > 0,
                 qPrintable(QStringLiteral("seed %1 no longer plays \"%2\"; steps:\n  ").arg(seed).arg(shape)
                            + model.steps().join(QStringLiteral("\n  "))));
    }
}

// Seeds that timed runs with every shape found (the timed kills drawn,
// coming nowhere; the server acting in the middle of requests; the rarest
// shapes drawn apart): each failed on the code before its mend.
void tst_sync_simulation::found_seed_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QStringList>("shapes");
    // Where a timed kill came (session:messages:draws:other streams' draws).
    QTest::addColumn<QString>("kill_points");
    QTest::newRow("changes replayed over a table's blocks while a change between the request and the position never "
                  "came: the changes are asked for again")
        << 650006657u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("trimmed log")} << QString();
    QTest::newRow("old changes answered while their table comes whole, replayed over its newer block: asked for again")
        << 2241975786u
        << QStringList{QStringLiteral("mid-request: an error while missing_sync_data waits"),
                       QStringLiteral("missing_sync_data: answered from a log trimmed further")} << QString();
    QTest::newRow("a late, lower position pushed to a settled table: the changes since are asked for again")
        << 3366968169u << QStringList{QStringLiteral("push: a late, lower position")} << QString();
    QTest::newRow("a position alone pushed for a table given up and filled change by change: it stays given up")
        << 2817553417u
        << QStringList{QStringLiteral("push: a late, lower position"), QStringLiteral("sync_database download")} << QString();
    QTest::newRow("a sync_database download after packs built one by one: its own packs are sent")
        << 2241976043u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("sync_database download")} << QString();
    QTest::newRow("a gap answered with none of its changes while a whole download of other tables runs, nothing held "
                  "above it: asked for again at that download's end")
        << 2764242635u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("mid-request: a push while a pack waits"), QStringLiteral("timed kill")}
        << QStringLiteral("0:36:1148:24.0.18.46.25");
    // The simulation's own fault: it pushed a late position for a table a
    // cut download had left given up, which nothing on the wire marks as late.
    QTest::newRow("a table given up after a cut download is sent no late position: the model pushes them only to held tables")
        << 2764242934u
        << QStringList{QStringLiteral("push: a late, lower position"),
                       QStringLiteral("download: the connection closed inside a pack")}
        << QString();
    // The simulation's own fault: after a download whose block numbers
    // skipped one it pushed a block again by the plain numbering, so the
    // pushed block 1 held the rows of the download's block 2.
    QTest::newRow("a block pushed again after a download that left a number out: the model numbers it as the download did")
        << 4115761218u
        << QStringList{QStringLiteral("whole download: a block number other than 1 left out"),
                       QStringLiteral("timed kill")}
        << QStringLiteral("1:4:1183:22.0.14.27.15");
    QTest::newRow("records created and pushed while a table comes whole after changes never pushed, the log trimmed "
                  "between: the blocks lacking them are older, and the server's log decides")
        << 3309046693u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("push: changes with the log trimmed among them")}
        << QString();
    // The simulation's own fault: it pushed a late position for a table whose
    // blocks had just come without a position, so the editor knew none above
    // it and nothing on the wire marked it as late.
    QTest::newRow("a table whose blocks came without a position is sent no late position: the model pushes them only "
                  "below a position the editor holds")
        << 1304839944u
        << QStringList{QStringLiteral("push: a late, lower position"),
                       QStringLiteral("whole download: blocks without their position"), QStringLiteral("timed kill")}
        << QStringLiteral("1:13:1390:28.0.23.52.24");
    QTest::newRow("records created and pushed while a settled table comes whole with no block, its position built "
                  "after them: the empty table is older, and the server's log decides")
        << 2647695202u
        << QStringList{QStringLiteral("whole download: packs built one by one as asked"),
                       QStringLiteral("mid-request: a push while a pack waits"),
                       QStringLiteral("missing_sync_data: answered in two replies"), QStringLiteral("timed kill")}
        << QStringLiteral("1:14:991:55.1.37.81.46");
    // The simulation's own fault: it ticked its moved clock again while the
    // editor's stay-alive was still held back by the system, so no answer
    // ever came between ticks and the request left unanswered stayed waiting.
    QTest::newRow("missing changes asked for while a request is left unanswered: the model ticks the activity timer "
                  "only once the stay-alive has gone out")
        << 1484822016u
        << QStringList{QStringLiteral("missing_sync_data: left unanswered"),
                       QStringLiteral("activity timer ticks by a moved clock"),
                       QStringLiteral("push: a late, lower position")}
        << QString();
}

void tst_sync_simulation::found_seed()
{
    QFETCH(quint32, seed);
    QFETCH(QStringList, shapes);
    QFETCH(QString, kill_points);
    play_latest(seed, shapes, true, true, true, kill_points);
}

// Seeds that play the server acting in the middle of requests as well: a
// push, an unasked sync_missing_data, an error or a forced log-off while a
// pack, a missing_sync_data or the status request waits; packs built one by
// one as asked while the log moves; missing_sync_data left unanswered,
// answered with numbers not asked or from a log trimmed further; any block
// number left out, an id in two blocks, a late lower position, replies in
// small pieces, the activity timer's ticks by a moved clock. Each download
// must end within its time-outs, with a message or at a quiet point, and
// each error text the server sends must be shown.
void tst_sync_simulation::mid_request_seed_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 s : {1u, 2u, 10u})
        QTest::addRow("seed %u", s) << s;
}

void tst_sync_simulation::mid_request_seed()
{
    QFETCH(quint32, seed);
    bw_sync_model model(seed);
    model.latest_shapes = true;
    model.mid_request_shapes = true;
    model.timed_kills_fire = false;
    const QString failure = model.run();
    add_up(model);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Seeds that change the database settings on the server as well: between
// sessions, pushed, and the echo of the administrator's own save, between
// downloads and while a pack waits. At every quiet point the editor's
// settings must be the server's wherever it holds their position.
void tst_sync_simulation::settings_seed_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QStringList>("shapes");
    for (const quint32 s : {300u, 301u, 302u, 303u})
        QTest::addRow("seed %u", s) << s << QStringList();
    // The editor's fault: with no settings record (a whole download brought
    // none, the server's version alone came with the log-on), a pushed
    // change made a record of one setting and called it synchronised.
    QTest::newRow("a settings change pushed to an editor holding no settings record: no record is made of it")
        << 311u << QStringList{QStringLiteral("settings: a change pushed")};
}

void tst_sync_simulation::settings_seed()
{
    QFETCH(quint32, seed);
    QFETCH(QStringList, shapes);
    bw_sync_model model(seed);
    model.mid_request_shapes = true;
    model.settings_shapes = true;
    model.timed_kills_fire = false;
    const QString failure = model.run();
    add_up(model);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const QString& shape : qAsConst(shapes))
        QVERIFY2(model.played.value(shape) > 0,
                 qPrintable(QStringLiteral("seed %1 no longer plays \"%2\"; steps:\n  ").arg(seed).arg(shape)
                            + model.steps().join(QStringLiteral("\n  "))));
}

void tst_sync_simulation::every_choice_played()
{
    qInfo().noquote() << "what the seeds reached:\n" + bw_sync_model::coverage_table(played, killed_during);
    QStringList never;
    for (const QString& choice : bw_sync_model::choices())
        if (played.value(choice) == 0)
            never.append(choice);
    QVERIFY2(never.isEmpty(), qPrintable(QStringLiteral("never played: ") + never.join(QStringLiteral(", "))));
}

QTEST_MAIN(tst_sync_simulation)
#include "tst_sync_simulation.moc"

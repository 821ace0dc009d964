// The reply of a build: the list of files, the pack and the version's edit
// files, read back the way the editor and the server read them.
#include "main_app_probe.h"
#include "start_message.h"

#include "build_utility/build_reply.h"
#include "bw_test_build_host.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// One index entry: the file's name, the position of its Base64 text counted from the pack's first
// byte, and the length of that text rather than of the decoded file.
struct index_entry
{
    QString name;
    int start = 0;
    int length = 0;
};

// The pack's index as written, without checking it against the files.
QList<index_entry> pack_index(const QByteArray& pack, int* offset)
{
    const int marker = pack.indexOf("bwpckge281163");
    // The header is Base64 text that ends where the marker begins. Decoded it reads like
    // "220;120": the index starts at byte 220 and takes 120 bytes in its Base64 form.
    const QList<QByteArray> numbers = QByteArray::fromBase64(pack.left(marker)).split(';');
    *offset = numbers.value(0).toInt();
    const bw_tag_record index(QString::fromUtf8(QByteArray::fromBase64(pack.mid(*offset, numbers.value(1).toInt()))));
    QList<index_entry> entries;
    // read_tag_at moves position past the element it returns, so the loop takes the entries in
    // their written order and ends at the first empty record.
    qint64 position = 0;
    for (;;)
    {
        const bw_tag_record e(index.read_tag_at(QStringLiteral("bwf"), position));
        if (e.is_empty())
            break;
        entries.append({e.get_tag(QStringLiteral("f")), int(e.get_tag_int(QStringLiteral("s"))),
                        int(e.get_tag_int(QStringLiteral("l")))});
    }
    return entries;
}
}

class tst_build_reply : public QObject
{
    Q_OBJECT

private slots:
    void pack_layout();
    void pack_entries_data();
    void pack_entries();
    void form_1_round_trip_data();
    void form_1_round_trip();
    void style_data_of_a_folder();
    void reply_forms_by_publish_type_data();
    void reply_forms_by_publish_type();
};

// Pins the byte layout with sizes that need no Base64 padding: a header area of 80 bytes, then
// texts of 100 and 40 bytes at 80 and 180, which puts the index at 80 + 100 + 40 = 220.
void tst_build_reply::pack_layout()
{
    // Base64 texts of 100 and 40 bytes.
    const QByteArray first(75, 'a');
    const QByteArray second(30, 'b');
    const QByteArray pack = build_reply::pack({"one.html", "two.html"}, {first, second});
    int offset = 0;
    const QList<index_entry> index = pack_index(pack, &offset);
    QCOMPARE(offset, 220);
    QCOMPARE(index.size(), 2);
    QCOMPARE(index.at(0).start, 80);
    QCOMPARE(index.at(0).length, 100);
    QCOMPARE(index.at(1).start, 180);
    QCOMPARE(index.at(1).length, 40);
    QCOMPARE(pack.mid(80, 100), first.toBase64());
    QCOMPARE(pack.mid(180, 40), second.toBase64());

    // The index runs to the end of the pack. Its plain text, spelled out below, has 45 characters
    // per entry and 90 together, so the Base64 form has 120 and the header decodes to "220;120".
    const QByteArray index_text = pack.mid(220);
    const QByteArray header = (QByteArray("220;") + QByteArray::number(index_text.size())).toBase64() + "bwpckge281163";
    QVERIFY(pack.startsWith(header));
    // The rest of the header area is the filler's tail.
    const QByteArray filler = QByteArray("bwpck653").repeated(10);
    // The seven characters "220;120" make 12 in Base64, and with the 13 of the marker the header
    // takes 25 bytes. The other 55 must equal the filler from position 25 on, beginning with
    // "wpck653": the header overwrites the filler's start, and the filler does not begin anew
    // behind it.
    QCOMPARE(pack.mid(header.size(), 80 - header.size()), filler.mid(header.size()));
    QCOMPARE(QByteArray::fromBase64(index_text),
             QByteArray("<bwf><f>one.html</f><s>80</s><l>100</l></bwf><bwf><f>two.html</f><s>180</s><l>40</l></bwf>"));
}

void tst_build_reply::pack_entries_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("data");
    QTest::addColumn<QStringList>("packed");

    // Texts of 4, 0 and 4 bytes start at 80, 84 and 84: the empty file keeps its entry and shares
    // its start with the file behind it.
    QTest::newRow("empty file") << QStringList{"a.html", "empty.css", "c.html"}
                                << QList<QByteArray>{"abc", "", "xyz"} << QStringList{"a.html", "empty.css", "c.html"};
    // The file named ab leaves neither an entry nor data, while three characters are enough for
    // abc. So abc starts at 80, q1.html at 88, and the index at 96.
    QTest::newRow("two-character name left out") << QStringList{"ab", "abc", "q1.html"}
                                                 << QList<QByteArray>{"short", "three", "page"} << QStringList{"abc", "q1.html"};
    // With nothing packed, the index follows the header area directly, at 80.
    QTest::newRow("no files") << QStringList() << QList<QByteArray>() << QStringList();
    // The 1000 bytes become 1336 in Base64, padding included. The name has to survive the way
    // through UTF-8 in the index.
    QTest::newRow("folder and non-ASCII name") << QStringList{"buttons/b\u00e4ck0.png"} << QList<QByteArray>{QByteArray(1000, '\xff')}
                                               << QStringList{"buttons/b\u00e4ck0.png"};
}

// Checks a pack with two readers: pack_index for the positions, then the test host's read_pack for
// the names and contents that come out.
void tst_build_reply::pack_entries()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, data);
    QFETCH(QStringList, packed);
    const QByteArray pack = build_reply::pack(names, data);
    int offset = 0;
    const QList<index_entry> index = pack_index(pack, &offset);
    QCOMPARE(index.size(), packed.size());
    int next = 80;
    for (const index_entry& e : index)
    {
        // Each file starts where the one before ended.
        QCOMPARE(e.start, next);
        next = e.start + e.length;
    }
    // The index begins right where the last file's text ends, with no gap.
    QCOMPARE(offset, next);

    QStringList read_names;
    QList<QByteArray> read_data;
    QVERIFY(bw_test_build_host::read_pack(pack, read_names, read_data));
    QCOMPARE(read_names, packed);
    // Names left out of the pack shift the positions, so the source data is looked up by name. In
    // the second row abc is entry 0 of the pack but entry 1 of the input.
    for (int i = 0; i < read_names.size(); ++i)
        QCOMPARE(read_data.at(i), data.at(names.indexOf(read_names.at(i))));
}

void tst_build_reply::form_1_round_trip_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("data");
    // The two-character name ab comes back in this form, unlike in the pack. The explicit size 3
    // is needed because the data begins with a zero byte, where a plain C string would end.
    QTest::newRow("files") << QStringList{"blank.html", "buttons/x.png", "ab"} << QList<QByteArray>{"<html>", QByteArray("\0\1\2", 3), "s"};
    QTest::newRow("empty file") << QStringList{"style.css"} << QList<QByteArray>{""};
    QTest::newRow("no files") << QStringList() << QList<QByteArray>();
}

void tst_build_reply::form_1_round_trip()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, data);
    const QByteArray payload = build_reply::form_1(names, data);
    QStringList read_names;
    QList<QByteArray> read_data;
    QVERIFY(bw_test_build_host::decode_form_1(payload, read_names, read_data));
    QCOMPARE(read_names, names);
    QCOMPARE(read_data, data);
    // Pins the exact bytes for one row: the name, the name marker, no content, and the file
    // marker.
    if (names == QStringList{"style.css"})
        QCOMPARE(payload, QByteArray("style.cssbw392_f_name_mrkerbw954_f_marker"));
}

void tst_build_reply::style_data_of_a_folder()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Created out of name order, so that the sorted result expected below can't simply follow the
    // order of creation.
    const QStringList files{"style.txt", "style.q", "back0.png", "background.jpg", "extra.css"};
    for (const QString& name : files)
    {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data of " + name.toUtf8());
    }
    // A subfolder and the file in it must add no element. Opening inner.png for writing is enough
    // to create it.
    QDir().mkpath(folder + QStringLiteral("sub"));
    QFile inner(folder + QStringLiteral("sub/inner.png"));
    QVERIFY(inner.open(QIODevice::WriteOnly));

    const bw_tag_record style(QString::fromUtf8(build_reply::style_data(folder)));
    QStringList names;
    qint64 position = 0;
    for (;;)
    {
        const bw_tag_record item(style.read_tag_at(QStringLiteral("bwf"), position));
        if (item.is_empty())
            break;
        names << item.get_tag(QStringLiteral("bw_nme"));
        QCOMPARE(QByteArray::fromBase64(item.get_tag(QStringLiteral("bw_fdata")).toLatin1()), "data of " + names.last().toUtf8());
    }
    // back0.png comes before background.jpg because 0 sorts ahead of g. The settings files style.q
    // and style.txt are included like the others.
    QCOMPARE(names, (QStringList{"back0.png", "background.jpg", "extra.css", "style.q", "style.txt"}));
}

void tst_build_reply::reply_forms_by_publish_type_data()
{
    QTest::addColumn<QString>("type");
    // Tells which of the two reply forms is expected: the list of files under all_bw792files, or
    // the pack under all_pack_files.
    QTest::addColumn<bool>("packed");
    QTest::newRow("export, type 7") << "7" << false;
    QTest::newRow("preview, type 5") << "5" << false;
    QTest::newRow("publish preview, type 8") << "8" << true;
    QTest::newRow("new version, type 9") << "9" << true;
}

void tst_build_reply::reply_forms_by_publish_type()
{
    QFETCH(QString, type);
    QFETCH(bool, packed);
    main_app_probe app;
    start_message start;
    start.publish_type = type;
    start.screens = QStringList{"<screen_id>s1</screen_id>", "<screen_id>s2</screen_id>"};
    start.content_record = QStringLiteral("<cuid>C1</cuid><screen_list>s1,s2</screen_list>");
    start.style_folder = QStringLiteral(BW_TEST_DATA "/basic/style/");
    // The build has to run to its end inside receive, since the messages are checked as soon as it
    // returns.
    app.receive(start.text());

    // Progress 7 to 10, one per screen, 95, and the reply.
    QCOMPARE(app.sent.size(), 8);
    const bw_tag_record reply(app.sent.last());
    QCOMPARE(reply.get_tag(QStringLiteral("cmd")), QStringLiteral("build_finished"));
    QStringList names;
    QList<QByteArray> data;
    if (!packed)
    {
        // Searching the raw text makes a reply that carries both forms fail as well.
        QVERIFY(!reply.data.contains(QLatin1String("<all_pack_files>")));
        QVERIFY(bw_test_build_host::decode_form_1(reply.get_tag(QStringLiteral("all_bw792files")).toUtf8(), names, data));
        // The control data, the preview control page and the screens
        // information serve a server or the preview server, never an export.
        const bool exported = type == QLatin1String("7");
        // For type 5 the three names must be in the list, for type 7 they must be absent.
        for (const char* name : {"control_data.bwc", "control_preview.html", "screens_info"})
            QCOMPARE(names.contains(QLatin1String(name)), !exported);
    }
    else
    {
        QVERIFY(!reply.data.contains(QLatin1String("<all_bw792files>")));
        // The dotted path reaches into all_pack_files, which holds the pack and the edit files
        // side by side.
        const QByteArray pack = reply.get_tag(QStringLiteral("all_pack_files.pack_bw287files")).toLatin1();
        QVERIFY(bw_test_build_host::read_pack(pack, names, data));
        const bw_tag_record edit(reply.get_tag(QStringLiteral("all_pack_files.edit_46files")));
        // The content record goes back without its administrative elements.
        QCOMPARE(edit.get_tag(QStringLiteral("content_record")), QStringLiteral("<screen_list>s1,s2</screen_list>"));
        // The screens come back in the order they were sent, joined by the separator uld15ve, with
        // none at the end.
        QCOMPARE(edit.get_tag(QStringLiteral("screen_list_data")),
                 QStringLiteral("<screen_id>s1</screen_id>uld15ve<screen_id>s2</screen_id>"));
        // Every file of the style folder, its settings files among them.
        QCOMPARE(edit.get_tag(QStringLiteral("style_data")).count(QStringLiteral("<bwf>")), 5);
        QVERIFY(edit.get_tag(QStringLiteral("style_data")).contains(QLatin1String("<bw_nme>style.txt</bw_nme>")));
    }
    // Whichever form was read, names and contents must equal what the application collected, in
    // the same order.
    QCOMPARE(names, app.m_file_names);
    QCOMPARE(data, app.m_file_data);
    QCOMPARE(names.mid(0, 2), (QStringList{"blank.html", "screen_size.html"}));
}

QTEST_GUILESS_MAIN(tst_build_reply)
#include "tst_build_reply.moc"

// Packs, chunks and the server's synchronisation script, read back by hand:
// the pack's compressed form is checked byte by byte and chunks are cut apart
// here, not with the editor's readers.
#include "bw_encrypt.h"
#include "bw_test_pack_builder.h"
#include "bw_test_server.h"

#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace
{
// Returns what lies between the first opening tag and the next closing tag of the same name. It
// does not count nesting, and a missing or unclosed element gives an empty string, just as an
// empty element does. For example, key "max" in "<max>1</max>" gives "1".
QString tag(const QString& text, const QString& key)
{
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const int from = text.indexOf(open);
    const int to = text.indexOf(QStringLiteral("</") + key + QLatin1Char('>'), from);
    if (from < 0 || to < from)
        return QString();
    return text.mid(from + open.size(), to - from - open.size());
}

// Collects each element of that name in text order. The search resumes behind the closing tag just
// used, so matches never overlap, and an element left unclosed at the end is dropped.
QStringList all(const QString& text, const QString& key)
{
    QStringList values;
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const QString close = QStringLiteral("</") + key + QLatin1Char('>');
    int at = 0;
    for (;;)
    {
        const int from = text.indexOf(open, at);
        if (from < 0)
            break;
        const int to = text.indexOf(close, from);
        if (to < 0)
            break;
        values.append(text.mid(from + open.size(), to - from - open.size()));
        at = to + close.size();
    }
    return values;
}

// Unpacks by hand: base64, a four-byte big-endian length, then zlib.
QString open_pack(const QString& pack, bool* well_formed = nullptr)
{
    const QByteArray bytes = QByteArray::fromBase64(pack.toLatin1());
    // qUncompress() expects the same four-byte length in front of the zlib data, so the decoded
    // bytes go in whole. Data that does not inflate gives an empty result.
    const QByteArray plain = qUncompress(bytes);
    // The size test comes first because the length is read straight from the first four bytes.
    // That length counts the UTF-8 bytes of the plain text, not its characters.
    const bool ok = bytes.size() >= 4 && qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData())) == quint32(plain.size());
    if (well_formed)
        *well_formed = ok;
    return QString::fromUtf8(plain);
}

// Wraps a body that is already enciphered; nothing is enciphered here. The session id is empty for
// the log-on, since the server hands one out only in its reply. No Content-Length is sent, and the
// body closes with the two end marks.
QByteArray request(const QByteArray& body_text, const QByteArray& session_id)
{
    return "POST /bw_station.bw HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "User-Agent: Brenlow-Editor-4.0 <agent_type>bw_editor</agent_type><platform>8</platform>\r\n"
           "Accept: text/xml, text/plain, \r\nSession: <session_id>" + session_id + "</session_id>\r\n"
           "Connection: keep-alive\r\n\r\n<bw_msg>" + body_text + "</bw_msg><bwend><bwend>";
}

// Turns space-separated hex numbers into raw key bytes: "0a ff" becomes the two bytes 0x0a and
// 0xff. A part that is not hex becomes a zero byte rather than an error.
QByteArray key_of_hex(const QByteArray& hex)
{
    QByteArray key;
    for (const QByteArray& part : hex.split(' '))
        key.append(char(part.toUInt(nullptr, 16) & 0xff));
    return key;
}
}

class tst_bw_test_pack_builder : public QObject
{
    Q_OBJECT

    bw_encrypt cipher;

    // A logged-on raw client of the server: requests go out under the session
    // keys, replies come back as deciphered message texts.
    class session
    {
    public:
        QTcpSocket socket;
        // Bytes received and not yet consumed. A reply counts as complete once the end mark
        // <bw_ed_end> is in here.
        QByteArray in;
        // Filled by open() from the log-on reply. Later requests are enciphered with both keys and
        // carry the id, so open() must succeed before ask() or send_only() is used.
        QByteArray key_a, key_b, id;
        // Borrowed from the test object, not owned; it has to outlive the session.
        bw_encrypt* cipher = nullptr;

        // Connects, logs on and takes the session keys and id from the reply. Gives false when the
        // connection or the reply takes longer than five seconds, or when the reply holds no
        // session id.
        bool open(bw_encrypt* c, quint16 port)
        {
            cipher = c;
            // Connected before the socket is opened, so no early bytes are missed. The lambda uses
            // this session's buffer, and the connection ends with the socket, which is a member of
            // the same object.
            QObject::connect(&socket, &QTcpSocket::readyRead, [this] { in += socket.readAll(); });
            socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            if (!socket.waitForConnected(5000))
                return false;
            // The log-on goes out without session keys, because they are known only after its
            // reply.
            socket.write(request(cipher->encrypt_text(QStringLiteral("x<cmd>server_log_on</cmd><username>a</username><password>b</password>")).toLatin1(), QByteArray()));
            // Waiting this way keeps the event loop running, which delivers readyRead and so fills
            // the buffer.
            if (!QTest::qWaitFor([&] { return in.contains("<bw_ed_end>"); }, 5000))
                return false;
            // There are two layers of bw_msg: the outer one holds the cipher text, and the
            // deciphered text carries its own, which is taken off last.
            const QString first = tag(cipher->decrypt_text(tag(QString::fromLatin1(in), QStringLiteral("bw_msg")).toLatin1()), QStringLiteral("bw_msg"));
            in.clear();
            // Each key arrives as enciphered hex text inside the message, which is itself
            // enciphered: it is deciphered once more and then turned into bytes.
            key_a = key_of_hex(cipher->decrypt(tag(first, QStringLiteral("qqverk")).toLatin1()));
            key_b = key_of_hex(cipher->decrypt(tag(first, QStringLiteral("qqhozk")).toLatin1()));
            id = tag(first, QStringLiteral("session_id")).toLatin1();
            return !id.isEmpty();
        }
        // Sends without waiting. If the server does answer, that reply stays in the buffer and the
        // next ask() would take it for its own, so this suits requests that are expected to go
        // unanswered.
        void send_only(const QByteArray& command) { socket.write(request(cipher->encrypt(command, key_a, key_b), id)); }
        // Sends one command and returns the messages of its reply (empty on time-out).
        QStringList ask(const QByteArray& command, int timeout_ms = 5000)
        {
            socket.write(request(cipher->encrypt(command, key_a, key_b), id));
            // A time-out gives an empty list. Callers that read with value() then compare against
            // an empty string instead of indexing outside the list.
            if (!QTest::qWaitFor([&] { return in.contains("<bw_ed_end>"); }, timeout_ms))
                return {};
            // The end mark is 11 characters long, so the cut falls just behind it. Bytes after it
            // stay in the buffer for the next call.
            const int end = in.indexOf("<bw_ed_end>") + 11;
            const QString reply = QString::fromLatin1(in.left(end));
            in.remove(0, end);
            QStringList messages;
            // One reply may carry several messages, each enciphered separately; the answer to
            // send_whole_database, for instance, has two.
            for (const QString& body : all(reply, QStringLiteral("bw_msg")))
                messages.append(tag(QString::fromUtf8(cipher->decrypt(body.toLatin1(), key_a, key_b)), QStringLiteral("bw_msg")));
            return messages;
        }
    };

private slots:
    // QtTest runs this before the tests, so the cipher is ready by the time sessions and builders
    // receive its address.
    void initTestCase() { cipher.initialize(); }

    void pack_format()
    {
        // The second chunk has characters that take two and three bytes in UTF-8, so a length
        // counted in characters would fail the header check.
        const QStringList chunks{QStringLiteral("<bw_chunk><transfer>sync</transfer></bw_chunk>"),
                                 QStringLiteral("<bw_chunk><t>\u00e9\u4e2d</t></bw_chunk>")};
        bool well_formed = false;
        const QString text = open_pack(bw_test_pack_builder::pack(chunks), &well_formed);
        QVERIFY(well_formed);
        QCOMPARE(text, chunks.join(QString()));
        // The builder's own unpack() is compared only after the pack has been opened by hand, so a
        // mistake shared by pack() and unpack() cannot hide.
        QCOMPARE(bw_test_pack_builder::unpack(bw_test_pack_builder::pack(chunks)), text);
        // Only the base64 alphabet with padding at the end: no line breaks, and no angle brackets
        // that would upset the tags around a pack.
        QVERIFY(bw_test_pack_builder::pack(chunks).contains(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+=*$"))));
    }

    void whole_download_data()
    {
        // The last column is the number of table blocks expected: 250 users at 100 a block make 3,
        // 1500 accounts at 1000 a block make 2, and no records make none. The line form travels as
        // an int and is cast back in the test.
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("packs");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("blocks");
        QTest::newRow("no records, settings and positions only") << "users" << 0 << 3 << int(bw_test_sync::line_form::enciphered) << 0;
        QTest::newRow("250 users, plain lines") << "users" << 250 << 3 << int(bw_test_sync::line_form::plain) << 3;
        QTest::newRow("250 users, base64 lines") << "users" << 250 << 3 << int(bw_test_sync::line_form::base64) << 3;
        QTest::newRow("250 users, enciphered lines") << "users" << 250 << 2 << int(bw_test_sync::line_form::enciphered) << 3;
        QTest::newRow("exactly one block") << "content_edit" << 100 << 1 << int(bw_test_sync::line_form::plain) << 1;
        QTest::newRow("accounts hold 1000 a block") << "accounts" << 1500 << 4 << int(bw_test_sync::line_form::enciphered) << 2;
        QTest::newRow("more packs than chunks") << "usergroups" << 5 << 40 << int(bw_test_sync::line_form::plain) << 1;
    }
    void whole_download()
    {
        QFETCH(QString, table);
        QFETCH(int, records);
        QFETCH(int, packs);
        QFETCH(int, form);
        QFETCH(int, blocks);
        bw_test_database db;
        db.fill(table, records, 300);
        // The create and the remove take log numbers 0 and 1. As max must then be 1 for this
        // table, fill() itself can have logged nothing, however many records it made.
        db.create(table, QStringLiteral("<bwid>x-1</bwid><name>made by a change</name>"));
        db.remove(table, QStringLiteral("x-1"));    // logged twice: max 1, the record gone
        bw_test_sync script;
        script.lines = bw_test_sync::line_form(form);
        bw_test_pack_builder builder(&cipher);
        const QStringList made = builder.whole_download(db, packs, script);
        // One settings chunk, one chunk a block, and one position chunk for each of five tables.
        // For 250 users that is 1 + 3 + 5 = 9.
        const int chunk_count = 1 + blocks + 5;
        // No pack may be empty, so the number of chunks caps the number of packs: 5 usergroups
        // give 1 + 1 + 5 = 7 chunks, and asking for 40 packs yields 7.
        QCOMPARE(made.size(), qMin(packs, chunk_count));

        QStringList chunks;
        for (const QString& p : made)
        {
            bool well_formed = false;
            // Chunks are cut out pack by pack, so one split across two packs would be lost here
            // and the count below would not match.
            const QStringList in_pack = all(open_pack(p, &well_formed), QStringLiteral("bw_chunk"));
            QVERIFY(well_formed);
            QVERIFY(!in_pack.isEmpty());
            chunks += in_pack;
        }
        QCOMPARE(chunks.size(), chunk_count);
        // The settings come first, under the number -30. Record blocks count up from 0 and
        // position chunks use -20, so the sign of t_num tells records from the rest.
        QCOMPARE(tag(chunks.first(), QStringLiteral("t_num")), QStringLiteral("-30"));
        QCOMPARE(tag(chunks.first(), QStringLiteral("table_data")), db.settings);

        QStringList read_back;
        const int per_block = bw_test_database::lines_per_block(table);
        for (int n = 0; n < blocks; ++n)
        {
            const QString& c = chunks.at(1 + n);
            QCOMPARE(tag(c, QStringLiteral("transfer")), QStringLiteral("table"));
            QCOMPARE(tag(c, QStringLiteral("table_type")), table);
            QCOMPARE(tag(c, QStringLiteral("t_num")), QString::number(n));
            const QStringList lines = tag(c, QStringLiteral("table_data")).split(QStringLiteral("bwv66qk\n\n"));
            // All blocks but the last are full. With 250 users the third one holds 250 - 2 * 100 =
            // 50 lines; with exactly 100 records the single block holds 100, and no empty block
            // follows.
            QCOMPARE(lines.size(), n < blocks - 1 ? per_block : records - n * per_block);
            for (const QString& line : lines)
            {
                switch (bw_test_sync::line_form(form))
                {
                case bw_test_sync::line_form::plain:
                    read_back.append(line);
                    break;
                case bw_test_sync::line_form::base64:
                    // An angle bracket is not in the base64 alphabet, so finding the tag would
                    // mean the line was sent plain.
                    QVERIFY(!line.contains(QLatin1String("<bwid>")));
                    read_back.append(QString::fromUtf8(QByteArray::fromBase64(line.toLatin1())));
                    break;
                case bw_test_sync::line_form::enciphered:
                    // An enciphered line begins with this ten-character mark, which is not part of
                    // the cipher text and is skipped before deciphering.
                    QVERIFY(line.startsWith(QLatin1String("bw8e334bjn")));
                    read_back.append(cipher.decrypt_text(line.mid(10).toLatin1()));
                    break;
                }
            }
        }
        // Comparing whole lists checks order as well as content: the lines must follow bwids(). It
        // also shows that the removed x-1 is in no block.
        QStringList expected;
        for (const QString& id : db.bwids(table))
            expected.append(db.record(table, id));
        QCOMPARE(read_back, expected);

        const QStringList types = bw_test_database::table_types();
        for (int i = 0; i < 5; ++i)
        {
            // The position chunks follow the settings chunk and all blocks, in the order of
            // table_types().
            const QString& c = chunks.at(1 + blocks + i);
            QCOMPARE(tag(c, QStringLiteral("t_num")), QStringLiteral("-20"));
            QCOMPARE(tag(c, QStringLiteral("table_type")), types.at(i));
            const QString entry = tag(c, QStringLiteral("sync_log"));
            QCOMPARE(tag(entry, QStringLiteral("table_name")), types.at(i));
            QCOMPARE(tag(entry, QStringLiteral("db_name")), db.db_name);
            // A max of -1 stands for a table without logged changes; just the table changed above
            // has reached 1.
            QCOMPARE(tag(entry, QStringLiteral("max")), types.at(i) == table ? QStringLiteral("1") : QStringLiteral("-1"));
            QCOMPARE(tag(entry, QStringLiteral("min")), QStringLiteral("0"));
        }
    }

    // A server that reads the sent sync log may send only some tables whole.
    void whole_download_of_chosen_tables()
    {
        bw_test_database db;
        db.fill(QStringLiteral("users"), 150, 300);
        db.fill(QStringLiteral("accounts"), 10, 300);
        bw_test_sync script;
        script.lines = bw_test_sync::line_form::plain;
        // Naming the tables leaves out the settings and the accounts. The 150 users give two
        // blocks and one position chunk, hence three chunks in all.
        script.whole_tables = QStringList{QStringLiteral("users")};
        bw_test_pack_builder builder(&cipher);
        QStringList chunks;
        for (const QString& p : builder.whole_download(db, 1, script))
            chunks += all(open_pack(p), QStringLiteral("bw_chunk"));
        QCOMPARE(chunks.size(), 3);
        for (const QString& c : chunks)
            QCOMPARE(tag(c, QStringLiteral("table_type")), QStringLiteral("users"));
        QCOMPARE(tag(chunks.at(0), QStringLiteral("t_num")), QStringLiteral("0"));
        QCOMPARE(tag(chunks.at(1), QStringLiteral("t_num")), QStringLiteral("1"));
        QCOMPARE(tag(chunks.at(2), QStringLiteral("t_num")), QStringLiteral("-20"));
    }

    void change_log()
    {
        bw_test_database db;
        // Log numbers run separately for each table from 0, so -1 means nothing is logged yet. The
        // users below go through 0, 1, 2 and 3, while accounts and settings each start at 0.
        QCOMPARE(db.max(QStringLiteral("users")), -1);
        QCOMPARE(db.create(QStringLiteral("users"), QStringLiteral("<bwid>u-1</bwid><email>a@b</email><name><first>A</first></name>")), 0);
        // A dotted name reaches a nested element: name.first replaces the first name inside name.
        // The bwid is not among the changed tags and stays as it was.
        QCOMPARE(db.change(QStringLiteral("users"), QStringLiteral("u-1"), {QStringLiteral("email"), QStringLiteral("name.first")},
                           QStringLiteral("<email>c@d</email><name><first>Z</first></name>")),
                 1);
        QCOMPARE(db.record(QStringLiteral("users"), QStringLiteral("u-1")),
                 QStringLiteral("<bwid>u-1</bwid><email>c@d</email><name><first>Z</first></name>"));
        QCOMPARE(db.create(QStringLiteral("accounts"), QStringLiteral("<bwid>ac-1</bwid>")), 0);
        QCOMPARE(db.remove(QStringLiteral("users"), QStringLiteral("u-1")), 2);
        QCOMPARE(db.count(QStringLiteral("users")), 0);
        // A settings change replaces the named element and leaves the others, which the length
        // check at the end of this test confirms. It is logged under the fixed id settings-0001.
        QCOMPARE(db.change_settings({QStringLiteral("service_name")}, QStringLiteral("<service_name>New</service_name>")), 0);
        QCOMPARE(tag(db.settings, QStringLiteral("service_name")), QStringLiteral("New"));
        QCOMPARE(db.change_at(QStringLiteral("settings"), 0).bwid, QStringLiteral("settings-0001"));
        // The entry is logged as given, although its id differs from the one in its data, and
        // takes the next number, 3.
        QCOMPARE(db.log_raw(QStringLiteral("users"), QStringLiteral("../../x"), {QStringLiteral("bwid")}, QStringLiteral("<bwid>u-2</bwid>")), 3);
        QCOMPARE(db.max(QStringLiteral("users")), 3);
        // Asking for a number that was never logged gives an entry whose log_num is -1.
        QCOMPARE(db.change_at(QStringLiteral("users"), 9).log_num, -1);
        // A removal is logged as the single tag delete_record with empty data, so whoever reads
        // the log must look at the tag and not at the data.
        QCOMPARE(db.change_at(QStringLiteral("users"), 2).item(),
                 QStringLiteral("<bwid>u-1</bwid><log_num>2</log_num><tags_changed><tag>delete_record</tag></tags_changed><data_changed></data_changed>"));
        QVERIFY(db.settings.size() > 200);
    }

    void sync_update_message()
    {
        bw_test_database db;
        for (int i = 0; i < 9; ++i)
            db.create(QStringLiteral("users"), QStringLiteral("<bwid>u-%1</bwid>").arg(i));
        // Nine creates give the log numbers 0 to 8, so 7 and 8 exist and 42 does not. The repeated
        // 7 must come out twice, in the order asked for.
        const QString m = bw_test_pack_builder::sync_update_message(db, QStringLiteral("users"), {7, 8, 7, 42});
        QCOMPARE(tag(m, QStringLiteral("cmd")), QStringLiteral("sync_update"));
        const QStringList chunks = all(open_pack(tag(m, QStringLiteral("bw_data"))), QStringLiteral("bw_chunk"));
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(tag(chunks.first(), QStringLiteral("transfer")), QStringLiteral("sync"));
        QCOMPARE(tag(chunks.first(), QStringLiteral("sync_type")), QStringLiteral("users"));
        QCOMPARE(tag(chunks.first(), QStringLiteral("bw_db_name")), db.db_name);
        QStringList numbers;
        for (const QString& item : all(chunks.first(), QStringLiteral("bw_sync_data")))
            numbers.append(tag(item, QStringLiteral("log_num")));
        QCOMPARE(numbers, (QStringList{"7", "8", "7"}));   // the unknown 42 left out
        QCOMPARE(bw_test_pack_builder::min_item(4), QStringLiteral("<bwid>min</bwid><min>4</min>"));
    }

    void server_whole_download_data()
    {
        // Each row plays one fault on a single pack; the enum is passed as an int and cast back in
        // the test.
        QTest::addColumn<int>("fault");
        QTest::newRow("no fault") << int(bw_test_pack_fault::none);
        QTest::newRow("wrong number") << int(bw_test_pack_fault::wrong_number);
        QTest::newRow("unprocessable") << int(bw_test_pack_fault::unprocessable);
        QTest::newRow("not compressed") << int(bw_test_pack_fault::not_compressed);
        QTest::newRow("claims almost 2 GB") << int(bw_test_pack_fault::huge_claim);
        QTest::newRow("inflates to 8 MB") << int(bw_test_pack_fault::bomb);
        QTest::newRow("silence") << int(bw_test_pack_fault::silence);
    }
    void server_whole_download()
    {
        QFETCH(int, fault);
        bw_test_server server;
        QVERIFY(server.start());
        server.database().fill(QStringLiteral("users"), 450, 200);
        server.sync().packs = 4;
        // The fault belongs to pack 1 and strikes its first request only; the repeat must bring
        // the proper pack. Packs 0, 2 and 3 come whole at once.
        server.sync().faults.insert(1, bw_test_pack_fault(fault));
        server.sync().bomb_size = 8 * 1024 * 1024;
        session s;
        QVERIFY(s.open(&cipher, server.port()));
        // Both messages arrive in one reply: first the notice that the packs are being prepared,
        // then how many there are.
        const QStringList prepared = s.ask("<cmd>send_whole_database</cmd><editor_sync_data><last_sync>1</last_sync></editor_sync_data>");
        QCOMPARE(prepared.size(), 2);
        QCOMPARE(tag(prepared.at(0), QStringLiteral("cmd")), QStringLiteral("sync_request_being_prepared"));
        QCOMPARE(tag(prepared.at(1), QStringLiteral("cmd")), QStringLiteral("download_packets_available"));
        QCOMPARE(tag(prepared.at(1), QStringLiteral("number_of_packs")), QStringLiteral("4"));

        QStringList users;
        for (int n = 0; n < 4; ++n)
        {
            const QByteArray ask_for = "<cmd>send_pack</cmd><pack_number>" + QByteArray::number(n) + "</pack_number>";
            // A silent server would make ask() wait out its full time, so the request is sent
            // without waiting.
            const bool silent = n == 1 && bw_test_pack_fault(fault) == bw_test_pack_fault::silence;
            QStringList reply;
            if (silent)
                s.send_only(ask_for);   // unanswered: the next reply is that of the repeat below
            else
                reply = s.ask(ask_for);
            if (n == 1 && bw_test_pack_fault(fault) != bw_test_pack_fault::none)
            {
                if (!silent)
                {
                    QCOMPARE(reply.size(), 1);
                    const QString pack = tag(reply.first(), QStringLiteral("bw_data"));
                    if (bw_test_pack_fault(fault) == bw_test_pack_fault::wrong_number)
                        QCOMPARE(tag(reply.first(), QStringLiteral("pack_number")), QStringLiteral("2"));
                    else if (bw_test_pack_fault(fault) == bw_test_pack_fault::unprocessable)
                        QCOMPARE(tag(open_pack(pack), QStringLiteral("transfer")), QStringLiteral("unknown"));
                    else if (bw_test_pack_fault(fault) == bw_test_pack_fault::huge_claim)
                        QCOMPARE(QByteArray::fromBase64(pack.toLatin1()).left(4), QByteArray("\x7f\xf0\x00\x00", 4));
                    else if (bw_test_pack_fault(fault) == bw_test_pack_fault::bomb)
                    {
                        // The pack is small on the wire, below 100 KB of base64, yet inflates to
                        // the 8 MB set as bomb_size above.
                        QVERIFY(pack.size() < 100 * 1024);
                        QCOMPARE(qUncompress(QByteArray::fromBase64(pack.toLatin1())).size(), 8 * 1024 * 1024);
                    }
                    else
                    {
                        // What remains is the uncompressed case: the header claims 0x20, that is
                        // 32 bytes, but the data behind it does not inflate, so opening the pack
                        // gives nothing.
                        QCOMPARE(QByteArray::fromBase64(pack.toLatin1()).left(4), QByteArray("\0\0\0\x20", 4));
                        QVERIFY(open_pack(pack).isEmpty());
                    }
                }
                // Asked again, the pack comes whole.
                reply = s.ask("<cmd>send_pack</cmd><pack_number>1</pack_number>");
            }
            // From here on the reply is the good one, either the first answer or that of the
            // repeat, so both paths meet the same checks.
            QCOMPARE(reply.size(), 1);
            QCOMPARE(tag(reply.first(), QStringLiteral("cmd")), QStringLiteral("data_package"));
            QCOMPARE(tag(reply.first(), QStringLiteral("pack_number")), QString::number(n));
            // The position chunk for users names the same table but has t_num -20, so the test for
            // 0 or more keeps it out of the record lines.
            for (const QString& chunk : all(open_pack(tag(reply.first(), QStringLiteral("bw_data"))), QStringLiteral("bw_chunk")))
                if (tag(chunk, QStringLiteral("table_type")) == QLatin1String("users") && tag(chunk, QStringLiteral("t_num")).toInt() >= 0)
                    for (const QString& line : tag(chunk, QStringLiteral("table_data")).split(QStringLiteral("bwv66qk\n\n")))
                        users.append(cipher.decrypt_text(line.mid(10).toLatin1()));
        }
        // Exactly 450 shows that pack 1 was counted once: lines are gathered from the good reply,
        // never from the spoiled one.
        QCOMPARE(users.size(), 450);
        QCOMPARE(users.first(), server.database().record(QStringLiteral("users"), server.database().bwids(QStringLiteral("users")).first()));
        // Packs are numbered from 0, so with four packs the number 4 is the first beyond the end.
        // The server answers with an error, and the status request after it shows that the session
        // still works.
        const QStringList beyond = s.ask("<cmd>send_pack</cmd><pack_number>4</pack_number>");
        QCOMPARE(tag(beyond.value(0), QStringLiteral("cmd")), QStringLiteral("error"));
        QCOMPARE(tag(s.ask("<cmd>send_status_info</cmd>").value(0), QStringLiteral("cmd")), QStringLiteral("status_information"));
    }

    void server_sync_and_missing_changes()
    {
        bw_test_server server;
        QVERIFY(server.start());
        bw_test_database& db = server.database();
        // These creates take the log numbers 0 to 4 for users, and the settings change below takes
        // 0 for settings.
        for (int i = 0; i < 5; ++i)
            db.create(QStringLiteral("users"), QStringLiteral("<bwid>u-%1</bwid><n>%1</n>").arg(i));
        db.change_settings({QStringLiteral("time_zone")}, QStringLiteral("<time_zone>CET</time_zone>"));
        server.sync().packs = 1;
        session s;
        QVERIFY(s.open(&cipher, server.port()));
        // Builds what an editor reports on a sync: the highest log number it holds for each of the
        // two tables, where -1 means none.
        auto positions = [&](int users_max, int settings_max) {
            return "<editor_sync_data>" + bw_test_pack_builder::sync_log_entry(db.db_name, QStringLiteral("users"), users_max).toUtf8()
                   + bw_test_pack_builder::sync_log_entry(db.db_name, QStringLiteral("settings"), settings_max).toUtf8()
                   + "<last_sync>20240101000000</last_sync><sync_edit_data>2</sync_edit_data></editor_sync_data>";
        };
        // An editor at 2 lacks the user changes 3 and 4. Its settings are current at 0, so a
        // single chunk comes, with nothing for the settings.
        QStringList reply = s.ask("<cmd>sync_database</cmd>" + positions(2, 0));
        QCOMPARE(tag(reply.value(1), QStringLiteral("number_of_packs")), QStringLiteral("1"));
        reply = s.ask("<cmd>send_pack</cmd><pack_number>0</pack_number>");
        const QStringList chunks = all(open_pack(tag(reply.value(0), QStringLiteral("bw_data"))), QStringLiteral("bw_chunk"));
        QCOMPARE(chunks.size(), 1);
        QStringList numbers;
        for (const QString& item : all(chunks.first(), QStringLiteral("bw_sync_data")))
            numbers.append(tag(item, QStringLiteral("log_num")));
        QCOMPARE(numbers, (QStringList{"3", "4"}));

        // Now the users are current and the settings are not, so the one pack must be about the
        // settings.
        reply = s.ask("<cmd>sync_database</cmd>" + positions(4, -1));
        QCOMPARE(tag(reply.value(1), QStringLiteral("number_of_packs")), QStringLiteral("1"));
        reply = s.ask("<cmd>send_pack</cmd><pack_number>0</pack_number>");
        QCOMPARE(tag(open_pack(tag(reply.value(0), QStringLiteral("bw_data"))), QStringLiteral("sync_type")), QStringLiteral("settings"));

        // Current in both tables: the server still answers, announcing no packs at all.
        reply = s.ask("<cmd>sync_database</cmd>" + positions(4, 0));
        QCOMPARE(tag(reply.value(1), QStringLiteral("number_of_packs")), QStringLiteral("0"));

        // Packs a test plays as they stand, once.
        server.set_packs({QStringLiteral("first"), QStringLiteral("second")});
        // The same positions gave no packs a moment ago, so the count of two can come only from
        // the packs set by hand. Their text is no valid pack, which shows that the server passes
        // it on without looking inside.
        reply = s.ask("<cmd>sync_database</cmd>" + positions(4, 0));
        QCOMPARE(tag(reply.value(1), QStringLiteral("number_of_packs")), QStringLiteral("2"));
        QCOMPARE(tag(s.ask("<cmd>send_pack</cmd><pack_number>1</pack_number>").value(0), QStringLiteral("bw_data")), QStringLiteral("second"));
        // The played packs are used up by one sync, and this one is worked out from the log again.
        reply = s.ask("<cmd>sync_database</cmd>" + positions(4, 0));
        QCOMPARE(tag(reply.value(1), QStringLiteral("number_of_packs")), QStringLiteral("0"));

        // Change 99 was never logged, so the reply has chunks for 1 and 3 and says nothing of the
        // third.
        reply = s.ask("<cmd>missing_sync_data</cmd><miss_list><table_name>users</table_name><bw_db_name>" + db.db_name.toUtf8()
                      + "</bw_db_name><missing>1,3,99</missing></miss_list>");
        QCOMPARE(tag(reply.value(0), QStringLiteral("cmd")), QStringLiteral("sync_missing_data"));
        // These chunks stand directly in the message, not in a compressed pack, so they are cut
        // out without open_pack().
        const QStringList missing = all(reply.value(0), QStringLiteral("bw_chunk"));
        QCOMPARE(missing.size(), 2);
        QCOMPARE(tag(missing.at(0), QStringLiteral("log_num")), QStringLiteral("1"));
        QCOMPARE(tag(missing.at(1), QStringLiteral("log_num")), QStringLiteral("3"));
        QCOMPARE(tag(missing.at(1), QStringLiteral("sync_type")), QStringLiteral("users"));
        QCOMPARE(tag(missing.at(1), QStringLiteral("bw_db_name")), db.db_name);
        QCOMPARE(tag(missing.at(1), QStringLiteral("data_changed")), QStringLiteral("<bwid>u-3</bwid><n>3</n>"));
    }
};

// No window system is needed; the application object is still there to run the event loop the
// sockets depend on.
QTEST_GUILESS_MAIN(tst_bw_test_pack_builder)
#include "tst_bw_test_pack_builder.moc"

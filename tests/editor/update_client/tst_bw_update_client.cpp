// The update check: the main window asks a small HTTP stand-in on the
// loopback, which answers from a table of replies; for each reply, whether the
// user is asked, which address the desktop is told to open, and what is kept
// as the last version checked.

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "bw4editor.h"
#include "bw_encrypt.h"
#include "bw_tag_record.h"
#include "bw_update_client.h"
#include "editor_folder_files.h"
#include "editor_version.h"

namespace
{
// What the desktop was asked to open.
class url_catcher : public QObject
{
    Q_OBJECT

public:
    // One catcher serves the whole test run, so init() empties this list before each row;
    // otherwise the size check in replies() would count addresses left by earlier rows.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this slot by the name "open" at run time, so renaming it or changing
    // its QUrl parameter still compiles but breaks the catching.
    void open(const QUrl& url) { opened.append(url); }
};

// Answers every question box that comes up with the chosen button and keeps
// what it asked.
class question_answerer : public QObject
{
    Q_OBJECT

public:
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList asked;   // title | text | default button

    question_answerer()
    {
        // A modal question box runs its own event loop, in which this timer keeps firing. That is
        // how a click can reach the box while the code that opened it is still waiting for the
        // answer.
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &question_answerer::look);
        timer.start();
    }

private:
    QTimer timer;

    void look()
    {
        // With no modal window, or with one that is not a message box, the cast gives null and the
        // tick does nothing.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The text is taken before the click, since the click closes the box. The default button
        // is part of it, so a test can tell which answer a bare Enter would give.
        asked.append(box->windowTitle() + QLatin1Char('|') + box->text() +
                     (box->defaultButton() == box->button(QMessageBox::Yes) ? QStringLiteral("|Yes")
                                                                            : QStringLiteral("|No")));
        if (QAbstractButton* button = box->button(answer))
            button->click();
    }
};

// The update service's stand-in: one connection at a time, the request
// recorded, the reply written when the test says so.
class http_stand_in : public QObject
{
    Q_OBJECT

public:
    QTcpServer server;
    // A QPointer turns null when the socket is deleted, so write() then does nothing instead of
    // using a dead pointer.
    QPointer<QTcpSocket> peer;
    // Bytes from successive connections pile up here, so a test that runs a second check has to
    // clear it first.
    QByteArray request;
    int connections = 0;

    http_stand_in()
    {
        // Port 0 lets the system pick a free port. The tests read it back with serverPort() and
        // put it in the specification, so no fixed port can clash with another program.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                peer = socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { request += socket->readAll(); });
            }
        });
    }

    // A blank line ends the headers of an HTTP request and a GET carries no body, so this ending
    // means that the whole request is in.
    bool request_complete() const { return request.endsWith("\r\n\r\n"); }

    void write(const QByteArray& bytes)
    {
        if (peer) {
            peer->write(bytes);
            // Pushes the bytes to the system now rather than at a later turn of the event loop,
            // which helps to keep the chunks of a reply apart.
            peer->flush();
        }
    }
};
}

class tst_bw_update_client : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir program_dir;
    QTemporaryDir database_dir;
    QString installed_specification;
    // Holds the specification as installed, not the altered copy the window reads. Expected
    // titles, questions and markers come from here, so a change of wording there needs no change
    // in the tests.
    bw_tag_record installed;
    bw_encrypt cipher;
    std::unique_ptr<http_stand_in> stand_in;
    std::unique_ptr<bw4editor> window;
    url_catcher catcher;
    // init() deletes this folder with all its contents before each row, so nothing a test needs
    // can be kept here from one row to the next.
    QString data_folder;

    QString program_folder() const { return program_dir.path() + QLatin1Char('/'); }

    // The installed specification with the update service moved to the stand-in;
    // the first element of a key is the one read.
    void write_specification(quint16 port, int time_limit)
    {
        // The settings go in front of the installed text, so they win over the elements of the
        // same name further down without those having to be removed.
        const QString settings = QStringLiteral("<update_host>127.0.0.1</update_host><update_port>") +
                                 QString::number(port) + QStringLiteral("</update_port><update_time_limit>") +
                                 QString::number(time_limit) + QStringLiteral("</update_time_limit>\n");
        // Leaves specification.txt as the only form of the specification in the program folder.
        // The result is ignored because the file need not exist.
        QFile::remove(program_folder() + QStringLiteral("specification.bwc"));
        // A QVERIFY that fails in a helper returns from the helper only: the test is marked as
        // failed, but its caller runs on.
        QVERIFY(write_file(program_folder() + QStringLiteral("specification.txt"),
                           (settings + installed_specification).toUtf8()));
    }

    void open_window()
    {
        window.reset(new bw4editor(nullptr, Qt::Window, database_dir.path() + QLatin1Char('/'),
                                   QRect(0, 0, 1280, 1024)));
    }

    QString expected_request() const
    {
        // The text is compared as a whole, so the order and spelling of the headers count. The
        // installation id comes from the window, so open_window() has to run first.
        return QStringLiteral("GET /ed_version.xml?") + window->installation_id.data +
               QStringLiteral(" HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: bw4editor\r\nAccept: text/html\r\n"
                              "Accept-Language: en-gb,en;\r\nAccept-Charset: utf-8\r\nConnection: keep-alive\r\n\r\n");
    }

    // A version record as the update service writes it, behind HTTP headers.
    QByteArray reply(const QString& version, const QString& link = QStringLiteral("https://brenlow.example/download"),
                     const QString& company = QString(), const QString& product = QStringLiteral("Editor"),
                     const QString& info = QString())
    {
        // Both marker elements take their names from the installed specification. reply()
        // enciphers this text when the caller passes no info of its own.
        const QString genuine_info = QLatin1Char('<') + installed.get_tag(QStringLiteral("update_first_marker")) +
                                     QStringLiteral(">4.4</") + installed.get_tag(QStringLiteral("update_first_marker")) +
                                     QStringLiteral("><") + installed.get_tag(QStringLiteral("update_second_marker")) +
                                     QStringLiteral(">editor</") +
                                     installed.get_tag(QStringLiteral("update_second_marker")) + QLatin1Char('>');
        // A null company or info stands for the genuine value; anything else is written as given.
        // With QString() the company is the installed one, with "Someone Else" it is that text.
        // The link has no such rule: a null link gives an empty element.
        const QByteArray body =
            (QStringLiteral("<update_information><company>") +
             (company.isNull() ? installed.get_tag(QStringLiteral("update_company")) : company) +
             QStringLiteral("</company><product>") + product + QStringLiteral("</product><latest_version>") + version +
             QStringLiteral("</latest_version><encrypted_version_info>") +
             (info.isNull() ? cipher.encrypt_text(genuine_info) : info) +
             QStringLiteral("</encrypted_version_info><win><link>") + link +
             QStringLiteral("</link></win></update_information>"))
                .toUtf8();
        // The length is taken after the conversion to UTF-8, since Content-Length counts bytes and
        // not characters.
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    }

    QString stored_last_version() const
    {
        QFile file(data_folder + QStringLiteral("last_version_checked"));
        // A missing file gives a null string, which QCOMPARE treats as equal to an empty one. A
        // test that needs to know that no file was written has to ask for its existence.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(program_dir.isValid() && database_dir.isValid());
        const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QVERIFY(copy_cipher_table(program_folder()));
        bw_tag_record::set_program_folder(program_dir.path());
        // Read from beside the test program, because write_specification() puts its altered copy
        // in the temporary program folder.
        installed.read_text_file(bin + QStringLiteral("specification.txt"));
        installed_specification = installed.data;
        QVERIFY(!installed.get_tag(QStringLiteral("update_company")).isEmpty());
        QVERIFY(!installed.get_tag(QStringLiteral("update_first_marker")).isEmpty());
        QVERIFY(!installed.get_tag(QStringLiteral("update_second_marker")).isEmpty());
        // The tests replace this limit with their own, so this is the one place where the
        // installed value itself is checked.
        QVERIFY(installed.get_tag_int(QStringLiteral("update_time_limit")) > 0);
        cipher.initialize();
        data_folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/");

        // The schemes that must not be opened are caught too: if the editor did open such a link,
        // the test would see it and the desktop would not act on it. A row with a new scheme needs
        // that scheme here and in cleanupTestCase().
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    }

    void cleanupTestCase()
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        bw_tag_record::set_program_folder(QString());
    }

    void init()
    {
        catcher.opened.clear();
        QDir(data_folder).removeRecursively();
        QVERIFY(QDir().mkpath(data_folder));
        const QString configuration = QStringLiteral("<not_first_run>1</not_first_run>"
                                                     "<do_not_check_for_updates>1</do_not_check_for_updates>");
        // This file is stored enciphered, so it depends on the cipher that initTestCase() has set
        // up.
        QVERIFY(write_file(data_folder + QStringLiteral("configuration.bwc"), cipher.encrypt_text(configuration).toUtf8()));
        QVERIFY(write_file(program_folder() + QStringLiteral("settings.txt"), settings_file_text(database_dir.path())));
        QVERIFY(write_file(program_folder() + QStringLiteral("ports.txt"), ports_file_text()));
        // Each row gets a new port, an empty request and a connection count of zero, which is why
        // the specification is written in each test and not once for all.
        stand_in.reset(new http_stand_in);
        QVERIFY(stand_in->server.isListening());
    }

    void cleanup()
    {
        window.reset();
        stand_in.reset();
    }

    void replies_data()
    {
        // The values of each row follow the order of these columns. An empty last_before means
        // that no file is written beforehand, and an empty opened means that no address may reach
        // the desktop.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("last_before");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("last_after");

        const QString download = QStringLiteral("https://brenlow.example/download");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        using chunks = QList<QByteArray>;

        QTest::newRow("newer, answered yes") << chunks{reply("4.4.000")} << QString() << yes << true << download
                                             << QStringLiteral("4.4.000");
        // Answering no still stores the version, so the user is not asked about it again.
        QTest::newRow("newer, answered no")
            << chunks{reply("4.4.000")} << QString() << no << true << QString() << QStringLiteral("4.4.000");
        // Compared as numbers, 10 is above 3; compared as text, "4.10" would sort before "4.3" and
        // the update would be missed.
        QTest::newRow("newer by number though not by text") << chunks{reply("4.10.000")} << QString() << yes << true
                                                            << download << QStringLiteral("4.10.000");
        QTest::newRow("newer, plain http link")
            << chunks{reply("4.4.000", QStringLiteral("http://brenlow.example/download"))} << QString() << yes << true
            << QStringLiteral("http://brenlow.example/download") << QStringLiteral("4.4.000");
        QTest::newRow("newer than the last one checked") << chunks{reply("4.5.000")} << QStringLiteral("4.4.000") << yes
                                                         << true << download << QStringLiteral("4.5.000");
        // Ours is the version text the editor also logs on with.
        QTest::newRow("equal to ours") << chunks{reply(editor_version)} << QString() << yes << false << QString()
                                       << QString();
        QTest::newRow("one part above ours") << chunks{reply(editor_version + QStringLiteral(".1"))} << QString() << yes
                                             << true << download << editor_version + QStringLiteral(".1");
        // Missing parts count as zero, so 4.3 equals 4.3.000. This row and the others with literal
        // versions are tied to the value of editor_version and have to move when it does.
        QTest::newRow("equal to ours, written shorter")
            << chunks{reply("4.3")} << QString() << yes << false << QString() << QString();
        QTest::newRow("older than ours") << chunks{reply("4.2.999")} << QString() << yes << false << QString()
                                         << QString();
        // The text is refused as a whole, although it starts with a newer number, and nothing is
        // stored.
        QTest::newRow("not a version number")
            << chunks{reply("4.4.000-beta")} << QString() << yes << false << QString() << QString();
        // A reply that is not recognised as genuine leaves no version behind, unlike a genuine one
        // with an unusable link, so a later proper reply for 4.4.000 would still be asked about.
        QTest::newRow("wrong company")
            << chunks{reply("4.4.000", download, QStringLiteral("Someone Else"))} << QString() << yes << false
            << QString() << QString();
        QTest::newRow("wrong product")
            << chunks{reply("4.4.000", download, QString(), QStringLiteral("Player"))} << QString() << yes << false
            << QString() << QString();
        QTest::newRow("markers missing")
            << chunks{reply("4.4.000", download, QString(), QStringLiteral("Editor"),
                            cipher.encrypt_text(QStringLiteral("<release>4.4</release>")))}
            << QString() << yes << false << QString() << QString();
        QTest::newRow("one marker only")
            << chunks{reply("4.4.000", download, QString(), QStringLiteral("Editor"),
                            cipher.encrypt_text(QLatin1Char('<') + installed.get_tag(QStringLiteral("update_first_marker")) +
                                                QLatin1Char('>')))}
            << QString() << yes << false << QString() << QString();
        QTest::newRow("markers not enciphered")
            << chunks{reply("4.4.000", download, QString(), QStringLiteral("Editor"),
                            QLatin1Char('<') + installed.get_tag(QStringLiteral("update_first_marker")) +
                                QStringLiteral("><") + installed.get_tag(QStringLiteral("update_second_marker")) +
                                QLatin1Char('>'))}
            << QString() << yes << false << QString() << QString();
        QTest::newRow("equal to the last one checked") << chunks{reply("4.4.000")} << QStringLiteral("4.4.000") << yes
                                                       << false << QString() << QStringLiteral("4.4.000");
        QTest::newRow("empty link") << chunks{reply("4.4.000", QString())} << QString() << yes << false << QString()
                                    << QStringLiteral("4.4.000");
        // A link that is no web address is never opened; the version is
        // still noted, so the same reply is not looked at again.
        QTest::newRow("link to a local file")
            << chunks{reply("4.4.000", QStringLiteral("file:///etc/passwd"))} << QString() << yes << false << QString()
            << QStringLiteral("4.4.000");
        QTest::newRow("link of another scheme")
            << chunks{reply("4.4.000", QStringLiteral("ftp://brenlow.example/editor.exe"))} << QString() << yes << false
            << QString() << QStringLiteral("4.4.000");
        // This parses as a URL with the scheme https and an empty host, so a check of the scheme
        // alone would let it through.
        QTest::newRow("link without a host")
            << chunks{reply("4.4.000", QStringLiteral("https:editor.exe"))} << QString() << yes << false << QString()
            << QStringLiteral("4.4.000");

        const QByteArray whole = reply("4.4.000");
        // The end marker is 21 characters long, so the first chunk stops after "update_in" and the
        // second brings "formation" and the closing bracket. Neither chunk holds the marker by
        // itself; it is found only if the search covers the joined text.
        const int split = whole.size() - 10;   // inside "</update_information>"
        QTest::newRow("end marker split across reads")
            << chunks{whole.left(split), whole.mid(split)} << QString() << yes << true << download
            << QStringLiteral("4.4.000");
        QTest::newRow("never ending") << chunks{whole.left(split)} << QString() << yes << false << QString() << QString();
        // The headers take 19 bytes and the padding fills the limit by itself, so the first chunk
        // is 19 bytes too long. The good record after it must not count any more.
        QTest::newRow("longer than the limit, a good record after the limit")
            << chunks{QByteArray("HTTP/1.1 200 OK\r\n\r\n") + QByteArray(int(bw_update_client::reply_limit), ' '),
                      whole}
            << QString() << yes << false << QString() << QString();
    }

    void replies()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, last_before);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QString, opened);
        QFETCH(QString, last_after);

        write_specification(stand_in->server.serverPort(), 300);
        if (!last_before.isEmpty())
            QVERIFY(write_file(data_folder + QStringLiteral("last_version_checked"), last_before.toUtf8()));
        open_window();
        // Shows that the window took the stored version from the file, which therefore has to be
        // written before open_window().
        QCOMPARE(window->last_version_checked.data, last_before);
        question_answerer answerer;
        answerer.answer = static_cast<QMessageBox::StandardButton>(answer);

        // The method is called by name, so it has to stay a slot or be marked invokable; otherwise
        // invokeMethod returns false and the test fails here.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "check_for_update"));
        QVERIFY(window->update_client);
        QTRY_VERIFY(stand_in->request_complete());
        QCOMPARE(QString::fromUtf8(stand_in->request), expected_request());

        // Each chunk is written once the one before it has been read, so the
        // editor sees them in separate reads.
        qint64 sent = 0;
        for (int i = 0; i < chunks.size(); ++i) {
            stand_in->write(chunks.at(i));
            sent += chunks.at(i).size();
            // The buffer holds everything read so far, so it is compared with the running total.
            // There is no wait after the last chunk, as the check may already be over, nor once
            // the total has passed the limit, as the buffer never grows that far.
            if (i + 1 < chunks.size() && sent <= bw_update_client::reply_limit)
                QTRY_COMPARE(qint64(window->update_buffer.size()), sent);
        }

        // Every reply ends the check: by its end marker, by the reply limit
        // or by the time limit.
        QTRY_VERIFY_WITH_TIMEOUT(!window->update_client, 10000);
        QVERIFY(window->update_buffer.size() <= bw_update_client::reply_limit);

        // The count is compared, not just whether a question came, so a second box for the same
        // reply would fail too.
        QCOMPARE(answerer.asked.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(answerer.asked.first(), installed.get_tag(QStringLiteral("application_title")) +
                                                 QLatin1Char('|') + installed.get_tag(QStringLiteral("update_question")) +
                                                 QStringLiteral("|Yes"));
        QCOMPARE(catcher.opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(catcher.opened.first(), QUrl(opened));
        // The version is checked both in the window and on disk, since the one governs the next
        // check in this session and the other is what the next start finds.
        QCOMPARE(window->last_version_checked.data, last_after);
        QCOMPARE(stored_last_version(), last_after);
    }

    void the_same_version_is_asked_about_once()
    {
        write_specification(stand_in->server.serverPort(), 300);
        open_window();
        question_answerer answerer;
        answerer.answer = QMessageBox::No;
        for (int run = 0; run < 2; ++run) {
            // Without this the first run's request would still end in a blank line, and the wait
            // below would pass before the second request had arrived.
            stand_in->request.clear();
            QVERIFY(QMetaObject::invokeMethod(window.get(), "check_for_update"));
            QTRY_VERIFY(stand_in->request_complete());
            stand_in->write(reply("4.4.000"));
            // The second run may start only when the first check is gone, because a call during a
            // running check starts no new one.
            QTRY_VERIFY(!window->update_client);
        }
        QCOMPARE(answerer.asked.size(), 1);
        QCOMPARE(stored_last_version(), QStringLiteral("4.4.000"));
    }

    void one_check_at_a_time()
    {
        write_specification(stand_in->server.serverPort(), 300);
        open_window();
        QVERIFY(QMetaObject::invokeMethod(window.get(), "check_for_update"));
        // Keeps hold of the first client, so that the comparison below shows that the second call
        // neither replaced nor removed it.
        const QPointer<bw_update_client> first = window->update_client;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "check_for_update"));
        QCOMPARE(window->update_client, first);
        QTRY_VERIFY(stand_in->request_complete());
        QCOMPARE(stand_in->connections, 1);
        // No reply is written in this test, so the check ends by its time limit.
        QTRY_VERIFY(!window->update_client);
    }

    void nobody_listening_yields_nothing()
    {
        const quint16 port = stand_in->server.serverPort();
        stand_in.reset();
        write_specification(port, 300);
        open_window();
        question_answerer answerer;
        QVERIFY(QMetaObject::invokeMethod(window.get(), "check_for_update"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->update_client, 10000);
        QVERIFY(answerer.asked.isEmpty());
        QVERIFY(catcher.opened.isEmpty());
        QVERIFY(!QFileInfo::exists(data_folder + QStringLiteral("last_version_checked")));
    }

    // The editor's log is written only when its file exists; a check that
    // cannot reach the service is an ordinary offline start and says nothing.
    void what_an_ended_check_logs_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("logged");
        QTest::newRow("nobody listening") << "absent" << false;
        QTest::newRow("closed without a reply") << "closes" << false;
        QTest::newRow("connected and never finished") << "stalls" << true;
    }

    void what_an_ended_check_logs()
    {
        QFETCH(QString, peer);
        QFETCH(bool, logged);
        const QString log_path = data_folder + QStringLiteral("logs/editor.log");
        QVERIFY(QDir().mkpath(data_folder + QStringLiteral("logs")));
        // An empty file is enough to turn logging on, and it guarantees that whatever is found in
        // it later was written during this row.
        QVERIFY(write_file(log_path, QByteArray()));

        const quint16 port = stand_in->server.serverPort();
        if (peer == QLatin1String("absent"))
            stand_in.reset();
        write_specification(port, 300);
        open_window();
        QVERIFY(QMetaObject::invokeMethod(window.get(), "check_for_update"));
        if (stand_in) {
            QTRY_VERIFY(stand_in->request_complete());
            // In the stalling case the first 60 bytes are sent. The status line and the content
            // type take 41 of them, so the cut falls in the Content-Length line and the client
            // does not even get the end of the headers.
            if (peer == QLatin1String("closes"))
                stand_in->peer->disconnectFromHost();
            else
                stand_in->write(reply("4.4.000").left(60));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->update_client, 10000);

        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // Compared with the expected value in both directions: a silent stall fails the test, and
        // so does a log entry about an ordinary offline start.
        QCOMPARE(text.contains(QStringLiteral("bw_update_client")), logged);
        if (logged)
            QVERIFY2(text.contains(QStringLiteral("did not finish its reply")), qPrintable(text));
    }

    void version_comparison_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("next patch") << "4.3.001" << true;
        QTest::newRow("next major") << "5" << true;
        QTest::newRow("two-digit minor") << "4.10.000" << true;
        QTest::newRow("same") << "4.3.000" << false;
        QTest::newRow("same, extra zero part") << "4.3.000.0" << false;
        QTest::newRow("extra non-zero part") << "4.3.000.1" << true;
        QTest::newRow("older") << "4.2.999" << false;
        QTest::newRow("empty") << "" << false;
        // QString::toInt would accept a leading plus sign, and leading spaces as in the next row,
        // so a comparison resting on it alone would take both for version 5.
        QTest::newRow("signed part") << "+5.0.0" << false;
        QTest::newRow("spaces") << " 5.0.0" << false;
        QTest::newRow("empty part") << "5..0" << false;
        // The part does not fit in a 32-bit integer, whose largest value is 2147483647. The
        // version has to be refused, not wrapped round or cut to some other number.
        QTest::newRow("huge part") << "4.99999999999.0" << false;
    }

    void version_comparison()
    {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        // Our side is fixed at 4.3.000, so these rows stay valid when editor_version changes,
        // unlike those of replies().
        QCOMPARE(bw_update_client::newer_version(offered, QStringLiteral("4.3.000")), newer);
    }
};

// QTEST_MAIN sets up the application object that the window and the message boxes need. The moc
// file is included below because the classes with Q_OBJECT are declared in this source file and
// not in a header.
QTEST_MAIN(tst_bw_update_client)
#include "tst_bw_update_client.moc"

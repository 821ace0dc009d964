// The test server as a program of its own, for tests that need the server in
// another process. It prints "port N" once it listens on 127.0.0.1, then one
// line per request: "request <sequence> <connection> <command> <keys>".
// --prepare builds the whole download before "port N" is printed, so a
// measured download does not include it. --admin-data starts it with the
// administrator's data set (bw_test_admin_data) and prints, after "port N", a
// line "user <name> <password> <type>" for each user who may log on.
// --relay-changes sends each saved change to the other logged-on editors too.
// Lines on standard input steer it: "push <message>", "close", "silent on",
// "silent off", "quit".
#include "bw_test_admin_data.h"
#include "bw_test_server.h"
#include "bw_test_server_relay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace
{
// An undecipherable request leaves the switch and takes the last return, which also gives a value
// outside the enumeration a name. Without a default label, compilers that check switches can warn
// about an enumerator added later.
QString keys_name(bw_test_keys keys)
{
    switch (keys)
    {
    case bw_test_keys::plain:
        return QStringLiteral("plain");
    case bw_test_keys::default_keys:
        return QStringLiteral("default");
    case bw_test_keys::session_keys:
        return QStringLiteral("session");
    case bw_test_keys::undecipherable:
        break;
    }
    return QStringLiteral("undecipherable");
}

// The flush matters because standard output to a pipe is block buffered: without it a parent
// process waiting for the "port" line could wait forever.
void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port_option(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                         QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption user_option(QStringLiteral("user"), QStringLiteral("A user: name:password:type."),
                                         QStringLiteral("user"));
    const QCommandLineOption records_option(QStringLiteral("records"),
                                            QStringLiteral("Made-up records: table:count[:size]."),
                                            QStringLiteral("records"));
    const QCommandLineOption packs_option(QStringLiteral("packs"), QStringLiteral("Packs of a whole download."),
                                          QStringLiteral("packs"), QStringLiteral("3"));
    const QCommandLineOption plain_option(QStringLiteral("plain"), QStringLiteral("No encryption (debug mode)."));
    const QCommandLineOption silent_option(QStringLiteral("silent"), QStringLiteral("Record requests, answer none."));
    const QCommandLineOption prepare_option(QStringLiteral("prepare"),
                                            QStringLiteral("Build the whole download's packs before listening."));
    const QCommandLineOption admin_option(QStringLiteral("admin-data"),
                                          QStringLiteral("The administrator's data set: people, accounts, groups, "
                                                         "content, results, live tests and three users."));
    const QCommandLineOption relay_option(QStringLiteral("relay-changes"),
                                          QStringLiteral("Relay each saved change to the other logged-on editors."));
    parser.addOptions({port_option, user_option, records_option, packs_option, plain_option, silent_option,
                       prepare_option, admin_option, relay_option});
    parser.process(app);

    bw_test_server server;
    server.set_encryption(!parser.isSet(plain_option));
    server.set_silent(parser.isSet(silent_option));
    server.sync().packs = parser.value(packs_option).toInt();
    if (parser.isSet(admin_option))
        bw_test_admin_data::fill(server);
    bw_test_server_relay::of(server).on = parser.isSet(relay_option);
    for (const QString& u : parser.values(user_option))
    {
        // An entry that does not split into exactly three parts is skipped without a message, so
        // neither name nor password can hold a colon. "ann:pw:5" adds ann with the password pw and
        // type 5.
        const QStringList parts = u.split(QLatin1Char(':'));
        if (parts.size() == 3)
            server.add_user(parts.at(0), parts.at(1), parts.at(2).toInt());
    }
    for (const QString& r : parser.values(records_option))
    {
        // The size may be left out: "accounts:50" fills in 50 records of size 1024,
        // "accounts:50:200" uses 200 instead.
        const QStringList parts = r.split(QLatin1Char(':'));
        if (parts.size() >= 2)
            server.database().fill(parts.at(0), parts.at(1).toInt(), parts.value(2, QStringLiteral("1024")).toInt());
    }
    // Has to follow the data set and the made-up records, because the packs are built from the
    // database as it stands now; records added afterwards would be absent from them.
    if (parser.isSet(prepare_option))
        server.prepare_packs();
    // Port text that is not a number reads as 0 and so picks a free port. On failure the parent
    // gets an error line in place of "port N", and exit code 1.
    if (!server.start(quint16(parser.value(port_option).toUInt())))
    {
        say(QStringLiteral("error cannot listen"));
        return 1;
    }
    // Connecting after start() loses no request, since connections are served from the event loop,
    // which begins at the end of main.
    QObject::connect(&server, &bw_test_server::request_received, &app, [](const bw_test_request& r) {
        say(QStringLiteral("request %1 %2 %3 %4")
                .arg(r.sequence)
                .arg(r.connection)
                .arg(r.command.isEmpty() ? QStringLiteral("-") : r.command, keys_name(r.keys)));
    });

    // The notifier watches the descriptor, so the input is read with ::read too; a buffered reader
    // could hold back complete lines that the notifier would never report.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input stops the program like "quit", so it does not outlive a parent that closes
        // the pipe. The notifier is switched off first because a descriptor at its end stays
        // readable and would keep firing.
        if (n <= 0)
        {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        int end;
        // One read may bring several lines or part of one: after "sil", a read of "ent on\nquit\n"
        // completes "silent on" and then runs "quit". An unfinished rest stays in pending.
        while ((end = pending.indexOf('\n')) >= 0)
        {
            // Decoding waits for the whole line, so a UTF-8 character split between two reads
            // stays intact. Trimming also takes spaces off the end of a pushed message.
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            // quit() ends the event loop once control returns to it, so lines already behind
            // "quit" in pending are still carried out. Unknown lines are ignored. A push names no
            // session and so goes to the most recent open connection; "push failed" means there is
            // none.
            if (line == QLatin1String("quit"))
                app.quit();
            else if (line == QLatin1String("close"))
                server.close_connections();
            else if (line == QLatin1String("silent on"))
                server.set_silent(true);
            else if (line == QLatin1String("silent off"))
                server.set_silent(false);
            else if (line.startsWith(QLatin1String("push ")))
                say(server.push(line.mid(5)) ? QStringLiteral("pushed") : QStringLiteral("push failed"));
        }
    });
    // Printed once the server listens and both handlers are connected, so a parent may connect or
    // send commands as soon as it reads this. port() gives the port really bound when 0 was asked
    // for. No request line can come between this and the "user" lines, as the event loop is not
    // running yet.
    say(QStringLiteral("port %1").arg(server.port()));
    if (parser.isSet(admin_option))
        for (const QString& line : bw_test_admin_data::log_ons().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            say(QStringLiteral("user ") + line);
    return app.exec();
}

// The content editor's preview port in a process of its own, for
// tst_preview_port_attacks to read its peak memory from /proc while hostile
// clients work on it. Arguments: the build's token, the milliseconds a
// connection has to show what it is, those a request has to be whole, and
// optionally those an HTTP connection may read nothing and the megabytes of
// "/large". Serves "/noext" ("plain") and "/large" (of that size, when given)
// and answers every build message of the token's link with "ack <command>". Prints "port <n>", resets its peak resident size,
// then "baseline <kB>", and ends when its standard input closes.
#include "bw_preview_http.h"
#include "bw_preview_owner.h"
#include "bw_test_proc_status.h"
#include "connection_handler.h"

#include <QCoreApplication>

#include <cstdio>

namespace
{
class child_owner : public bw_preview_owner
{
public:
    preview_run_record run;
    bw_tag_record empty;

    preview_run_record& preview_run() override { return run; }
    const bw_tag_record& texts() const override { return empty; }
    const bw_tag_record& built_record() const override { return empty; }
    const bw_tag_record& user_details() const override { return empty; }
    const bw_tag_record& database_settings() const override { return empty; }
    bool build_running() const override { return true; }
    void build_message(connection_handler* socket, e_local_command command, const QString&) override
    {
        socket->send("ack " + QByteArray::number(int(command)) + "\n");
    }
};

class child_preview : public bw_preview_http
{
public:
    using bw_preview_http::bw_preview_http;
    int unproven_ms = 5000;
    int request_ms = 30000;
    int idle_ms = 60000;

protected:
    int unproven_deadline_ms() const override { return unproven_ms; }
    int request_deadline_ms() const override { return request_ms; }
    int idle_timeout_ms() const override { return idle_ms; }
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    child_owner owner;
    QObject parent;
    child_preview preview(&parent, owner);
    preview.unproven_ms = arguments.at(2).toInt();
    preview.request_ms = arguments.at(3).toInt();
    if (arguments.size() > 4)
        preview.idle_ms = arguments.at(4).toInt();
    const int large_mb = arguments.size() > 5 ? arguments.at(5).toInt() : 0;
    if (!preview.listen(0))
        return 3;
    preview.set_build_token(arguments.at(1));
    preview.set_served_files({QStringLiteral("/noext"), QStringLiteral("/large")},
                             {QByteArrayLiteral("plain"), QByteArray(large_mb * 1024 * 1024, 'L')});
    std::printf("port %d\n", int(preview.port()));

    if (!bw_test_proc_status::reset_own_peak())
        return 4;
    std::printf("baseline %ld\n", bw_test_proc_status::own_kb("VmRSS:"));
    std::fflush(stdout);

    bw_test_proc_status::exit_when_input_closes(app);
    return app.exec();
}

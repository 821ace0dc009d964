// The process and its message loop: start-up, receiving, progress, the one
// build guard and the end of the process.
#include "bw_main_app.h"

#include "bw_build_token.h"
#include "bw_client.h"
#include "bw_local_envelope.h"
#include "e_local_command.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTimer>

#include <cstdlib>

namespace
{
constexpr int default_inactivity_ms = 60000;
// Set only by tests, to run the inactivity end without waiting a minute.
const char* const inactivity_seam = "BW4_TEST_INACTIVITY_MS";
const char* const random_seed_seam = "BW4_TEST_RANDOM_SEED";
}

bw_main_app::bw_main_app(int port) : QObject(nullptr)
{
    start_up(port, true);
}

bw_main_app::bw_main_app(int port, bool use_link) : QObject(nullptr)
{
    start_up(port, use_link);
}

bw_main_app::~bw_main_app() = default;

void bw_main_app::start_up(int port, bool use_link)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    m_encrypt.initialize();
    m_end_marker.setPattern(QByteArrayLiteral("<bwend>"));

    m_timer = new QTimer(this);
    connect(m_timer.data(), &QTimer::timeout, this, &bw_main_app::shut_down);
    m_timer->start(inactivity_interval());

    // Tests fix the seed so that two builds compare byte for byte.
    bool fixed_seed = false;
    const int seed = qEnvironmentVariableIntValue(random_seed_seam, &fixed_seed);
    std::srand(fixed_seed ? static_cast<unsigned>(seed) : static_cast<unsigned>(QDateTime::currentSecsSinceEpoch()));

    m_commands.insert(QStringLiteral("start"), int(e_local_command::start));
    m_commands.insert(QStringLiteral("close_down"), int(e_local_command::close_down));

    m_token = bw_build_token::from_environment();

    m_client = new bw4build::bw_client(this);
    // Queued: a build runs inside msg_received, and inside the socket's own
    // readyRead the socket signals no further reads, so a close_down sent
    // during the build would wait until the build had ended.
    connect(m_client, &bw4build::bw_client::finished, this, &bw_main_app::msg_received, Qt::QueuedConnection);

    if (!use_link)
        return;
    // The constructor's own send cannot reach an override; it goes to the link.
    m_client->send(QStringLiteral("127.0.0.1"), quint16(port),
                   QString::fromLatin1(frame_of(QByteArrayLiteral("<cmd>build_ready</cmd>"))));
}

int bw_main_app::inactivity_interval()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(inactivity_seam, &ok);
    return ok && ms > 0 ? ms : default_inactivity_ms;
}

int bw_main_app::random_draw()
{
    // glibc draws up to 2^31 - 1; the scramble counts on the classic range.
    return std::rand() & 0x7fff;
}

QByteArray bw_main_app::frame_of(QByteArray plain)
{
    if (!m_token.isEmpty())
        plain += bw_build_token::stamp(QString(), m_token).toUtf8();
    QByteArray frame = m_encrypt.encrypt(plain);
    plain.clear();
    frame.prepend(QByteArrayLiteral("<bw_message>"));
    frame.append(QByteArrayLiteral("</bw_message><bwend>"));
    return frame;
}

void bw_main_app::send_frame(const QByteArray& frame)
{
    // After close_down nothing more may reach the editor, over this
    // connection or a new one.
    if (m_closing || !m_client)
        return;
    m_client->send(QString::fromLatin1(frame));
}

void bw_main_app::end_event_loop()
{
    QCoreApplication::quit();
}

void bw_main_app::restart_timer()
{
    if (m_timer)
        m_timer->start(m_timer->interval());
}

void bw_main_app::stop_timer()
{
    if (m_timer)
        m_timer->stop();
}

void bw_main_app::msg_received(QByteArray msg)
{
    if (m_closing)
        return;
    // A running build holds the timer until its reply is written.
    if (!m_building)
        restart_timer();
    m_buffer.append(msg);
    if (!bw_local_envelope::end_found(m_end_marker, m_buffer, m_searched))
        return;
    const QStringList texts =
        bw_tag_record::split_messages(m_buffer, QStringLiteral("<bwend>"), QStringLiteral("bw_message"));
    // What stays in the buffer is the start of a message not searched yet.
    m_searched = 0;
    QList<bw_tag_record> messages;
    QList<int> commands;
    int first_close_down = -1;
    for (const QString& text : texts)
    {
        bool ok = false;
        const QString plain = m_encrypt.decrypt_text(text.toUtf8(), &ok);
        messages.append(bw_tag_record(ok ? plain : QString()));
        commands.append(m_commands.value(messages.last().get_tag(QStringLiteral("cmd")), 0));
        if (first_close_down < 0 && commands.last() == int(e_local_command::close_down))
            first_close_down = commands.size() - 1;
    }
    for (int i = 0; i < messages.size(); ++i)
    {
        if (m_closing)
            return;
        const bw_tag_record& message = messages.at(i);
        switch (commands.at(i))
        {
        case int(e_local_command::close_down):
            close_down();
            break;
        case int(e_local_command::start):
            // A close_down already here, behind the start, cancels the build
            // before it begins.
            if (first_close_down > i && !m_build_started)
                break;
            take_start(message);
            build();
            break;
        default:
        {
            bw_tag_record log;
            log.write_log(log_warning,
                          QStringLiteral("Unrecognized message: ") + message.data.left(unrecognised_log_length), log_editor);
            break;
        }
        }
    }
}

void bw_main_app::take_start(const bw_tag_record& message)
{
    // A build already begun keeps what it was started with.
    if (m_build_started)
        return;
    // The editor ends each screen with "bwv66qk"; both separators are taken.
    static const QRegularExpression separators(QStringLiteral("uld15ve|bwv66qk"));
    m_screen_files.clear();
    m_screen_files = message.get_tag(QStringLiteral("bw_all_files")).split(separators, Qt::SkipEmptyParts);
    m_content_record = bw_tag_record(message.get_tag(QStringLiteral("bw_content_record")));
    m_style_folder = message.get_tag(QStringLiteral("style_folder"));
    m_style_settings = bw_tag_record(message.get_tag(QStringLiteral("style_settings")));
    m_database_settings = bw_tag_record(message.get_tag(QStringLiteral("database_settings")));
    m_specification = bw_tag_record(message.get_tag(QStringLiteral("specification")));
    m_publish_type = int(message.get_tag_int(QStringLiteral("publish_type"), 0));
}

void bw_main_app::flush_link()
{
    if (!m_client)
        return;
    QTcpSocket* socket = m_client->m_socket;
    QDeadlineTimer deadline(flush_wait_ms);
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0 && !deadline.hasExpired())
        socket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
}

void bw_main_app::close_down()
{
    m_closing = true;
    flush_link();
    if (m_client)
        m_client->m_socket->close();
    if (m_timer)
    {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer.clear();
    }
    end_event_loop();
}

void bw_main_app::shut_down()
{
    flush_link();
    // The process is ending: a start still queued must not begin a build.
    m_closing = true;
    if (m_client)
        m_client->m_socket->close();
    if (m_timer)
    {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer.clear();
    }
    end_event_loop();
}

void bw_main_app::send_progress(QByteArray percent, QByteArray key)
{
    send_frame(frame_of(QByteArrayLiteral("<cmd>build_progress</cmd><percent>") + percent +
                        QByteArrayLiteral("</percent><feedback>publish.") + key + QByteArrayLiteral("</feedback>")));
    process_pending_events();
}

void bw_main_app::process_pending_events()
{
    QCoreApplication::processEvents();
    // Bytes read just now reach msg_received through the queue; take them too.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void bw_main_app::build()
{
    if (m_build_started)
    {
        bw_tag_record log;
        log.write_log(log_warning, QStringLiteral("Build called within the build process for a second time."), log_editor);
        return;
    }
    m_build_started = true;
    m_building = true;
    stop_timer();
    if (build_setup() && !m_closing && build_screens() && !m_closing)
    {
        build_frame_pages();
        build_control_pages();
        build_screens_info();
        build_reply();
    }
    m_building = false;
    // The editor's close_down may take its time; the wait counts from the reply.
    if (!m_closing)
        restart_timer();
}

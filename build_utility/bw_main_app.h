#pragma once

#include "build_state.h"
#include "bw_encrypt.h"
#include "bw_tag_record.h"
#include "paragraph_style.h"

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QTimer;

namespace bw4build
{
class bw_client;
}

// The build utility's main object: connects back to the editor, takes one
// start message, builds once and sends the built files back.
class bw_main_app : public QObject
{
    Q_OBJECT

public:
    bw4build::bw_client* m_client = nullptr;
    // Guarded: shut_down releases it while a later read may still look at it.
    QPointer<QTimer> m_timer;
    bw_encrypt m_encrypt;
    QHash<QString, int> m_commands;
    QHash<QString, QString> m_screen_pages;
    QByteArrayMatcher m_end_marker;
    QStringList m_screen_files;
    bw_tag_record m_content_record;
    bw_tag_record m_database_settings;
    QString m_style_folder;
    bw_tag_record m_style_settings;
    bw_tag_record m_specification;
    bw_tag_record m_build_spec;
    int m_publish_type = 0;
    bool m_build_started = false;
    QHash<QString, QString> m_templates;
    QStringList m_file_names;
    QList<QByteArray> m_file_data;
    QList<paragraph_style> m_paragraph_styles;
    QByteArray m_buffer;

    // The build values shared by every stretch of the build.
    build_state m_state;

    // The longest piece of an unrecognised message that goes to the log.
    static constexpr int unrecognised_log_length = 200;
    // How long a quit waits for queued bytes to reach the editor.
    static constexpr int flush_wait_ms = 10000;

    explicit bw_main_app(int port);
    ~bw_main_app() override;

    void send_progress(QByteArray percent, QByteArray key);
    void build();

    // The inactivity interval: 60 s, or the test seam's value.
    static int inactivity_interval();
    // A draw of the seeded generator in 0 to 32767, on every platform.
    static int random_draw();
    // The token this process was started with; every message carries it.
    QString build_token() const { return m_token; }
    bool closing() const { return m_closing; }
    bool building() const { return m_building; }

    // The template table of a deciphered template file: at most 400 pairs,
    // ended early by an empty name; a later pair replaces an earlier one.
    static QHash<QString, QString> read_template_table(const bw_tag_record& build_spec);

public slots:
    void msg_received(QByteArray msg);
    void shut_down();

protected:
    // Without the link: no connection and no build_ready (tests and fuzz
    // targets drive the object through msg_received and send_frame).
    bw_main_app(int port, bool use_link);

    // Every outgoing frame passes here.
    virtual void send_frame(const QByteArray& frame);
    // Asks the event loop to end.
    virtual void end_event_loop();

    // The frame of a plain message: token added, enciphered, enveloped.
    QByteArray frame_of(QByteArray plain);

private:
    void start_up(int port, bool use_link);
    void take_start(const bw_tag_record& message);
    void close_down();
    // Hands on what is still queued for the editor, within flush_wait_ms.
    void flush_link();
    void restart_timer();
    void process_pending_events();
    void stop_timer();

    // Stretches of the build; each returns false when the build must stop.
    bool build_setup();
    void build_reply();

    QString m_token;
    bool m_closing = false;
    bool m_building = false;
};

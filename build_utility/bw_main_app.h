#pragma once

#include "build_state.h"
#include "bw_encrypt.h"
#include "bw_tag_record.h"
#include "paragraph_style.h"
#include "screen_build.h"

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

    // The score display of one answer element, and the score sizes the
    // scripts place their own drawing by.
    QString make_score_display(int type, int left, int top, int width, int height, const QString& id) const;
    QString score_size() const;
    // The HTML of a rich text in the visual style's paragraph styles.
    QString rich_text_html(const QString& bwml) const;
    // The plain text of a rich text, its white space simplified.
    static QString plain_text(const QString& bwml);
    // A drag item's own text: one line per paragraph, white space kept.
    static QString paragraph_lines(const QString& bwml);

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
    bool build_screens();
    void build_reply();
    // The frame page, the style sheet and the end page.
    void build_frame_pages();
    // Both control pages with the control data between their filling and
    // their rewriting.
    void build_control_pages();
    // The content record without its administrative elements, and the
    // screens information.
    void build_screens_info();
    // The pass rules of an exported test as script lines.
    QString pass_rules_script() const;
    // Now, in the database's long date pattern.
    QString created_text() const;

    // One screen page from its record (screen list id given).
    void build_screen_page(const QString& record_text, const QString& id);
    void finish_q_page(screen_build& screen, const QString& id);
    void finish_p_page(screen_build& screen);
    QString screen_results_text(screen_build& screen, const QString& header_key, const QString& footer_key,
                                bool replace_screen_id) const;

    // The object rendering of one screen.
    void read_objects(screen_build& screen) const;
    void object_pre_passes(screen_build& screen) const;
    void build_objects(screen_build& screen);
    QString visibility(const screen_build& screen, const QString& id) const;
    void add_file(const QString& name, const QByteArray& bytes);
    // The shared steps of an answer element after its snippet and lists.
    void results_line(screen_build& screen, const QString& key, int index, const QString& lookup_id,
                      const QString& text, const QString* options);
    void marks_display(screen_build& screen, const QString& id, int left, int top, int width, int height,
                       const QString& score_id);
    QString overall_score_display() const;

    void build_text_object(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_shape_or_media(screen_build& screen, const bw_tag_record& object, const QString& id, int otype);
    void build_picture(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_start_button(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_select_button(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_hotspot(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_true_false(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_menu(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_field(screen_build& screen, const bw_tag_record& object, const QString& id);
    void build_drag(screen_build& screen, const bw_tag_record& object, const QString& id);

    QString m_token;
    // How far the receive buffer has been searched for the end marker.
    int m_searched = 0;
    bool m_closing = false;
    bool m_building = false;
};

#pragma once

#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class bw_server;
class connection_handler;

// Plays the editor for the build utility: listens on the local host with a
// fresh build token, starts the real bw4build with the port and the token,
// answers build_ready with a start made from a fixture folder, records what
// comes back and decodes the built files of both reply forms.
//
// A fixture folder holds content_record.txt, database_settings.txt,
// specification.txt, screens/ (one screen record per file, in name order) and
// style/ (the visual style's folder, its style.txt the style settings).
class bw_test_build_host : public QObject
{
    Q_OBJECT

public:
    struct progress_entry
    {
        int percent = 0;
        QString feedback;
    };

    // What to send.
    QString fixture_folder;
    QString style_folder;          // overrides the fixture's style/ when set
    int publish_type = 5;
    // Plain messages sent as one write when build_ready arrives; empty: the start.
    QStringList answer_to_ready;
    bool answer_build_ready = true;
    int chunk_size = 0;            // > 0: every write goes out in pieces of this size
    int close_down_at_percent = -1; // close_down when this progress arrives
    bool close_down_behind_start = false; // close_down in a write of its own right after the start
    bool close_down_after_result = true;
    // Stop reading the link when this progress arrives, and read again after
    // resume_after_ms.
    int pause_reading_at_percent = -1;
    int resume_after_ms = 0;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // What came back.
    QStringList messages;          // deciphered, in order of arrival
    QStringList commands;
    QStringList tokens;            // the token element of every message
    QList<progress_entry> progress;
    QString failed_info;
    bool finished = false;
    bool result_after_close_down = false;
    QStringList file_names;        // form 1, or the pack's index
    QList<QByteArray> file_data;
    QByteArray pack;               // form 2
    bw_tag_record edit_files;      // form 2's edit_46files
    int connections = 0;
    bool close_down_sent = false;

    explicit bw_test_build_host(QObject* parent = nullptr);
    ~bw_test_build_host() override;

    quint16 port() const;
    QString token() const { return m_token; }
    QString program() const;

    // Starts bw4build with these arguments (default: the port).
    void start(const QStringList& arguments);
    void start();
    // Waits for the process to end; false when it did not in time.
    bool wait_for_end(int ms = 30000);
    // Writes the built files under folder as an export lays them out; empty
    // on success, else why not.
    QString write_files(const QString& folder) const;
    QProcess* process() { return &m_process; }
    int exit_code() const { return m_process.exitCode(); }

    // The start message of the fixture.
    QString start_text() const;
    // Sends plain messages, each enveloped, in one write (in pieces when
    // chunk_size is set) on the connection that brought build_ready.
    void send_plains(const QStringList& plains);

    // Form 1 payload into names and contents; false on a malformed entry.
    static bool decode_form_1(const QByteArray& payload, QStringList& names, QList<QByteArray>& data);
    // A pack into the files of its index; false when it is malformed.
    static bool read_pack(const QByteArray& pack, QStringList& names, QList<QByteArray>& data);

    // The editor's log of this test's data folder: start it empty, read it.
    static void start_editor_log();
    static QString editor_log();

public slots:
    void message_from_local_client(connection_handler* socket);

private:
    void handle(const QString& message);
    void take_finished(const bw_tag_record& message);
    void write(const QByteArray& bytes);
    void read_paused();

    bw_encrypt m_cipher;
    bw_server* m_server = nullptr;
    QString m_token;
    QProcess m_process;
    QPointer<connection_handler> m_handler;
    QList<connection_handler*> m_seen;
    // Per connection, how much of its buffer was searched for the end marker.
    QHash<connection_handler*, qint64> m_searched;
    bool m_paused = false;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Level of a log record: the word in plain lines, the digit in separated ones.
// Any other value is written as level 0.
enum e_log_level
{
    log_information = 0,
    log_warning = 1,
    log_critical = 2,
    log_fatal = 3
};

// Category of a log record; it decides the file and the record format.
// Any other value takes the name "default".
enum e_log_category
{
    log_editor = 0,
    log_controller = 1,
    log_email = 2,
    log_finance = 3,
    log_user = 4,
    log_oracle = 5,
    log_sync = 6,
    log_analysis = 7,
    log_shared_classes = 8,
    log_monitor = 9,
    log_pdf = 10,
    log_first_messages = 11,
    log_external_messages = 12,
    log_webserver = 13,
    log_utility = 14,
    log_content_edit = 15,
    log_security = 16,
    log_other = 17
};

// One tagged text: elements found by plain text search, never by parsing a tree.
// A plain value class, copied member by member.
class bw_tag_record
{
public:
    QString data;
    QString log_suffix;
    QString log_path;

    bw_tag_record();
    bw_tag_record(QString text);
    bw_tag_record(const bw_tag_record& other) = default;
    bw_tag_record& operator=(const bw_tag_record& other) = default;

    // Single elements.
    QString get_tag(QString key) const;
    qint64 get_tag_int(QString key, qint64 default_value = 0) const;
    double get_tag_double(QString key, double default_value = 0) const;
    QStringList get_tag_list(QString key, QString separator) const;
    QStringList get_tag_list_skip_empty(QString key, QString separator) const;
    QByteArray get_tag_utf8(QString key) const;
    QString take_tag(QString key);
    void set_tag(QString key, QString value);
    void set_tag_int(QString key, qint64 value);
    void set_tag_int(QString key, int value);
    void set_tag_double(QString key, double value);
    qint64 remove_tag(QString key);
    bool is_empty() const;

    // Series of elements, read in order; the position moves past each element read.
    QString read_tag_at(qint64& position, QString key) const;
    QString read_tag_at(QString key, qint64& position) const;
    QString read_tag_at(QString key, int& position) const;
    QString next_element(qint64& position, QString& name) const;
    QString next_element(QString prefix, int& position, QString& name) const;

    // Bytes of outside or stored data (a reply, a table line, a form body, a
    // link message) as text: whole, a NUL does not end it, and a leading
    // byte-order mark is kept as the character it is. Only a whole text file
    // read from disk drops its own byte-order mark (read_text_file).
    static QString utf8_text(const char* bytes, qsizetype size);
    static QString utf8_text(const QByteArray& bytes);

    // Whole-record helpers.
    bool read_text_file(QString path);
    bool write_text_file(QString path);
    // Writes the bytes aside and renames them over the file, so the file is the
    // old one or the whole new one; false on any failure, a full disk included.
    // Inside the user's data folder, or anywhere when user_data is set (tables,
    // caches, styles, content and logs a setting may put elsewhere), the file
    // is readable by the user only.
    static bool write_file_atomically(QString path, QByteArray bytes, bool user_data = false);
    static QString folder_path(int kind);
    static QString unique_id(QString prefix);
    static QString hundredths_to_decimal(qint64 number);
    static QString hundredths_to_decimal(QString text);
    static QStringList split_messages(QByteArray& buffer, QString end_marker, QString tag);
    // The same for a buffer that grows by reads: searched keeps how far the
    // buffer has been searched for the end marker, so each call scans only
    // what arrived since and a message costs time linear in its size. Start
    // it at 0, keep it with the buffer, and set it to 0 when the buffer is
    // emptied or replaced by other means.
    static QStringList split_messages(QByteArray& buffer, QString end_marker, QString tag, qint64& searched);
    static QString form_body_to_tags(QString request);

    // Creates a folder with its parents; levels created inside the user's data
    // folder (folder_path(0)) are readable by the user only. With user_data
    // every level created, and the folder itself, is the user's only, wherever
    // it lies.
    static bool make_folder(QString folder, bool user_data = false);
    // The running program's folder, without a trailing "/".
    static QString program_folder();
    // Points program_folder() elsewhere (an empty text restores the real one);
    // tests use it to run the log writer and the cipher in a folder of their own.
    static void set_program_folder(QString folder);
    // Ends the program in order: the fatal message goes through the installed
    // message handler, then the program exits with a failure status.
    [[noreturn]] static void stop_program(QString fatal_message);

    // The one log writer of both programs.
    void write_log(e_log_level level, QString message, e_log_category category);

private:
    // Which group of categories log_path was worked out for (-1: none).
    int log_group = -1;
};

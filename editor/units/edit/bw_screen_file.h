#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

class bw_encrypt;
class bw_tag_record;

// Screen export files, old-format screen files and the paste file as bytes,
// and the screen records they carry made ready to be created anew. They come
// from outside: a file is read and checked whole, and either every record
// passes or none is used. A reason is the last part of a "screen_file." text
// key ("too_large", "bad_id", ...), empty when all is well.
class bw_screen_file
{
public:
    static const QString separator;                        // between records
    static constexpr qint64 max_file_bytes = 64LL * 1024 * 1024;
    static constexpr int max_records = 1000;
    static constexpr int min_id_length = 8;
    static constexpr int max_categories = 30;

    // Records read and checked, with what the check read in each, so that
    // preparing them does not read them again. Records and names are views
    // into the texts, which stay as they are.
    struct checked
    {
        QStringList texts;               // what the views look into
        QVector<QStringView> records;
        QStringList bwids;               // each record's, empty for none
        QVector<int> names_from;         // each record's first entry in names, and the end
        QVector<QStringView> names;      // its object elements' names in order, repeats too
        QVector<uint> name_hashes;       // theirs, taken while the record was read

        QStringList record_list() const;
    };

    // An export or paste file: enciphered with the default keys, records
    // joined by the separator (empty parts kept, then skipped as records
    // without bwid). Empty with the reason when the file fails.
    static QStringList read_export(const QByteArray& bytes, bw_encrypt& cipher, QString& reason);
    // The same with what the check read in each record.
    static checked check_export(const QByteArray& bytes, bw_encrypt& cipher, QString& reason);
    // A file of the older editor: Base64 (line breaks allowed) of UTF-8 text
    // scrambled by the offset, repaired, records joined by the separator.
    static QStringList read_old_format(const QByteArray& bytes, int scramble_offset, QString& reason);
    // The same with what the check read in each record.
    static checked check_old_format(const QByteArray& bytes, int scramble_offset, QString& reason);
    // The bytes of an export or paste file, checked as read_export checks
    // them, so every file written reads back; empty with the reason.
    static QByteArray write_export(const QStringList& records, bw_encrypt& cipher, QString& reason);

    // What every reader asks of the records once they are text.
    static QString check_records(const QStringList& records);
    // Runs of letters, digits, "_" and "-" joined by single dots, at least
    // min_id_length long: the ids replace_ids finds whole.
    static bool plain_id(const QString& id);
    // Every whole occurrence of a key (not inside a longer run of letters,
    // digits, "_" and "-") replaced by its value, in one pass.
    static QString replace_ids(const QString& text, const QHash<QString, QString>& ids);
    // The same with two maps, the first asked first.
    static QString replace_ids(const QString& text, const QHash<QString, QString>& first,
                               const QHash<QString, QString>& second);
    // Every object element ("bw_object..." with its closing tag) of the text
    // gets a new id, and every reference to it follows; the same old id in two
    // records of a joined text gets the same new id.
    static QString renew_object_ids(const QString& text);
    // The names of the object elements of a text, in order, each once.
    static QStringList object_names(const QString& text);

    // The older editor's scramble undone: each character but the last moved
    // by the offset within 8 bits, then the two known repairs.
    static QString unscramble(const QString& text, int offset);
    // An old-format object text: typographic quotation marks plain, tabs and
    // line breaks gone, runs of blanks one blank.
    static QString convert_old_text(QString text);

    struct prepared
    {
        QStringList records;        // to be sent, records without bwid left out
        QStringList ids;            // their new bwids
        QStringList categories;     // old format: "<cat>name</cat><s>id</s>..." in order met
    };
    // New screen ids (references between the records follow), the content id,
    // a numbered screen_id for a name already taken, new object ids; with
    // convert the old-format objects and categories too.
    static prepared prepare(const QStringList& records, const QString& content_id, const QStringList& taken_names,
                            const QString& number_prefix, bool convert);
    // The same from what a check read, as the editor prepares a file.
    static prepared prepare(const checked& found, const QString& content_id, const QStringList& taken_names,
                            const QString& number_prefix, bool convert);

    struct category_merge
    {
        QList<QPair<QString, QString>> changes;   // content-record key, value, in order
        QStringList cat_list;                     // the category ids, new ones last
        bool added = false;
    };
    // The collected old-format categories filed under the content's categories.
    static category_merge merge_categories(const QStringList& entries, const bw_tag_record& content_record);
};

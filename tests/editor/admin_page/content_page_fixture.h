/*
 * Writes small record tables into a temporary folder, hands them to a content page as a logged-on
 * user's data, and reads back what the page lists and queues. page_text supplies the specification
 * text, and log_on then fills the four tables through make before it sets the page up on them. The
 * static readers look only at the page's found table and change queue, so they can be called again
 * after each step of a test. Records are plain strings of tagged fields, and a test may pass
 * log_on its own items instead of the default ones.
 */
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include "bw_page_content.h"
#include "bw_table.h"
#include "bw_tag_record.h"

// A content page built from the installed specification as the dock builds
// it, and local tables of a few accounts, user groups and content items.
class content_page_fixture
{
public:
    // Declared before the tables because members are destroyed in reverse order: the tables go
    // first, and only then is the folder that holds their files removed.
    QTemporaryDir folder;
    std::unique_ptr<bw_table> content;
    std::unique_ptr<bw_table> content_edit;
    std::unique_ptr<bw_table> usergroups;
    std::unique_ptr<bw_table> accounts;

    // The content page's text: its section, the analysis section and the
    // shared elements the dock appends.
    static QString page_text()
    {
        bw_tag_record spec;
        // Read from the program folder, so the installed specification must be there. get_tag
        // gives a section's contents without its enclosing tag, which is why both sections are
        // wrapped again below.
        spec.read_text_file(bw_tag_record::program_folder() + QStringLiteral("/specification.txt"));
        return QStringLiteral("<content_spec>") + spec.get_tag(QStringLiteral("content_spec"))
               + QStringLiteral("</content_spec><analysis_spec>") + spec.get_tag(QStringLiteral("analysis_spec"))
               + QStringLiteral("</analysis_spec><application_title>Editor</application_title>"
                                "<local_preview_port>0</local_preview_port>");
    }

    static QString settings()
    {
        // The two default records differ on purpose-relevant points: the exam default names no
        // account, while the course default names ac-2, which is not the account log_on uses
        // unless told otherwise.
        return QStringLiteral("<user_title>Candidate</user_title><tutor_title>Tutor</tutor_title>"
                              "<learning_manager_title>Manager</learning_manager_title>"
                              "<date_format_short>dd/MM/yyyy</date_format_short>"
                              "<default_exam_content_record><c_type>1</c_type><status>0</status></default_exam_content_record>"
                              "<default_course_content_record><c_type>0</c_type><account_id><a>ac-2</a></account_id>"
                              "</default_course_content_record>");
    }

    static QStringList default_accounts()
    {
        // The code ac-12 begins with ac-1, so a match on part of a code would confuse the two
        // accounts. Only ac-1 carries a status.
        return {QStringLiteral("<bwid>ac-1</bwid><name>Alpha</name><status>1</status>"),
                QStringLiteral("<bwid>ac-2</bwid><name>Beta</name>"),
                QStringLiteral("<bwid>ac-3</bwid><name>Zed</name><special>1</special>"),
                QStringLiteral("<bwid>ac-12</bwid><name>Twelve</name>")};
    }

    static QStringList default_groups()
    {
        // The first two groups share ac-1 and differ in status, 1 against 0; the third has status
        // 1 but belongs to ac-2.
        return {QStringLiteral("<bwid>ug-1</bwid><name>Group one</name><status>1</status><account_id><a>ac-1</a></account_id>"),
                QStringLiteral("<bwid>ug-2</bwid><name>Old group</name><status>0</status><account_id><a>ac-1</a></account_id>"),
                QStringLiteral("<bwid>ug-3</bwid><name>Another</name><status>1</status><account_id><a>ac-2</a></account_id>")};
    }

    static QString item(const QString& bwid, const QString& name, int c_type, const QString& status,
                        const QString& accounts, const QString& extra = QString())
    {
        // Values go in as they are, without escaping. The accounts argument must already be a run
        // of a elements, and extra must be whole elements, since it lands beside the other fields.
        QString text = QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><name>") + name
                       + QStringLiteral("</name><c_type>") + QString::number(c_type) + QStringLiteral("</c_type>");
        // An empty status leaves the element out altogether, so a record without a status can be
        // told from one whose status is 0; c-exam2 is built this way.
        if (!status.isEmpty())
            text += QStringLiteral("<status>") + status + QStringLiteral("</status>");
        return text + QStringLiteral("<account_id>") + accounts + QStringLiteral("</account_id>") + extra;
    }

    static QStringList default_content()
    {
        // The items cover c_type 0 to 4 and statuses -1, 0, 1, 2 and none. Some details matter to
        // sorting, searching and account matching: the small s of "survey One", the double space
        // in "Exam  two", the survey held by two accounts, and the lesson held by ac-12 alone.
        return {item("c-course1", "Course A", 0, "1", "<a>ac-1</a>", "<linked_content><c>c-exam1</c><c>c-survey1</c></linked_content>"),
                item("c-course2", "Course B", 0, "0", "<a>ac-1</a>", "<linked_content><c>c-lesson1</c></linked_content>"),
                item("c-exam1", "Exam one", 1, "1", "<a>ac-1</a>",
                     "<version0>v</version0><development_status>writing</development_status>"
                     "<candidate_access><available>yes</available></candidate_access>"),
                item("c-survey1", "survey One", 2, "0", "<a>ac-1</a><a>ac-2</a>", "<description>Feedback form</description>"),
                item("c-lesson1", "Lesson one", 3, "-1", "<a>ac-12</a>",
                     "<tutor_access><available>see_usergroup_membership</available></tutor_access>"),
                item("c-msg1", "Message", 4, "2", "<a>any_account</a>"),
                item("c-exam2", "Exam  two", 1, "", "<a>ac-2</a>", "<development_status>checking</development_status>")};
    }

    bw_table* make(std::unique_ptr<bw_table>& table, const QString& name, const QStringList& records)
    {
        // The directory is made before the table is constructed on it.
        QDir().mkpath(folder.path() + QLatin1Char('/') + name);
        // The fixture keeps ownership and the caller gets a borrowed pointer; another call for the
        // same member destroys the table that pointer refers to. The name's first two letters are
        // passed on, so content_records and content_edit both give "co".
        table = std::make_unique<bw_table>(nullptr, folder.path() + QLatin1Char('/') + name + QLatin1Char('/'), 100,
                                           name.left(2), encryption_plain, false);
        table->begin_batch();
        for (const QString& record : records)
            table->write_record(record);
        table->end_batch();
        return table.get();
    }

    // Logs a user on: type, account id and rights (edit_rs elements).
    void log_on(bw_page_content& page, int user_type, const QString& account = QStringLiteral("ac-1"),
                const QString& rights = QString(), const QStringList& items = default_content())
    {
        // All four tables must exist before set_up_for_user, which takes their raw pointers. A
        // second log_on replaces them, so pointers from the first no longer hold.
        make(content, QStringLiteral("content_records"), items);
        make(content_edit, QStringLiteral("content_edit"), {});
        make(usergroups, QStringLiteral("usergroups"), default_groups());
        make(accounts, QStringLiteral("accounts"), default_accounts());
        // Here account is a bare code such as ac-1, unlike the a elements an item takes.
        page.set_up_for_user(settings(), user_type,
                             QStringLiteral("<bwid>u-1</bwid><account_id>") + account
                                 + QStringLiteral("</account_id><edit_rs>") + rights + QStringLiteral("</edit_rs>"),
                             content.get(), content_edit.get(), usergroups.get(), accounts.get());
    }

    // The found table's bwids (column 0) from the top.
    static QStringList found_ids(const bw_page_content& page)
    {
        QStringList ids;
        // Every row needs a cell in column 0, as its text is read without a check.
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            ids.append(page.found_table->item(row, 0)->text());
        return ids;
    }

    static QStringList found_names(const bw_page_content& page)
    {
        QStringList names;
        for (int row = 0; row < page.found_table->rowCount(); ++row)
            names.append(page.found_table->item(row, 2)->text());
        return names;
    }

    static int row_of(const bw_page_content& page, const QString& bwid)
    {
        for (int row = 0; row < page.found_table->rowCount(); ++row)
        {
            // Gives the row's present position, which holds only until the table is sorted or
            // filled again.
            if (page.found_table->item(row, 0)->text() == bwid)
                return row;
        }
        return -1;
    }

    // The keys and values queued for one item, in the order they were queued.
    static QList<QPair<QString, QString>> queued_for(const bw_page_content& page, const QString& bwid)
    {
        QList<QPair<QString, QString>> values;
        for (const change_queue_entry& entry : page.change_queue)
        {
            if (entry.bwid != bwid)
                continue;
            // The change list names the keys and the change data holds their values, so both are
            // read. A key queued in two entries appears twice, not merged.
            const bw_tag_record list(entry.change_list);
            int position = 0;
            // Each read moves position past the tag it returns; an empty key ends the walk.
            for (QString key = list.read_tag_at(QStringLiteral("tag"), position); !key.isEmpty();
                 key = list.read_tag_at(QStringLiteral("tag"), position))
                values.append({key, entry.change_data.get_tag(key)});
        }
        return values;
    }

    // A pushed change as the connection hands it on.
    static QString change(const QString& bwid, const QStringList& tags, const QString& data)
    {
        // The tags and the data are not checked against each other, so a test can list a key whose
        // value is absent from the data.
        QString list;
        for (const QString& tag : tags)
            list += QStringLiteral("<tag>") + tag + QStringLiteral("</tag>");
        return QStringLiteral("<bwid>") + bwid + QStringLiteral("</bwid><tags_changed>") + list
               + QStringLiteral("</tags_changed><data_changed>") + data + QStringLiteral("</data_changed>");
    }
};

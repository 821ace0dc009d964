// Writes the personal database seed's example exam into the seed's
// content_records and content_edit tables, enciphered with this build's
// default keys (as the personal database's own tables are, so the tables
// cannot be kept in the repository).
//
// The exam is made the way the editor makes and stores new content: the
// seed settings' new-exam record, the installed blank screen and new-object
// templates, object ids as the editor makes them, table ids as the tables make
// them, a status on every screen, and what the author's edits set (positions,
// texts, answers, marks, links, the results-text order) stored as the
// personal database stores screen changes. Only what the readable example
// file names is the author's; everything else is the installed defaults.
//
// Usage: bw_pdb_example <example file> <specification.txt> <plain db.bwset> <seed folder>
#include "bw_table.h"
#include "bw_tag_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <QUuid>

namespace
{
// What an author may set on an object, besides its place and size.
const char* const object_keys[] = {"bwml", "field_type", "marks_array", "mark_if_selected", "mark_if_not_selected",
                                   "mark_if_unmatched", "text_link", "name", "style", "background_style"};

int fail(const QString& why)
{
    QTextStream(stderr) << "bw_pdb_example: " << why << '\n';
    return 1;
}

// One screen of the example: its record as stored, or an empty record and
// the reason in why.
QString screen_record(const bw_tag_record& spec, const bw_tag_record& source, int number, const QString& content_id,
                      QString& why)
{
    bw_tag_record screen(spec.get_tag(QStringLiteral("blank_screen_template")));
    if (screen.is_empty())
    {
        why = QStringLiteral("no blank screen template in the specification");
        return QString();
    }
    screen.remove_tag(QStringLiteral("template_screen_size"));
    screen.set_tag(QStringLiteral("screen_id"), QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')));
    screen.set_tag(QStringLiteral("content_id"), content_id);
    if (screen.get_tag(QStringLiteral("status")).isEmpty())
        screen.set_tag(QStringLiteral("status"), QStringLiteral("1"));
    screen.data = QStringLiteral("\n<bwid>") + bw_tag_record::unique_id(QStringLiteral("screen"))
                  + QStringLiteral("</bwid>\n") + screen.data;

    // Objects from their templates, with the ids the editor gives new ones.
    QHash<QString, QString> ids;
    QStringList keys;
    QList<bw_tag_record> objects;
    qint64 at = 0;
    for (int n = 0; n < 200; ++n)
    {
        const bw_tag_record given(source.read_tag_at(at, QStringLiteral("o")));
        if (given.is_empty())
            break;
        const QString key = given.get_tag(QStringLiteral("key"));
        const QString template_key = given.get_tag(QStringLiteral("template"));
        bw_tag_record object(spec.get_tag(template_key));
        if (key.isEmpty() || ids.contains(key) || object.is_empty())
        {
            why = QStringLiteral("screen %1: object \"%2\" has no key of its own or no template \"%3\"")
                      .arg(number).arg(key, template_key);
            return QString();
        }
        for (const char* side : {"left", "top", "width", "height"})
        {
            const QString value = given.get_tag(QLatin1String(side));
            if (!value.isEmpty())
                object.set_tag(QStringLiteral("position.") + QLatin1String(side), value);
        }
        for (const char* name : object_keys)
        {
            const QString value = given.get_tag(QLatin1String(name));
            if (!value.isEmpty())
                object.set_tag(QLatin1String(name), value);
        }
        ids.insert(key, QStringLiteral("bw_object-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        keys.append(key);
        objects.append(object);
    }
    if (objects.isEmpty())
    {
        why = QStringLiteral("screen %1 has no objects").arg(number);
        return QString();
    }

    QString list;
    for (int i = 0; i < objects.size(); ++i)
    {
        bw_tag_record& object = objects[i];
        const QString link = object.get_tag(QStringLiteral("text_link"));
        if (!link.isEmpty())
        {
            if (!ids.contains(link))
            {
                why = QStringLiteral("screen %1: no object \"%2\" to link to").arg(number).arg(link);
                return QString();
            }
            object.set_tag(QStringLiteral("text_link"), ids.value(link));
        }
        const QString id = ids.value(keys.at(i));
        list += QStringLiteral("\n<") + id + QLatin1Char('>') + object.data + QStringLiteral("</") + id
                + QStringLiteral(">\n");
    }
    QStringList order;
    for (const QString& key : source.get_tag_list_skip_empty(QStringLiteral("results"), QStringLiteral(";")))
    {
        if (!ids.contains(key))
        {
            why = QStringLiteral("screen %1: no object \"%2\" for the results text").arg(number).arg(key);
            return QString();
        }
        order.append(ids.value(key));
    }
    screen.set_tag(QStringLiteral("object_list"), list);
    screen.set_tag(QStringLiteral("results_text_list"), order.join(QLatin1Char(';')));
    const QString selections = source.get_tag(QStringLiteral("max_selections"));
    if (!selections.isEmpty())
        screen.set_tag(QStringLiteral("max_selections"), selections);
    return screen.data;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return fail(QStringLiteral("usage: bw_pdb_example <example file> <specification.txt> <plain db.bwset> <seed folder>"));
    bw_tag_record example;
    bw_tag_record spec;
    bw_tag_record settings;
    if (!example.read_text_file(args.at(1)) || !spec.read_text_file(args.at(2)) || !settings.read_text_file(args.at(3)))
        return fail(QStringLiteral("an input file cannot be read"));

    // The record the content page sends for a new exam, with what the
    // author gave it on the view tab.
    bw_tag_record content(settings.get_tag(QStringLiteral("default_exam_content_record")));
    if (content.is_empty())
        return fail(QStringLiteral("no new-exam record in the seed settings"));
    for (const char* key : {"name", "description", "cuid"})
    {
        const QString value = example.get_tag(QLatin1String(key));
        if (value.isEmpty())
            return fail(QStringLiteral("the example has no ") + QLatin1String(key));
        content.set_tag(QLatin1String(key), value);
    }
    if (content.get_tag(QStringLiteral("account_id")).isEmpty())
        content.set_tag(QStringLiteral("account_id"), QStringLiteral("<a>first_account</a>"));

    // The pass categories typed on the view tab, and the results rules ticked
    // on the settings tab: each rule starts as the editor's new rule, with its
    // id made as the editor makes it, and takes the fields the example gives.
    const QString categories = example.get_tag(QStringLiteral("pass_category"));
    if (!categories.isEmpty())
        content.set_tag(QStringLiteral("pass_category"), categories);
    QStringList rule_ids;
    qint64 rule_at = 0;
    for (int n = 0; n < 100; ++n)
    {
        const bw_tag_record given(example.read_tag_at(rule_at, QStringLiteral("rule")));
        if (given.is_empty())
            break;
        bw_tag_record rule(QStringLiteral("<rule_type>0</rule_type><level>0</level><cat>0</cat><comp>0</comp><num>0</num><text></text>"));
        for (const char* name : {"rule_type", "cat", "comp", "num", "level", "try_again", "text"})
        {
            const QString value = given.get_tag(QLatin1String(name));
            if (!value.isEmpty())
                rule.set_tag(QLatin1String(name), value);
        }
        const QString level = rule.get_tag(QStringLiteral("level"));
        if (level != QLatin1String("0")
            && content.get_tag(QStringLiteral("pass_category.level_") + level + QStringLiteral(".result_description")).isEmpty())
            return fail(QStringLiteral("a rule gives level ") + level + QStringLiteral(", which has no result text"));
        const QString id = bw_tag_record::unique_id(QStringLiteral("rule"));
        content.set_tag(QStringLiteral("pass_rules.") + id, rule.data);
        rule_ids.append(id);
    }
    if (!rule_ids.isEmpty())
        content.set_tag(QStringLiteral("pass_rules.rule_list"), rule_ids.join(QLatin1Char(',')));

    // Fresh tables each time, opened as the personal database opens them.
    const QString seed = QDir(args.at(4)).absolutePath() + QLatin1Char('/');
    for (const char* name : {"content_records", "content_edit"})
    {
        QDir(seed + QLatin1String(name)).removeRecursively();
        if (!QDir().mkpath(seed + QLatin1String(name)))
            return fail(QStringLiteral("cannot make the folder ") + seed + QLatin1String(name));
    }
    bw_table records(nullptr, seed + QStringLiteral("content_records"), 100, QStringLiteral("c"),
                     encryption_enciphered, true);
    bw_table screens(nullptr, seed + QStringLiteral("content_edit"), 100, QStringLiteral("screen"),
                     encryption_enciphered, true);

    const QString content_id = records.write_record(content.data);
    if (content_id.isEmpty())
        return fail(QStringLiteral("the content record was not written"));
    content.data = QStringLiteral("\n<bwid>") + content_id + QStringLiteral("</bwid>\n") + content.data;

    QStringList screen_ids;
    qint64 at = 0;
    for (int number = 1; number <= 100; ++number)
    {
        const bw_tag_record source(example.read_tag_at(at, QStringLiteral("screen")));
        if (source.is_empty())
            break;
        QString why;
        const QString record = screen_record(spec, source, number, content_id, why);
        if (record.isEmpty())
            return fail(why);
        const QString id = screens.write_record(record);
        if (id.isEmpty() || screens.get_record(id) != record)
            return fail(QStringLiteral("screen %1 was not written").arg(number));
        screen_ids.append(id);
    }
    if (screen_ids.isEmpty())
        return fail(QStringLiteral("the example has no screens"));
    content.set_tag(QStringLiteral("screen_list"), screen_ids.join(QLatin1Char(',')));
    if (records.write_record(content.data) != content_id || records.get_record(content_id) != content.data)
        return fail(QStringLiteral("the content record was not written"));
    if (!records.close() || !screens.close())
        return fail(QStringLiteral("a table was not closed cleanly"));
    // The tables write private files, as a personal database's are; these
    // belong to the program folder, which every user of the machine seeds
    // from: readable by all, or another user's first start has no example.
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther;
    const QFileDevice::Permissions folder = file | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const char* name : {"content_records", "content_edit"})
    {
        const QString path = seed + QLatin1String(name);
        bool opened = QFile::setPermissions(path, folder);
        for (const QString& entry : QDir(path).entryList(QDir::Files | QDir::Hidden))
            opened = QFile::setPermissions(path + QLatin1Char('/') + entry, file) && opened;
        if (!opened)
            return fail(QStringLiteral("cannot make readable: ") + path);
    }
    return 0;
}

// Every command a page sends that stores what the person changed goes through
// the naming of a save caught by a dropped line: the sending function notes
// what it sent, so that the page answers the connection's question whether a
// save waits, names the save as the line drops, and compares it after
// reconnecting. The editor's sources are read: each place that emits a
// command to the connection is one row. A saving command sent by a function
// that notes nothing fails its row, and so does a command nobody has said
// whether it saves: a new one has to be placed in one table or the other.
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

namespace
{
// The commands that store a person's changes, and must be noted when sent.
// "change command" stands for the administration pages' own change command
// (written by write_change_command from each page's frame).
const QStringList saving_commands = {QStringLiteral("change command"), QStringLiteral("db_settings_change"),
                                     QStringLiteral("amend_result"), QStringLiteral("cancel_resurrect_result")};

// The calls that note a save as sent.
const QStringList naming_calls = {QStringLiteral("note_sent_changes("), QStringLiteral("note_result_sent("),
                                  QStringLiteral("note_template_sent("), QStringLiteral("sent_unconfirmed.insert(")};

// Commands that store no value of a record a page shows, each with why it
// needs no naming here.
const QMap<QString, QString> other_commands = {
    {QStringLiteral("send_change_history"), QStringLiteral("a read")},
    {QStringLiteral("send_user_activity"), QStringLiteral("a read")},
    {QStringLiteral("editor_get_user_results"), QStringLiteral("a read")},
    {QStringLiteral("report_request"), QStringLiteral("a read")},
    {QStringLiteral("editor_log_request"), QStringLiteral("a read")},
    {QStringLiteral("editor_content_download"), QStringLiteral("a read")},
    {QStringLiteral("email_user_details"), QStringLiteral("a mail sent, nothing stored")},
    {QStringLiteral("force_pause"), QStringLiteral("a live test acted on; its reply says what became of it")},
    {QStringLiteral("force_finish"), QStringLiteral("a live test acted on; its reply says what became of it")},
    {QStringLiteral("throw_off_server"), QStringLiteral("the server's state, not a record")},
    {QStringLiteral("set_server_reject_message"), QStringLiteral("the server's state, not a record")},
    {QStringLiteral("editor_new_users"), QStringLiteral("a creation, answered by its feedback reply")},
    {QStringLiteral("editor_new_user_groups"), QStringLiteral("a creation, answered by its feedback reply")},
    {QStringLiteral("editor_new_accounts"), QStringLiteral("a creation, answered by its feedback reply")},
    {QStringLiteral("editor_new_content"), QStringLiteral("a creation, answered by its feedback reply")},
    {QStringLiteral("editor_c_edit_create_screen"), QStringLiteral("the content editor's, kept by its own queue")},
    {QStringLiteral("editor_c_edit_change"), QStringLiteral("the content editor's, kept by its own queue")},
    {QStringLiteral("content editor relay"), QStringLiteral("the content editor's commands passed on by its page")},
    {QStringLiteral("upload"), QStringLiteral("a new version's upload, followed by its own progress")},
    {QStringLiteral("editor_c_edit_new_version_settings"), QStringLiteral("a new version's settings, after its upload")},
};

struct emit_site
{
    QString file;
    int line = 0;
    QString command;
    QString function;
};

// The function around a position: from the line after the last closing brace
// at the start of a line before it, to the next one after it.
QString function_around(const QString& text, int at)
{
    const int start = text.lastIndexOf(QStringLiteral("\n}"), at);
    const int end = text.indexOf(QStringLiteral("\n}"), at);
    return text.mid(start < 0 ? 0 : start, (end < 0 ? text.size() : end) - (start < 0 ? 0 : start));
}

QString command_of(const QString& statement, const QString& function, const QString& text)
{
    static const QRegularExpression cmd(QStringLiteral("<cmd>(\\w+)</cmd>"));
    const QRegularExpressionMatch own = cmd.match(statement);
    if (own.hasMatch())
        return own.captured(1);
    // "<cmd>" + a name the function chose.
    static const QRegularExpression chosen(QStringLiteral("command = QStringLiteral\\(\"(\\w+)\"\\)"));
    const QRegularExpressionMatch named = chosen.match(function);
    if (statement.contains(QLatin1String("\"<cmd>\")")) && named.hasMatch())
        return named.captured(1);
    // A command written by a helper of the same file.
    static const QRegularExpression call(QStringLiteral("(\\w+)\\("));
    for (QRegularExpressionMatchIterator calls = call.globalMatch(statement + function); calls.hasNext();)
    {
        const QString helper = calls.next().captured(1);
        if (helper == QLatin1String("call_to_connection_signal"))
            continue;
        // Its definition: at the start of a line, a type and the name (a member's after "::").
        const QRegularExpression definition(QStringLiteral("\\n[\\w:<>&* ]*\\b") + helper + QStringLiteral("\\([^;]*\\n\\{"));
        const int defined = text.indexOf(definition);
        if (defined < 0)
            continue;
        const QRegularExpressionMatch inside = cmd.match(function_around(text, defined));
        if (inside.hasMatch())
            return inside.captured(1);
    }
    if (function.contains(QLatin1String("write_change_command(")))
        return QStringLiteral("change command");
    if (statement.contains(QLatin1String("upload_command")) || function.contains(QLatin1String("new_version_command")))
        return QStringLiteral("upload");
    // The content page passing on what its content editor sends.
    if (function.contains(QLatin1String("::call_to_connection_slot(")))
        return QStringLiteral("content editor relay");
    const QRegularExpressionMatch inside = cmd.match(function);
    return inside.hasMatch() ? inside.captured(1) : QString();
}

QList<emit_site> emit_sites()
{
    QList<emit_site> sites;
    QDirIterator files(QStringLiteral(BW_SOURCE_DIR "/editor/units"), {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
    {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        int at = 0;
        const QString marker = QStringLiteral("emit call_to_connection_signal(");
        while ((at = text.indexOf(marker, at)) >= 0)
        {
            const int end = text.indexOf(QLatin1Char(';'), at);
            const QString statement = text.mid(at, end - at);
            emit_site site;
            site.file = path.mid(QStringLiteral(BW_SOURCE_DIR).size() + 1);
            site.line = text.left(at).count(QLatin1Char('\n')) + 1;
            site.function = function_around(text, at);
            site.command = command_of(statement, site.function, text);
            sites.append(site);
            at = end;
        }
    }
    return sites;
}
} // namespace

class tst_saves_named : public QObject
{
    Q_OBJECT

private slots:
    void every_saving_command_is_named_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("function");
        const QList<emit_site> sites = emit_sites();
        QVERIFY(sites.size() > 10);
        for (const emit_site& site : sites)
            QTest::addRow("%s:%d %s", qPrintable(site.file), site.line, qPrintable(site.command))
                << site.command << site.function;
    }

    void every_saving_command_is_named()
    {
        QFETCH(QString, command);
        QFETCH(QString, function);
        QVERIFY2(!command.isEmpty(), "no command found for this place: say what it sends");
        if (!saving_commands.contains(command))
        {
            QVERIFY2(other_commands.contains(command),
                     qPrintable(command + QStringLiteral(": say whether it stores a person's change")));
            return;
        }
        const bool named = std::any_of(naming_calls.cbegin(), naming_calls.cend(),
                                       [&](const QString& call) { return function.contains(call); });
        QVERIFY2(named, qPrintable(command + QStringLiteral(" is sent without being noted as a save on its way")));
    }

    // The administration pages' change command, the settings, a result's
    // amendment, cancel and restore, and a user saved as a template are each
    // sent from somewhere: a saving path the scan no longer finds is a scan
    // gone blind, not a path mended.
    void each_saving_command_is_found()
    {
        QMap<QString, int> found;
        for (const emit_site& site : emit_sites())
            ++found[site.command];
        for (const QString& command : saving_commands)
            QVERIFY2(found.value(command) > 0, qPrintable(command));
        QCOMPARE(found.value(QStringLiteral("db_settings_change")), 2);
    }
};

QTEST_GUILESS_MAIN(tst_saves_named)
#include "tst_saves_named.moc"

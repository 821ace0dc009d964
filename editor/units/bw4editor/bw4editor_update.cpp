// The update check: asking the update service and offering a newer version.
#include "bw4editor.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "bw_update_client.h"
#include "editor_version.h"

// Starts one check at a time: while an earlier client still exists the call does nothing. The
// reply comes back through the client's finished signal to update_message, which collects it in
// update_buffer, so that buffer is emptied first.
void bw4editor::check_for_update()
{
    if (update_client)
        return;
    update_buffer.clear();
    update_client = new bw_update_client(this);
    connect(update_client, &bw_update_client::finished, this, &bw4editor::update_message);
    // The client's own limit serves as the default when the specification names none.
    update_client->time_limit = static_cast<int>(
        specification.get_tag_int(QStringLiteral("update_time_limit"), update_client->time_limit));
    const QString host = specification.get_tag(QStringLiteral("update_host"));
    // The HTTP request is written out by hand: each header line ends with a carriage return and
    // line feed, and the empty line at the end closes the header. The query is the installation
    // id's text.
    const QString request = QStringLiteral("GET /ed_version.xml?") + installation_id.data +
                            QStringLiteral(" HTTP/1.1\r\nHost: ") + host + QStringLiteral("\r\n") +
                            QStringLiteral("User-Agent: bw4editor\r\nAccept: text/html\r\nAccept-Language: en-gb,en;\r\n") +
                            QStringLiteral("Accept-Charset: utf-8\r\nConnection: keep-alive\r\n\r\n");
    update_client->send_message(host, static_cast<quint16>(specification.get_tag_int(QStringLiteral("update_port"), 80)),
                                request);
}

void bw4editor::update_message(QByteArray msg)
{
    if (!update_client)
        return;
    // The reply may arrive in pieces. The whole buffer is searched each time, so an end tag split
    // between two pieces is still found.
    update_buffer.append(msg);
    if (!update_buffer.contains("</update_information>"))
        return;
    // The client is told to end before the tests, so that the early returns below need not do it.
    update_client->die();

    // The reply comes over plain HTTP and may be forged: every test must pass,
    // and only a newer version with a web link is ever offered.
    const bw_tag_record record(bw_tag_record::utf8_text(update_buffer));
    const QString company = specification.get_tag(QStringLiteral("update_company"));
    const QString first_marker = specification.get_tag(QStringLiteral("update_first_marker"));
    const QString second_marker = specification.get_tag(QStringLiteral("update_second_marker"));
    // Empty settings would weaken the tests: an empty company equals that of a reply without one,
    // and an empty marker would only look for "<>".
    if (company.isEmpty() || first_marker.isEmpty() || second_marker.isEmpty())
        return;
    if (record.get_tag(QStringLiteral("company")) != company)
        return;
    if (record.get_tag(QStringLiteral("product")) != QLatin1String("Editor"))
        return;
    const QString latest_version = record.get_tag(QStringLiteral("latest_version"));
    if (!bw_update_client::newer_version(latest_version, editor_version))
        return;
    bool deciphered = false;
    const QString version_info =
        cipher.decrypt_text(record.get_tag_utf8(QStringLiteral("encrypted_version_info")), &deciphered);
    if (!deciphered || !version_info.contains(QLatin1Char('<') + first_marker + QLatin1Char('>')) ||
        !version_info.contains(QLatin1Char('<') + second_marker + QLatin1Char('>')))
        return;
    if (latest_version == last_version_checked.data)
        return;

    // Recorded before the link is looked at and the question asked, so a version is offered once
    // whatever the answer, and a reply with a missing or refused link is not taken up again for
    // that version.
    last_version_checked.data = latest_version;
    last_version_checked.write_text_file(data_folder + QStringLiteral("last_version_checked"));
    const QString link = record.get_tag(QStringLiteral("win.link"));
    if (link.isEmpty())
        return;
    if (!bw_update_client::web_link(link)) {
        bw_tag_record().write_log(
            log_warning, QStringLiteral("An update reply named a link that is not a web address; it is ignored"),
            log_editor);
        return;
    }
    // Yes only opens the link in the user's browser. Strict mode makes a malformed link an invalid
    // URL instead of having Qt correct it.
    if (QMessageBox::question(this, specification.get_tag(QStringLiteral("application_title")),
                              specification.get_tag(QStringLiteral("update_question")),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}

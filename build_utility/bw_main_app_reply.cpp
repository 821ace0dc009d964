// The last stretch of the build: the reply with every built file, as a list
// of files or as a pack with the version's edit files.
#include "bw_main_app.h"

#include "build_reply.h"

#include <utility>


// Runs last, since it sends what add_file has gathered in m_file_names and m_file_data up to this
// point.
void bw_main_app::build_reply()
{
    send_progress("95", "build_msg_3");
    // Events handled here can set m_closing, so the flag is tested only afterwards, before the
    // large reply is put together.
    process_pending_events();
    if (m_closing)
        return;

    QByteArray plain;
    if (m_publish_type == 8 || m_publish_type == 9)
    {
        const QByteArray pack = build_reply::pack(m_file_names, m_file_data);
        const QByteArray style = build_reply::style_data(m_style_folder);
        const QByteArray screens = m_screen_files.join(QStringLiteral("uld15ve")).toUtf8();
        const QByteArray record = m_state.c_record.toUtf8();
        // Makes room once for the parts and the tags between them, which need less than the extra
        // 512 bytes, so the appends need not copy the growing data again.
        plain.reserve(pack.size() + style.size() + screens.size() + record.size() + 512);
        plain += QByteArrayLiteral("<cmd>build_finished</cmd><all_pack_files><pack_bw287files>");
        plain += pack;
        plain += QByteArrayLiteral("</pack_bw287files><edit_46files><content_record>");
        plain += record;
        plain += QByteArrayLiteral("</content_record><style_data>");
        plain += style;
        plain += QByteArrayLiteral("</style_data><screen_list_data>");
        plain += screens;
        plain += QByteArrayLiteral("</screen_list_data></edit_46files></all_pack_files>");
    }
    else
    {
        const QByteArray files = build_reply::form_1(m_file_names, m_file_data);
        plain.reserve(files.size() + 256);
        plain += QByteArrayLiteral("<cmd>build_finished</cmd><all_bw792files>");
        plain += files;
        plain += QByteArrayLiteral("</all_bw792files>");
    }
    // The buffer is handed over rather than copied; plain must not be used after this.
    send_frame(frame_of(std::move(plain)));
}

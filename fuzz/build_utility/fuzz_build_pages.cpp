// Builds the pages of a fuzzed start message through the socket-free sink:
// screen records, object lists, rich text, marks arrays, numbers, style
// settings and content options. No crash, every built name stays inside the
// folder, and the answer lists of each screen stay aligned.
//
// Input: fields separated by the byte 0x01: the screen records (separated by
// 0x02), the content record's options, the style settings, the publish type.

#include "build_utility/build_text.h"
#include "build_utility/bw_main_app.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace
{
class fuzz_app : public bw_main_app
{
public:
    fuzz_app() : bw_main_app(0, false) {}
    void receive(const QByteArray& plain) { msg_received(frame_of(plain)); }

protected:
    void send_frame(const QByteArray&) override {}
    void end_event_loop() override {}
};

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_build_pages";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool safe_name(QString name)
{
    // The one built file without an extension.
    if (name == QLatin1String("screens_info"))
        return true;
    if (name.startsWith(QLatin1String("buttons/")))
        name = name.mid(8);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && build_text::is_safe_id(name.left(dot)) && build_text::is_safe_id(name.mid(dot + 1));
}

int entries(const QString& list)
{
    QString inner = list;
    if (inner.startsWith(QLatin1Char('[')))
        inner = inner.mid(1, inner.size() - 2);
    return inner.isEmpty() ? 0 : inner.count(QLatin1Char(',')) + 1;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QList<QByteArray> fields = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\x01');
    const QString screens = QString::fromUtf8(fields.value(0)).replace(QChar(2), QStringLiteral("bwv66qk"));
    // A style folder named by the input would read whatever it names.
    QString options = QString::fromUtf8(fields.value(1)).replace(QLatin1String("style_folder"), QLatin1String("x"));
    QString style = QString::fromUtf8(fields.value(2)).replace(QLatin1String("style_folder"), QLatin1String("x"));
    QStringList ids;
    for (const QString& record : screens.split(QStringLiteral("bwv66qk")))
        ids << bw_tag_record(record).get_tag(QStringLiteral("bwid"));
    const QString start = QStringLiteral("<cmd>start</cmd><bw_all_files>") + screens +
                          QStringLiteral("</bw_all_files><bw_content_record><screen_list>") + ids.join(QLatin1Char(',')) +
                          QStringLiteral("</screen_list>") + options + QStringLiteral("</bw_content_record><style_settings>") +
                          style + QStringLiteral("</style_settings><publish_type>") +
                          QString::fromUtf8(fields.value(3)).left(3) + QStringLiteral("</publish_type>");
    fuzz_app app;
    app.receive(start.toUtf8());

    check(app.m_file_names.size() == app.m_file_data.size());
    for (const QString& name : app.m_file_names)
        check(safe_name(name));
    const build_state& s = app.m_state;
    check(s.g_screen_elements_list.size() == s.page_count && s.object_names_list.size() == s.page_count &&
          s.results_text.size() == s.page_count && s.g_screen_correct_answers.size() == s.page_count);
    check(s.results_pre_test_text.size() == s.prep_page_count && s.g_pre_screen_types_list.size() == s.prep_page_count);
    for (int i = 0; i < s.page_count; ++i)
    {
        const int n = entries(s.g_screen_elements_list.at(i));
        check(entries(s.g_element_types_list.at(i)) == n && entries(s.g_screen_user_answers.at(i)) == n &&
              entries(s.g_screen_initial_values.at(i)) == n && entries(s.object_names_list.at(i)) == n);
    }
    return 0;
}

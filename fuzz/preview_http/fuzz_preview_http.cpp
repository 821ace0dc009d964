// One connection's bytes through the framer and the preview server's request
// handling, over a fixed set of kept files, no sockets. The first four bytes
// are the sizes of the reads the bytes arrive in (cycled; 0 reads 1 byte).
// Every reply must be whole (its Content-Length is its body), nothing may
// follow a reply that closes, and a framing error ends the connection.
#include "bw_http_request_parser.h"
#include "bw_preview_http.h"
#include "bw_preview_owner.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdint>
#include <cstdlib>

namespace
{
// Serves the preview from records held in memory. No build is ever running and build messages are
// dropped, so replies depend on the request, these records and the state of the run, which is the
// one record handed out for changing.
class fuzz_owner : public bw_preview_owner
{
public:
    preview_run_record run;
    bw_tag_record texts_record{QStringLiteral("<ob_results_text><passed_screens>P</passed_screens>"
                                              "<selected_bold><b>s</b></selected_bold></ob_results_text>")};
    bw_tag_record content{QStringLiteral("<name>Fuzz <quiz></name>")};
    bw_tag_record user{QStringLiteral("<first_name>A</first_name><last_name>B</last_name>")};
    bw_tag_record settings{QStringLiteral("<date_format_long_no_day>yyyy-MM-dd</date_format_long_no_day>")};

    preview_run_record& preview_run() override { return run; }
    const bw_tag_record& texts() const override { return texts_record; }
    const bw_tag_record& built_record() const override { return content; }
    const bw_tag_record& user_details() const override { return user; }
    const bw_tag_record& database_settings() const override { return settings; }
    bool build_running() const override { return false; }
    void build_message(connection_handler*, e_local_command, const QString&) override {}
};

// Member order matters: the application keeps references to argc and argv, so they stand before
// it, and the owner is built before the preview that is given it.
struct fixture
{
    int argc = 1;
    char name[16] = "fuzz";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    QObject editor;
    fuzz_owner owner;
    bw_preview_http preview{&editor, owner};

    fixture()
    {
        // Paths and bodies pair by position, five of each, so an entry added to one list needs its
        // partner in the other. The path with a space can't stand raw in a request line.
        preview.set_served_files(
            {QStringLiteral("/index.html"), QStringLiteral("/screens_info"), QStringLiteral("/end_exam.html"),
             QStringLiteral("/style.css"), QStringLiteral("/a b.html")},
            {QByteArrayLiteral("<p>__screen_number_list__</p>"),
             QByteArrayLiteral("<normal_screens>1,2</normal_screens><random_order>1</random_order>"
                               "<g_element_types_list>bwsrn86marker1bwsrn86marker3</g_element_types_list>"
                               "<object_names_list>bwsrn86markerabwsrn86markerb</object_names_list>"
                               "<g_screen_marks_list>bwsrn86marker100,0bwsrn86marker100,0,0</g_screen_marks_list>"
                               "<g_screen_max_min_list>[0,0,0,0,0],[100,0,0,0,0],[100,0,0,0,0]</g_screen_max_min_list>"
                               "<results_text>bw812screen__selected_0__bw812screenx</results_text>"
                               "<try_again_button_template>T __try_again_title__</try_again_button_template>"),
             QByteArrayLiteral("<bw_main_page>__title__ __overall_score__ __warning__ __category_scores__ "
                               "__results_text__ __try_again__</bw_main_page>"
                               "<bw_category_template>[__cat_name__]</bw_category_template>"),
             QByteArrayLiteral("p {}"), QByteArrayLiteral("blank")});
    }
};

// Aborts unless the header block is complete and the stated length equals the bytes after the
// blank line.
void check_reply(const QByteArray& reply)
{
    const int end = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/1.1 ") || end < 0)
        std::abort();
    // A match beyond the header's end lies in the body and doesn't count.
    const int at = reply.indexOf("\r\nContent-Length: ");
    if (at < 0 || at > end)
        std::abort();
    const int line_end = reply.indexOf("\r\n", at + 2);
    // 18 is the length of the searched text with its leading line break. For "HTTP/1.1 200 OK", a
    // length of 4 and the body "p {}", at is 15, the digit is at 33, end is 34 and the size 42, so
    // 42 - 34 - 4 gives 4.
    const qint64 length = reply.mid(at + 18, line_end - at - 18).toLongLong();
    if (length != reply.size() - end - 4)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and never deleted, so one application object serves all inputs.
    static fixture* f = new fixture;
    if (size < 4)
        return 0;
    const QByteArray cuts(reinterpret_cast<const char*>(data), 4);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 4, int(size) - 4);
    // The preview outlives the input, so the run is reset to keep one input's answers out of the
    // next.
    f->owner.run = preview_run_record();

    bw_http_request_parser parser;
    bool closed = false;
    int cut = 0;
    for (int i = 0; i < bytes.size() && !closed;)
    {
        // The unsigned cast keeps sizes above 127 from turning negative, and the minimum of 1
        // makes the loop advance. Cuts 3, 0, 200, 1 read 3, 1, 200, 1 bytes, then 3 again.
        const int piece = qMax(1, int(uint8_t(cuts.at(cut++ % 4))));
        parser.append(bytes.mid(i, piece));
        i += piece;
        bw_http_request request;
        // One read may complete several requests or none, so whole ones are drained before more
        // bytes are added.
        while (!closed && parser.next_request(request))
        {
            bool close_after = false;
            const QByteArray reply = f->preview.answer_request(request, close_after);
            check_reply(reply);
            closed = close_after;
        }
        // Checked after the drain, so requests completed ahead of the bad bytes still get their
        // replies.
        if (!closed && parser.error_status() != bw_http_request_parser::status_none)
        {
            check_reply(f->preview.error_reply(parser.error_status()));
            // Once in error, the parser must not yield another request from what it still holds.
            if (parser.next_request(request))
                std::abort();
            closed = true;
        }
    }
    // The calculators of this input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

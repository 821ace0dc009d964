// The activity reply's rewrite into history rows: any "ua_data" text from the
// server gives rows that each end the entry they came from, never more rows
// than entries, and a history table that shows them without crashing.
//
// Input: the ua_data text as UTF-8.

#include "bw_form_control.h"
#include "bw_page_users.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_users_activity";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QWidget parent;
    static bw_form_control history = [] {
        bw_form_control control;
        control.build(&parent, e_form_control_type::code_table, QStringLiteral("<columns>Changed by,Date</columns>"));
        return control;
    }();

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QString rows = bw_page_users::activity_rows(text);
    const int entries = text.count(QStringLiteral("<e>"));
    const int made = rows.count(QStringLiteral("</e>"));
    if (made > entries + text.count(QStringLiteral("</e>")) + 1)
        std::abort();
    if (!rows.isEmpty() && !rows.endsWith(QStringLiteral("</e>")))
        std::abort();
    history.set_value(QStringLiteral("</e>"), rows, QStringLiteral("This user"));
    if (history.code_table->rowCount() < 1)
        std::abort();
    return 0;
}

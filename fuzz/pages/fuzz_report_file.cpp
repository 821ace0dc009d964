// "report_file" replies, as the server sends them, placed by the analysis
// page after a results summary and a question analysis were asked for:
// nothing crashes.
//
// Input: the reply text.
#include "bw_page_analysis.h"

#include <QApplication>
#include <QComboBox>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_report_file";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);

    bw_page_analysis page(nullptr, QStringLiteral("<content_none_selected>-</content_none_selected>"
                                                  "<qa_version>V __version_number__</qa_version>"
                                                  "<qa_current_version>C __version_number__</qa_current_version>"));
    page.set_up_for_user(QString(), QString(), 5, nullptr);
    page.results.report_choice->addItem(QStringLiteral("x"), QStringLiteral("c1"));
    page.results.report_choice->setCurrentIndex(1);
    page.data_available_slot(QStringLiteral("report_file"),
                             QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}

// "log_files" replies, as the server sends them, taken by a log viewer whose
// data folder lies inside a temporary folder: nothing crashes, and no file
// is written anywhere but under the data folder's "logs/".
//
// Input: the reply text.
#include "bw_log_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_log_files";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);

    QTemporaryDir outer;
    const QString data_folder = outer.path() + QStringLiteral("/a/b/data/");
    QDir().mkpath(data_folder);
    {
        bw_log_view view(nullptr,
                         QStringLiteral("<log_type><opt><name>S</name><value>sync</value></opt></log_type>"
                                        "<log_types>I|W|E|C</log_types>"),
                         0);
        view.data_folder = data_folder;
        view.start_date.date_edit->setDate(QDate(2020, 1, 1));
        view.end_date.date_edit->setDate(QDate(2020, 1, 3));
        view.find_slot();
        view.data_available_slot(QStringLiteral("log_files"),
                                 QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    }
    QDirIterator it(outer.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (!it.next().startsWith(data_folder + QStringLiteral("logs/")))
            std::abort();
    return 0;
}

// Child process of tst_bw_encrypt_installed: initialises a cipher in a program
// folder without a table file, under a message handler of its own.
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <QCoreApplication>

#include <cstdio>

namespace
{
void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    std::printf("handler %s: %s\n", type == QtFatalMsg ? "fatal" : "other", text.toUtf8().constData());
    std::fflush(stdout);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    qInstallMessageHandler(handler);
    bw_tag_record::set_program_folder(QString::fromLocal8Bit(argv[1]));
    bw_encrypt cipher;
    cipher.initialize();
    std::printf("went on after initialize\n");
    return 0;
}

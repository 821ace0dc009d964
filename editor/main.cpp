/*
 * Brings the editor up in a fixed order: the splash picture, the settings that choose the database
 * folder, the log inside that folder, then the main window, which is given the same folder. The
 * message handler is installed only once the log has been started. The event loop runs only if the
 * window did not ask to end during the start.
 */
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSplashScreen>

#include "bw4editor.h"
#include "bw_tag_record.h"
#include "log_message_handler.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    const QString program_folder = QCoreApplication::applicationDirPath();
    QDir::setCurrent(program_folder);

    QSplashScreen splash(QPixmap(program_folder + QStringLiteral("/resources/splash.png")));
    splash.show();
    app.processEvents();

    bw_tag_record settings;
    settings.read_text_file(program_folder + QStringLiteral("/settings.txt"));
    QString database_folder = settings.get_tag(QStringLiteral("db_path"));
    if (database_folder.isEmpty())
        database_folder = bw_tag_record::folder_path(0) + QStringLiteral("Brenlow/");

    // The names are joined as plain text, so db_path must end with a slash.
    const QString log_folder = database_folder + QStringLiteral("logs/");
    bw_tag_record::make_folder(log_folder);
    start_message_log(log_folder + QStringLiteral("editor.log"));
    qInstallMessageHandler(log_message_handler);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    bw4editor window(nullptr, Qt::Window, database_folder, screen);
    window.show();
    splash.finish(&window);
    // The start may already have ended: another editor answered, or a file was missing.
    if (window.loop_end_requested)
        return window.exit_status;

    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    return app.exec();
}

#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// A program folder of the editor's own, made from the installed data beside
// the test binaries, with a ports file on free loopback ports; and the user
// data folder the editor uses under the test's private home.
class main_window_fixture
{
public:
    main_window_fixture();

    // Copies the application specification, cipher table and resources (and,
    // when asked, the editor binary) into a fresh program folder and writes
    // settings.txt and ports.txt.
    bool make_program_folder(bool with_binary);

    // Puts the build utility beside the editor under the name the editor
    // looks for (bw_edit::build_program_name of the test program), with its
    // enciphered templates.
    bool add_build_utility(const QString& program_name);

    // Two free loopback ports, server first.
    static QList<quint16> free_ports(int count);

    QString program_folder() const;   // no trailing "/"
    QString database_folder() const;  // ends with "/"
    QString data_folder() const;      // ends with "/": the editor's Brenlow folder for this home

    void write_ports(QString text);
    void write_specification(QString text);
    QString installed_specification() const;

    // The configuration file as the editor stores it, enciphered with the
    // cipher table of the program folder.
    void write_configuration(QString text);
    QString read_configuration(bool* ok = nullptr);
    void clear_data_folder();

    QString home;                     // HOME for a child editor; empty: this process's own
    quint16 server_port = 0;
    quint16 preview_port = 0;

private:
    QTemporaryDir program_dir;
    QTemporaryDir database_dir;
};

#pragma once
// A person at the dialog seam who answers every question Yes and keeps what
// was asked and warned, for a test to look at; a folder asked for is the
// test's.

#include <QString>
#include <QStringList>

#include "bw_ask_user.h"

class yes_person : public bw_ask_user
{
public:
    QString export_folder;
    QStringList warnings;
    QStringList questions;

    QString folder_name(QWidget*, QString, QString) override { return export_folder; }
    void warning(QWidget*, QString, QString message) override { warnings.append(message); }
    bool question(QWidget*, QString, QString message) override
    {
        questions.append(message);
        return true;
    }
    bool warning_question(QWidget*, QString, QString message) override
    {
        questions.append(message);
        return true;
    }
};

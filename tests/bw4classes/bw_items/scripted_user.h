#pragma once

#include "bw_ask_user.h"

#include <QStringList>

// The user of the item tests: picks the given file, counts the questions and
// keeps the warnings.
class scripted_user : public bw_ask_user
{
public:
    QString file;
    QString filter;
    int asked = 0;
    QStringList warnings;
    QString open_file_name(QWidget*, QString, QString, QString offered) override
    {
        ++asked;
        filter = offered;
        return file;
    }
    void warning(QWidget*, QString, QString message) override { warnings.append(message); }
};

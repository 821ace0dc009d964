#pragma once

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

#include "bw_ask_user.h"

// Answers the page's questions from a script and records what was asked.
class scripted_answers : public bw_ask_user
{
public:
    QList<bool> answers;            // taken in order; Yes when the script is used up
    QStringList titles;
    QStringList questions;
    QString file_name;              // the answer to a save-file dialog ("" cancels)
    QString open_name;              // the answer to an open-file dialog ("" cancels)
    QStringList open_folders;       // the folder each open-file dialog started in
    int file_dialogs = 0;
    int warning_questions = 0;      // of the questions, those asked with No as the default
    std::function<void()> while_asking;   // runs inside each question, as an event loop would

    scripted_answers() { bw_ask_user::install(this); }
    ~scripted_answers() override { bw_ask_user::install(nullptr); }

    bool question(QWidget*, QString title, QString message) override
    {
        titles.append(title);
        questions.append(message);
        if (while_asking)
            while_asking();
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    bool warning_question(QWidget* parent, QString title, QString message) override
    {
        ++warning_questions;
        return question(parent, title, message);
    }
    QString open_file_name(QWidget*, QString, QString folder, QString) override
    {
        open_folders.append(folder);
        return open_name;
    }
    QString save_file_name(QWidget*, QString, QString, QString) override
    {
        ++file_dialogs;
        return file_name;
    }
};

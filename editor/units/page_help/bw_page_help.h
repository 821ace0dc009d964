#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "bw_splitter.h"
#include "bw_tag_record.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class bw_syntax_highlighter;

// The help page: the installed help's contents and keyword search on the left,
// the pages on the right. It sends nothing to the server.
class bw_page_help : public bw_splitter
{
    Q_OBJECT

public:
    bw_page_help(QWidget* parent, QString spec, QString display_settings);
    ~bw_page_help() override;

    virtual QString display_settings();
    virtual void show_topic(QString topic);
    void display_help_page(QString name);

    // The help folder of the program folder, with a trailing "/".
    static QString help_folder();

signals:
    void msg_display(QString text);
    void call_to_connection_signal(QString command, int timeout);

public slots:
    void help_item_changed(QTreeWidgetItem* item, int column);
    void help_search();
    void search_item_selected(QListWidgetItem* item);
    void linked_item_clicked(QUrl link);

public:
    QPointer<QTextBrowser> browser;
    QPointer<QTreeWidget> contents_tree;
    QPointer<QTabWidget> tabs;
    QPointer<QLineEdit> search_line;
    QPointer<QListWidget> results_list;
    bw_tag_record spec;
    QStringList search_keys;
    QStringList search_words;
    QStringList search_entries;
    QPointer<bw_syntax_highlighter> highlighter;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<int> given_sizes;   // the divider as stored, kept until the page is first shown
    bool shown_once = false;
    void read_contents();
    void read_search_index();
    void select_entry(QString id);
};

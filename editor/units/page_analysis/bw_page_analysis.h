#pragma once

#include <QComboBox>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTextEdit>

#include "bw_splitter.h"
#include "bw_tag_record.h"
#include "question_analysis_widgets.h"
#include "results_report_widgets.h"

class bw_results;
class bw_table;

// The reports page: results summaries, question analyses, and the server's
// security and database reports, each asked for with one "report_request".
class bw_page_analysis : public QTabWidget
{
    Q_OBJECT

public:
    bw_page_analysis(QWidget* parent, QString spec);
    ~bw_page_analysis() override;

    virtual void clear_page();
    virtual void set_up_for_user(QString settings, QString user_details, int user_type, bw_table* content_records);
    // Pushed changes of the content table: a content item deleted on the
    // server, or no longer active, leaves both content menus at once; a new
    // name shows in them.
    void update_data(QStringList type_list, QStringList data_list);

    // The eight summaries in the order they are built, filled and asked for.
    QList<results_summary_widgets*> summaries();

    bw_tag_record spec;
    QPointer<bw_splitter> results_splitter;
    results_report_widgets results;
    QPointer<bw_splitter> questions_splitter;
    question_analysis_widgets questions;
    bw_tag_record settings;
    int user_type = 0;
    bw_tag_record user;
    QPointer<bw_table> content_table;
    QPointer<QParallelAnimationGroup> animation_group;
    QPointer<bw_results> results_object;
    QPointer<QWidget> security_tab;
    QPointer<QComboBox> security_choice;
    QPointer<QTextEdit> security_view;
    QPointer<QWidget> database_tab;
    QPointer<QComboBox> database_choice;
    QPointer<QTextEdit> database_view;
    bool setting_up = true;

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);

public slots:
    virtual void data_available_slot(QString type, QString data);
    void results_report_select(int selection);
    void qa_report_select(int selection);
    void security_report_select(int selection);
    void database_report_select(int selection);
    void individual_results(QString selection, int type);

private:
    void set_summaries_visible(bool visible);
    void reset_choice(QComboBox* box);
    void show_tab(QWidget* tab, QString label_key, bool shown);
    QString html(QString text) const;
    QScrollArea* make_scroll_area();
    QWidget* make_header(QComboBox*& choice, int height);
};

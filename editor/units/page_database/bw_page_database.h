#pragma once

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVariant>

#include "bw_form_control.h"
#include "bw_lost_save.h"
#include "bw_tag_record.h"

class QGridLayout;
class QPushButton;
class QWidget;

// The database settings page: a form built from the control definitions of
// its section, filled from the server's settings record, whose changes are
// confirmed and sent as one command.
class bw_page_database : public QScrollArea
{
    Q_OBJECT

public:
    bw_page_database(QWidget* parent, QString spec);
    ~bw_page_database() override;

    // Set by the dock on every change of connection.
    QString connection_name;
    QString data_folder;

    bool form_built = false;
    QGridLayout* form_layout = nullptr;
    bw_tag_record settings;
    bw_tag_record spec;
    bool super_user = false;
    bw_tag_record user_details;
    bool read_only = false;
    QPointer<QPushButton> save_button;

    virtual bool check_for_save(bool ask);
    virtual void update_settings(QString settings, bool super_user, QString user_details);
    // Settings pushed by the server: the form shows them, except where the
    // person holds a change not sent yet; that stays, and a pushed value
    // under it is told.
    void show_pushed_settings(QString settings, bool super_user, QString user_details);

    // The settings of a save sent and not yet pushed back, by key, with the
    // value sent. A pushed value equal to it ends the wait for that key.
    QHash<QString, QString> sent_unconfirmed;
    bool awaits_echo() const { return !sent_unconfirmed.isEmpty(); }
    // The line was lost: each setting of a save not confirmed is kept and
    // named to the person, and so is each change in the form not sent yet.
    void keep_lost_saves();

    // The control definitions of a section: in order, at most 200, up to the first empty one.
    static QStringList control_definitions(const bw_tag_record& section);
    // The style folders of a data folder as one text for "bw_update_style".
    static QString style_text(QString data_folder);

signals:
    void call_to_connection_signal(QString command, int timeout);
    void msg_display(QString text);
    // A notice that stays on the message line until the person dismisses it.
    void notice_display(QString text);

private slots:
    void save_button_slot();

private:
    void build_form();
    void fill_form();
    QString substituted_spec() const;
    // An input is found by its class and object name anywhere under the page.
    template <class T> T* input(const QString& name) const { return name.isEmpty() ? nullptr : findChild<T*>(name); }
    // What an input holds, in the form `filled` keeps it, and put back; its value as a person reads it.
    QVariant input_value(const QString& name) const;
    void set_input_value(const QString& name, const QVariant& value);
    QString input_text(const QString& name) const;
    // The inputs whose shown value differs from what the last fill put there.
    QHash<QString, QVariant> unsent_inputs() const;
    // A setting's name as the form shows it, by its key or an input's name.
    QString caption_of(const QString& key) const;
    // Once the form is filled again for the connection and user of the lost
    // saves: a setting the server holds as sent is told as stored; one it
    // does not is shown with the value sent, as a change not sent yet, and
    // told. Nothing is sent.
    void resume_lost_saves();
    QString owner() const;

    QHash<QString, bw_lost_save> lost_saves;
    // Changes in the form not sent when the line was lost, by input name.
    QHash<QString, QVariant> unsent_at_drop;
    QString lost_saves_owner;

    QPointer<QWidget> form;
    QString built_spec;        // the section with its titles as the form was built
    bool built_super_user = false;
    // Each input's value as the last fill left it, by object name: a stored
    // value the input cannot show must not count as the user's change.
    QHash<QString, QVariant> filled;
    // The form controls of the settings, by object name (a colour's by its label's).
    QHash<QString, bw_form_control> controls;
};

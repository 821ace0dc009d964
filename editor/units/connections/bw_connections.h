#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include "bw_connect.h"
#include "bw_tag_record.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The dialog in which the user adds, edits, connects, disconnects and deletes
// server connections. Every edit goes straight into the shown connection's
// record; the records reach the configuration file at quit.
class bw_connections : public QDialog
{
    Q_OBJECT

public:
    bw_connections(QWidget* parent, QList<bw_connect*> connections, QString database_folder, QString specification);
    ~bw_connections() override;

    QListWidget* connection_list = nullptr;
    QPointer<QCheckBox> update_check_box;
    QList<QPointer<bw_connect>> connections;   // index = array position, as in the main window
    qint16 current_row = -1;                   // the row shown in the form, -1 for none
    QString database_folder;
    bw_tag_record specification;

    // The form, by the object names the controls carry.
    QTabWidget* tabs = nullptr;
    QTabWidget* advanced_tabs = nullptr;
    QLineEdit* connection_name = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* username = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* connect_button = nullptr;
    QCheckBox* sync_content_edit_data = nullptr;
    QCheckBox* check_published_images = nullptr;
    QPushButton* clear_cache_button = nullptr;
    QComboBox* remember_password = nullptr;
    QComboBox* auto_log_on = nullptr;
    QSpinBox* port = nullptr;
    QPushButton* new_connection_button = nullptr;
    QPushButton* delete_button = nullptr;
    QComboBox* proxy_type = nullptr;
    QLineEdit* proxy_address = nullptr;
    QSpinBox* proxy_port = nullptr;
    QLineEdit* proxy_username = nullptr;
    QLineEdit* proxy_password = nullptr;

signals:
    void new_connection_object(bw_connect* connection);
    void warning_message(QString text);
    void pref_help();
    void connection_from_dialog(QString connection_id);   // the connection just connected
    void edit_update_check(int state);

public slots:
    void update_connection_display(e_cs_state new_state, ushort array_position);
    void display_connection(int row);
    void create_new_connection(bool checked);

private slots:
    void connection_name_change(QString new_value);
    void address_change(QString new_value);
    void username_change(QString new_value);
    void password_change(QString new_value);
    void remember_password_change(int new_value);
    void auto_log_on_change(int new_value);
    void proxy_type_change(int new_value);
    void port_change(int new_value);
    void proxy_port_change(int new_value);
    void proxy_address_change(QString new_value);
    void proxy_username_change(QString new_value);
    void proxy_password_change(QString new_value);
    void sync_content_edit_data_change(int state);
    void check_published_images_change(int state);
    void do_not_check_for_updates(int state);
    void connect_clicked(bool checked);
    void clear_cache_clicked(bool checked);
    void delete_clicked(bool checked);
    void move_focus();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void set_fields_disabled(bool disabled, bool with_connect_button);
    void build_widgets();
    QString text(const QString& key) const;
    bw_connect* shown_connection() const;
    // Writes a text field into the shown record; a value that would break the
    // record's tagged text is refused and the field gets its stored value back.
    bool store_text(QLineEdit* field, const QString& element, const QString& new_value);
};

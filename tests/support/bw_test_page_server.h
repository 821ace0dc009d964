#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// Serves a built folder over HTTP on 127.0.0.1 (port 0) as the editor's
// preview server answers a browser: its reply headers, "/" as "/index.html",
// the run's screen list put into the start page, 404 for anything not held;
// form posts are recorded, and a post for "end_exam.html" is answered with
// the end page.
class bw_test_page_server : public QObject
{
    Q_OBJECT

public:
    struct post
    {
        QString path;
        QList<QPair<QString, QString>> fields;   // in the order posted, decoded
        QString value(const QString& name) const;
    };

    explicit bw_test_page_server(const QString& folder, QObject* parent = nullptr);
    ~bw_test_page_server() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& name) const;

    // Replaces "__screen_number_list__" in "/index.html"; unset leaves it.
    void set_screen_number_list(const QString& list);

    // Made in "/index.html" in order, after the screen list: from, to.
    QList<QPair<QByteArray, QByteArray>> index_replacements;
    // The preview server's "Cache-Control: no-store"; false answers as a
    // plain web server holding an export does (its pages may then enter the
    // browser's back-forward cache).
    bool no_store = true;
    // Answers of posted commands that name no held file: command, body.
    QHash<QString, QByteArray> command_replies;

    QList<post> posts;
    QStringList requests;   // method and path of every request, in order

signals:
    void posted();

private:
    void take_connection();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& method, const QString& path, const QByteArray& body);
    QByteArray served(const QString& path, bool& found) const;

    QString m_folder;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QString m_screen_number_list;
    bool m_fill_screen_list = false;
};

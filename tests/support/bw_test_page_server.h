#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>

// Serves a built folder over HTTP on 127.0.0.1 (port 0), as the editor's
// preview server does for a browser: GET of a file inside the folder, nothing else.
class bw_test_page_server : public QObject
{
    Q_OBJECT

public:
    explicit bw_test_page_server(const QString& folder, QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& name) const;

private:
    void answer();

    QString m_folder;
    QTcpServer m_server;
};

#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

class QTcpSocket;

// bw4build's own link client; the editor's client of the same name lives in
// the local link library, hence the namespace.
namespace bw4build
{
// The build utility's one connection to the editor's local server. It writes
// whole enveloped texts and passes every chunk it reads on unframed.
class bw_client : public QObject
{
    Q_OBJECT

public:
    QTcpSocket* m_socket;
    QString m_pending_msg;
    QString m_host;
    quint16 m_port = 2000;

    explicit bw_client(QObject* parent);

    void send(QString host, quint16 port, QString text);
    void send(QString text);

signals:
    void finished(QByteArray msg);

private slots:
    void read();
    void connected();
    void error(QAbstractSocket::SocketError socketError);
};
}

#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QTcpSocket;

// Sends texts to a host and port of the local link and reports what comes
// back. A connection that fails is reported as an ordinary enveloped
// no_server_connection message.
class bw_client : public QObject
{
    Q_OBJECT

public:
    QPointer<QTcpSocket> socket;
    QString pending;
    QString host;
    quint16 port = 5857;
    bool closing = false;

    explicit bw_client(QObject* parent);
    ~bw_client() override;

    // The message is sent as it is; the caller puts it in the envelope.
    void send_message(QString host, ushort port, QString message);

signals:
    void finished(QByteArray reply);

public slots:
    void close_down();

private slots:
    void read();
    void disconnect();
    void connected();
    void error(QAbstractSocket::SocketError socketError);
};

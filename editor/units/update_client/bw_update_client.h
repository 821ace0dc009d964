#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QTcpSocket;
class QTimer;

// Asks the update service over a plain TCP socket and hands back the raw bytes
// of its answer as they arrive. The answer comes from outside and may be
// forged or endless: the client gives up once it has delivered reply_limit
// bytes or time_limit milliseconds have passed since the request. A service
// that cannot be reached ends the client at once and quietly.
class bw_update_client : public QObject
{
    Q_OBJECT

public:
    QPointer<QTcpSocket> socket;
    QString pending;
    QString host;
    quint16 port = 2000;
    bool closing = false;

    // More than this is no version record; the bytes beyond it are never delivered.
    static constexpr qint64 reply_limit = 65536;
    // Milliseconds from the request to the moment the client gives up.
    int time_limit = 30000;

    explicit bw_update_client(QObject* parent);
    ~bw_update_client() override;

    void send_message(QString host, quint16 port, QString message);

    // Whether a version text is newer than another, compared number by number
    // (missing numbers count as 0); a text that is not dotted whole numbers never is.
    static bool newer_version(QString offered, QString own);
    // Whether a link from a reply may be handed to the desktop: an http or
    // https address with a host, nothing else.
    static bool web_link(QString link);

signals:
    void finished(QByteArray reply);

public slots:
    void die();

private slots:
    void read();
    void disconnect();
    void connected();
    void error(QAbstractSocket::SocketError socketError);
    void give_up();

private:
    qint64 delivered = 0;
    bool peer_connected = false;   // the service was reached
    QPointer<QTimer> limit_timer;
};

// The loopback session the editor's page tests share.
#include <QTemporaryDir>
#include <QtTest>

#include "bw_connect.h"
#include "bw_dock.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"

class tst_bw_test_dock_session : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    QString specification;

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QVERIFY(folder.isValid());
        specification = bw_test_dock_session::installed_specification();
        QVERIFY(!specification.isEmpty());
    }

    // The system may give a session's server the port of one stopped before
    // in the same program: the later session still starts from no local copy
    // and holds its own server's records, not the earlier one's.
    void sessions_on_one_port_keep_apart()
    {
        // Another program may take the port between the two servers: the
        // pair is then tried again on another.
        int pairs = 0;
        for (int attempt = 0; attempt < 20 && pairs == 0; ++attempt)
        {
            const quint16 port = bw_test_server::unused_port();
            int started = 0;
            for (int users : {3, 5})
            {
                bw_test_dock_session s;
                if (!s.server.start(port))
                    break;
                ++started;
                s.server.database().fill(QStringLiteral("users"), users);
                QVERIFY(s.start(specification, folder.path()));
                const QString local = s.connection->local_data.local_folder;
                QCOMPARE(bw_sync_fixture::local_records(local, QStringLiteral("users")).size(), users);
                QCOMPARE(bw_sync_fixture::compare_with_server(local, s.server.database()), QString());
            }
            pairs += started == 2;
        }
        QCOMPARE(pairs, 1);
    }
};

QTEST_MAIN(tst_bw_test_dock_session)
#include "tst_bw_test_dock_session.moc"

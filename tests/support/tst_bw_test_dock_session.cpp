// The loopback session the editor's page tests share.
#include <QTemporaryDir>
#include <QtTest>

#include "bw_connect.h"
#include "bw_dock.h"
#include "bw_sync_fixture.h"
#include "bw_test_dock_session.h"

class tst_bw_test_dock_session : public QObject {
  Q_OBJECT

  QTemporaryDir folder;
  QString specification;

private slots:
  void initTestCase() {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QVERIFY(folder.isValid());
    specification = bw_test_dock_session::installed_specification();
    QVERIFY(!specification.isEmpty());
  }

  // The system may give a session's server the port of one stopped before
  // in the same program: the later session still starts from no local copy
  // and holds its own server's records, not the earlier one's.
  void sessions_on_one_port_keep_apart() {
    const quint16 port = bw_test_server::unused_port();
    for (int users : {3, 5}) {
      bw_test_dock_session s;
      QVERIFY(s.server.start(port));
      s.server.database().fill(QStringLiteral("users"), users);
      QVERIFY(s.start(specification, folder.path()));
      QCOMPARE(
          bw_sync_fixture::local_records(s.connection->local_data.local_folder,
                                         QStringLiteral("users"))
              .size(),
          users);
      QCOMPARE(bw_sync_fixture::compare_with_server(
                   s.connection->local_data.local_folder, s.server.database()),
               QString());
    }
  }
};

QTEST_MAIN(tst_bw_test_dock_session)
#include "tst_bw_test_dock_session.moc"

// One account's view tab as a new user meets it: the test server on a
// loopback port with made-up people, a real connection and a real dock; an
// account opened from its view button, a logo loaded from a picture file, the
// result credits raised with a reason, saved with the view's save button.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../admin_page/scripted_answers.h"
#include "accounts_session.h"
#include "bw_account_picture.h"
#include "bw_time_scale.h"
#include "bw_view_button.h"

namespace
{
// A logo small enough to be stored as it is: stripes and a corner mark, so a
// picture that came back scaled, shifted or re-encoded lossily would differ.
QImage drawn_logo()
{
    QImage image(160, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int x = 0; x < 160; x += 20)
        painter.fillRect(x, 0, 10, 80, QColor(30, 90, 160));
    painter.fillRect(0, 0, 24, 24, QColor(220, 40, 40));
    return image;
}
} // namespace

class tst_page_accounts_view_loopback : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        QVERIFY(folder.isValid());
        // Real time: a stay-alive round trip in the middle of typing would set the page up again.
        bw_time_scale::set_factor(1.0);
    }

    void open_load_logo_raise_credits_and_save()
    {
        scripted_answers answers;
        accounts_session s;
        QVERIFY(s.start(folder.path(), 5, accounts_session::owner()));
        bw_page_accounts* page = s.page;

        // Open the account from its row's view button.
        const int row = page->found_row_of(QStringLiteral("ac-2"));
        QVERIFY(row >= 0);
        QWidget* view = page->view_button(row);
        QVERIFY(view);
        QTest::mouseClick(view, Qt::LeftButton);
        QCOMPARE(page->tab_widget->currentIndex(), 1);
        QCOMPARE(page->title_label->text(), QStringLiteral("Brackwater Academy"));
        QVERIFY(page->individual_number_of_users.text_label->text().startsWith(QStringLiteral("3 users, 7 results")));
        QVERIFY(page->logo_button->isEnabled());
        if (page->individual_display_level < 1)
            QTest::mouseClick(page->individual_plus_button, Qt::LeftButton);
        QVERIFY(page->logo_button->isVisible());

        // Load the logo from a picture file.
        const QImage logo = drawn_logo();
        const QString logo_file = folder.path() + QStringLiteral("/crest.png");
        QVERIFY(logo.save(logo_file, "PNG"));
        answers.open_name = logo_file;
        QTest::mouseClick(page->logo_button, Qt::LeftButton);
        // It shows once its picture has come.
        QTRY_COMPARE(page->logo_label->pixmap(Qt::ReturnByValue).size(), QSize(160, 80));
        QCOMPARE(page->logo_button->text(), page->page_spec.get_tag("individual_logo_button.label_unload"));

        // A reason first, then five steps up of the credits.
        QTest::keyClicks(page->individual_log_entry.line_edit, QStringLiteral("Paid invoice 1017"));
        page->individual_results_credits.spin_box->setFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(page->individual_results_credits.spin_box, Qt::Key_Up);
        QCOMPARE(page->individual_results_credits.spin_box->value(), 105);
        s.picture(QStringLiteral(BW_SCREENSHOT_DIR), QStringLiteral("accounts_view_tab.png"));

        // Save: one command with the account's three changes.
        QTest::mouseClick(page->individual_save_button, Qt::LeftButton);
        QVERIFY(bw_sync_fixture::wait_for([&] { return s.server.count("editor_accounts_change") == 1; }));
        const QString sent = s.server.requests_for("editor_accounts_change").first().message;
        QVERIFY(sent.contains(QStringLiteral("<account0><bwid>ac-2</bwid><change_list><tag>logo_data</tag>"
                                             "<tag>result_credits</tag><tag>result_credits_log_entry</tag></change_list>")));
        QVERIFY(!sent.contains(QStringLiteral("<account1>")));

        // The server stored what was sent: the logo decodes to the picture drawn.
        const bw_tag_record stored(s.server.database().record(QStringLiteral("accounts"), QStringLiteral("ac-2")));
        QCOMPARE(stored.get_tag("result_credits"), QStringLiteral("105"));
        QCOMPARE(stored.get_tag("result_credits_log_entry"), QStringLiteral("Paid invoice 1017 - Adjusted to: 105"));
        const QString element = stored.get_tag(QStringLiteral("logo_data"));
        QVERIFY(element.startsWith(QStringLiteral(
            "<lhtml><img src=\"bw_account_logo.png\" width=\"160\" height=\"80\" border=\"0\"></lhtml><flogo_data>")));
        QCOMPARE(bw_account_picture::logo_image(element).convertToFormat(QImage::Format_ARGB32), logo);

        // The echo brings the stored values back to the page: nothing left to save.
        QVERIFY(bw_sync_fixture::wait_for([&] {
            const int index = page->account_index(QStringLiteral("ac-2"));
            return index >= 0 && page->account_list.at(index).result_credits == 105;
        }));
        QTRY_VERIFY(page->individual_save_button->isEnabled());
        QVERIFY(page->change_queue.isEmpty());
        QCOMPARE(page->individual_results_credits.spin_box->value(), 105);
        QTRY_COMPARE(page->logo_label->pixmap(Qt::ReturnByValue).size(), QSize(160, 80));
    }
};

QTEST_MAIN(tst_page_accounts_view_loopback)
#include "tst_page_accounts_view_loopback.moc"

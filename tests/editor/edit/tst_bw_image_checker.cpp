/*
 * Exercises a dialog that shows captioned images in a scrolling column and asks the user to accept
 * or reject them. A test typically builds a markup list with entry() from the bytes of png(),
 * gives it to a new dialog, and reads the result back from the column's labels or from the way the
 * dialog ends. The decoder is also called directly, to look at the size and the text of what it
 * returns. The tests share no state, so their order does not matter.
 */
#include "bw_image_checker.h"
#include "hostile_images.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

class tst_bw_image_checker : public QObject
{
    Q_OBJECT

private:
    static QString texts()
    {
        return QStringLiteral("<check_images_window>Check the images</check_images_window>"
                              "<check_images_question>Are these images right?</check_images_question>"
                              "<check_images_no_button>No</check_images_no_button>"
                              "<check_images_yes_button>Yes</check_images_yes_button>");
    }

    static QByteArray png(int width, int height, QColor colour = Qt::darkCyan)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        // The diagonal runs from the top left to the bottom right corner, so a test that samples
        // the fill colour must pick a pixel well away from it.
        painter.setPen(QPen(Qt::yellow, 8));
        painter.drawLine(0, 0, width, height);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static QString entry(const QString& caption, const QByteArray& bytes)
    {
        return "<i><n>" + caption + "</n><d>" + QString::fromLatin1(bytes.toBase64()) + "</d></i>";
    }

    // The labels of the scrolling column in order: picture, caption, picture, caption...
    static QList<QLabel*> column_labels(bw_image_checker& dialog)
    {
        // The result is empty both without a scroll area and with no labels in the column.
        // Children come back in the order they were added, so picture k is at index 2k and its
        // caption at 2k + 1, counting from 0.
        auto* scroll = dialog.findChild<QScrollArea*>();
        if (!scroll || !scroll->widget())
            return {};
        return scroll->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    }

    static QPushButton* button(bw_image_checker& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }

private slots:
    void empty_list_shows_question_and_buttons()
    {
        bw_image_checker dialog(nullptr, QString(), texts());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Check the images"));
        QVERIFY(column_labels(dialog).isEmpty());
        QVERIFY(button(dialog, "check_images_no_button"));
        QCOMPARE(button(dialog, "check_images_yes_button")->text(), QStringLiteral("Yes"));
        QCOMPARE(button(dialog, "check_images_yes_button")->focusPolicy(), Qt::NoFocus);
        bool question = false;
        for (auto* label : dialog.findChildren<QLabel*>())
            question = question || label->text() == QStringLiteral("Are these images right?");
        QVERIFY(question);
        QCOMPARE(dialog.maximumSize(), QSize(800, 500));
        QCOMPARE(dialog.minimumSize(), QSize(500, 350));
    }

    void at_most_three_hundred_images()
    {
        const QByteArray tiny = png(4, 4);
        QString list;
        // 301 entries go in and 300 are shown, each as a picture and a caption. That makes 600
        // labels, with the 300th caption at index 599.
        for (int k = 1; k <= 301; ++k)
            list += entry("Screen " + QString::number(k) + ": 1", tiny);
        bw_image_checker dialog(nullptr, list, texts());
        const QList<QLabel*> labels = column_labels(dialog);
        QCOMPARE(labels.size(), 600);
        QCOMPARE(labels.at(599)->text(), QStringLiteral("Screen 300: 1"));
    }

    void an_empty_entry_ends_the_list()
    {
        // The empty entry stops the reading, so the good one behind it is not shown and a single
        // picture with its caption remains.
        const QString list = entry("first", png(4, 4)) + "<i></i>" + entry("after the gap", png(4, 4));
        bw_image_checker dialog(nullptr, list, texts());
        QCOMPARE(column_labels(dialog).size(), 2);
    }

    void pictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // An invalid size, which is what QSize() gives, stands for a picture label without a
        // pixmap.
        QTest::addColumn<QSize>("shown");
        QTest::newRow("small image as it is") << png(120, 60) << QSize(120, 60);
        QTest::newRow("exactly the dialog's width") << png(800, 30) << QSize(800, 30);
        // 3200 is four times 800, so the height shrinks by the same factor, from 1000 to 250.
        QTest::newRow("wide image at the dialog's width") << png(3200, 1000) << QSize(800, 250);
        QTest::newRow("no image: caption under an empty picture") << QByteArray("not an image at all") << QSize();
        QTest::newRow("no data") << QByteArray() << QSize();
    }

    void pictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shown);
        bw_image_checker dialog(nullptr, entry("Intro: 2", bytes), texts());
        const QList<QLabel*> labels = column_labels(dialog);
        // Both labels are expected in every row: bytes that cannot be decoded must not cost the
        // entry its caption.
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.at(1)->text(), QStringLiteral("Intro: 2"));
        const QPixmap pixmap = labels.at(0)->pixmap(Qt::ReturnByValue);
        if (shown.isValid())
            QCOMPARE(pixmap.size(), shown);
        else
            QVERIFY(pixmap.isNull());
    }

    void wide_image_is_decoded_scaled()
    {
        // The decoder itself is asked for the small size: the full-size image never exists.
        const QImage image = bw_image_checker::decode_at_most_dialog_width(png(4000, 3000, Qt::red));
        QCOMPARE(image.size(), QSize(800, 600));
        // Scaled down, the diagonal runs from (0, 0) to (800, 600). The pixel at (780, 20) is near
        // the top right corner and so still has the fill colour.
        QCOMPARE(QColor(image.pixel(780, 20)), QColor(Qt::red));
    }

    void text_never_unpacked()
    {
        // A file's compressed text costs time and memory and is never shown.
        const QImage image = bw_image_checker::decode_at_most_dialog_width(png_with_text_chunks(png(120, 60), 4));
        // The right size proves that the picture was decoded, so the empty text below is not just
        // the result of a failed read.
        QCOMPARE(image.size(), QSize(120, 60));
        QVERIFY(image.text(QStringLiteral("Comment")).isEmpty());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("yes accepts") << "check_images_yes_button" << int(QDialog::Accepted);
        QTest::newRow("no rejects") << "check_images_no_button" << int(QDialog::Rejected);
        QTest::newRow("closing rejects") << "close" << int(QDialog::Rejected);
    }

    void answers()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        bw_image_checker dialog(nullptr, entry("One: 1", png(300, 200)), texts());
        // -1 is neither Accepted nor Rejected, so the last check also fails when finished is not
        // emitted.
        int answered = -1;
        connect(&dialog, &QDialog::finished, this, [&](int value) { answered = value; });
        // exec() blocks in its own event loop, so the answer is queued beforehand and given once
        // that loop runs. The captured references stay valid because exec() returns before this
        // function does.
        QTimer::singleShot(0, &dialog, [&] {
            if (how == QLatin1String("close"))
                dialog.close();
            else
                QTest::mouseClick(button(dialog, how.toLatin1().constData()), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), result);
        QCOMPARE(answered, result);
    }

    void picture_for_people()
    {
        // One picture wider than the dialog, a small one and one that cannot be decoded, so a
        // single screenshot shows all three cases.
        const QString list = entry("Welcome: 1", png(1600, 500, Qt::darkBlue)) + entry("Question 2: 3", png(240, 160))
                             + entry("Question 3: 1", QByteArray("broken"));
        bw_image_checker dialog(nullptr, list, texts());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Saving an image does not create missing folders.
        QDir().mkpath(QStringLiteral(BW_BUILD_DIR "/screenshots"));
        QVERIFY(dialog.grab().save(QStringLiteral(BW_BUILD_DIR "/screenshots/image_check_dialog.png")));
    }
};

// The dialog is a widget and needs a full QApplication, which this macro creates.
QTEST_MAIN(tst_bw_image_checker)
#include "tst_bw_image_checker.moc"

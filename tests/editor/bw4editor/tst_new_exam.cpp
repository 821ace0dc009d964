// A new exam on the personal database as a new author meets it, with the
// program as it installs (a first-time home, the installed specification,
// seed and styles only), in the real main window at its first-start size:
// what its settings tabs show, room for the results text, and a picture
// chosen without Save in the export.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "bw4editor.h"
#include "bw_ask_user.h"
#include "bw_dock.h"
#include "bw_connect.h"
#include "bw_table.h"
#include "bw_edit.h"
#include "bw_page_content.h"
#include "bw_screen.h"
#include "bw_screen_tree.h"
#include "bw_splitter.h"
#include "bw_tag_record.h"
#include "bw_table_widget.h"
#include "bw_view_button.h"
#include "content_items.h"
#include "main_window_fixture.h"
#include "menu_choice.h"
#include "tab_clicks.h"

namespace
{
// The dialogs the editor asks through its dialog seam: the picture file and
// the export folder; every question is answered Yes.
class new_author : public bw_ask_user
{
public:
    QString picture_file;
    QString export_folder;
    QStringList warnings;

    QString open_file_name(QWidget*, QString, QString, QString) override { return picture_file; }
    QString folder_name(QWidget*, QString, QString) override { return export_folder; }
    void warning(QWidget*, QString, QString message) override { warnings.append(message); }
    bool question(QWidget*, QString, QString) override { return true; }
    bool warning_question(QWidget*, QString, QString) override { return true; }
};

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

class tst_new_exam : public QObject
{
    Q_OBJECT

private:
    main_window_fixture fixture;
    std::unique_ptr<bw4editor> window;
    new_author person;
    QTemporaryDir work;
    bw_tag_record spec;

    bw_dock* dock() const { return window->docks.isEmpty() ? nullptr : window->docks.first(); }
    bw_page_content* page() const { return dock() ? dock()->page_content.data() : nullptr; }
    bw_edit* editor() const { return page() ? page()->editor.data() : nullptr; }

    void click(QWidget* widget)
    {
        QVERIFY(widget);
        QVERIFY2(widget->isVisible() && widget->isEnabled(), qPrintable(widget->objectName()));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    QAbstractButton* shown_button(const QString& text) const
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                if (button->isVisible() && button->text() == text)
                    return button;
        return nullptr;
    }

    bw_screen* shown_screen() const { return shown_screen_of(editor()); }

    void show_first_screen()
    {
        click_tab(page()->tab_widget, 3);
        if (shown_screen())
        {
            click_tab(editor()->tabs, 2);
            return;
        }
        QTreeWidget* tree = editor()->tree;
        QTRY_VERIFY(tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0);
        QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
        tree->scrollToItem(first);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(first).center());
        QTRY_COMPARE(editor()->tabs->currentIndex(), 2);
        QTRY_VERIFY(shown_screen());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture.make_program_folder(false));
        QVERIFY(fixture.add_build_utility(bw_edit::build_program_name(QStringLiteral("tst_new_exam"))));
        bw_tag_record::set_program_folder(fixture.program_folder());
        fixture.clear_data_folder();
        spec.data = fixture.installed_specification();
        bw_ask_user::install(&person);
        QVERIFY(work.isValid());

        // The first start, its welcome question answered Yes (a box of its own,
        // with its own event loop), at the size it chooses.
        auto* welcome = new QTimer(this);
        connect(welcome, &QTimer::timeout, this, [welcome] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->button(QMessageBox::Yes))
                return;
            welcome->stop();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QTest::mouseClick(yes, Qt::LeftButton, Qt::NoModifier, yes->rect().center());
        });
        welcome->start(50);
        window.reset(new bw4editor(nullptr, Qt::Window, fixture.database_folder(), QRect(0, 0, 1400, 1000)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!welcome->isActive(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->isVisible(), 10000);
        QCOMPARE(window->size(), QSize(1130, 870));

        // Content page > Create > Exam, and open it.
        click_tab(page()->tab_widget, 0);
        choose_from_menu(page()->find_create_button, spec.get_tag(QStringLiteral("create_button_exam_label")));
        bw_view_button* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = page()->found_table->findChild<bw_view_button*>()) && view->isVisible(), 5000);
        click(view);
        QTRY_VERIFY(editor()->tree && editor()->tree->topLevelItemCount() > 0);
        QCOMPARE(editor()->content_record.get_tag(QStringLiteral("name")),
                 spec.get_tag(QStringLiteral("create_exam_name_label")));
    }

    void cleanupTestCase()
    {
        window.reset();
        bw_ask_user::install(nullptr);
        bw_tag_record::set_program_folder(QString());
    }

    // Every choice of the access tab shows one of its entries.
    void access_choices_show_an_entry()
    {
        click_tab(page()->tab_widget, 2);
        QStringList empty;
        for (QComboBox* combo : page()->access_tab->findChildren<QComboBox*>())
            if (combo->count() > 0 && combo->currentIndex() < 0)
                empty.append(combo->objectName());
        QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QStringLiteral(", "))));
    }

    // The screen size choice shows the size the exam is built at.
    void screen_size_shows_an_entry()
    {
        click_tab(page()->tab_widget, 3);
        QTreeWidget* tree = editor()->tree;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        click_tab(editor()->tabs, 1);
        QComboBox* size = editor()->screen_size.combo_box;
        QVERIFY(size && size->isVisible());
        QVERIFY2(size->currentIndex() >= 0, "no screen size shown");
        QCOMPARE(size->currentData().toString(),
                 QStringLiteral("%1x%2").arg(editor()->screen_width).arg(editor()->screen_height));
    }

    // A picture chosen with "Choose picture" and exported before any Save is
    // in the export, and the screen's page shows it.
    void chosen_picture_reaches_the_export()
    {
        show_first_screen();
        bw_screen* screen = shown_screen();
        const int before = screen->objects.size();
        // The toolbar is laid out once the screen is shown.
        QTRY_VERIFY(editor()->create_button->height() > 0);
        choose_from_menu(editor()->create_button, spec.get_tag(QStringLiteral("ob_create.picture")));
        QTRY_COMPARE(screen->objects.size(), before + 1);

        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 60));
        person.picture_file = work.path() + QStringLiteral("/chosen.png");
        QVERIFY(image.save(person.picture_file));
        QAbstractButton* choose = shown_button(spec.get_tag(QStringLiteral("ob_graphic_picture.select")));
        click(choose);
        QTRY_VERIFY(screen->objects.last()->data.data.contains(QLatin1String("<image>")));

        person.export_folder = work.path() + QStringLiteral("/export");
        choose_from_menu(editor()->publish_button, spec.get_tag(QStringLiteral("publish.publish_export")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(person.export_folder + QStringLiteral("/index.html")), 60000);
        QVERIFY2(person.warnings.isEmpty(), qPrintable(person.warnings.join(QLatin1Char('\n'))));

        const QByteArray chosen = file_bytes(person.picture_file);
        QString picture_name;
        QStringList pages;
        QDirIterator it(person.export_folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
        {
            const QString path = it.next();
            if (file_bytes(path) == chosen)
                picture_name = it.fileName();
            if (path.endsWith(QLatin1String(".html")))
                pages.append(path);
        }
        QVERIFY2(!picture_name.isEmpty(), "the chosen picture is not among the exported files");
        bool shown = false;
        for (const QString& path : pages)
            shown = shown || file_bytes(path).contains(picture_name.toUtf8());
        QVERIFY2(shown, qPrintable(picture_name + QStringLiteral(" is in no exported page")));

        // The export's save stored the picture in the personal database, and
        // nothing of it waits unconfirmed.
        bw_connect* connection = dock()->connections.at(dock()->current_connection);
        const bw_tag_record stored(connection->content_edit_table->get_record(screen->screen_id));
        const QString id = screen->objects.last()->id;
        QCOMPARE(stored.get_tag(id + QStringLiteral(".image")).toLatin1(), chosen.toBase64());
        for (const auto& set : editor()->change_sets)
            QVERIFY2(set.sent.isEmpty() && set.fresh.isEmpty(), qPrintable(QStringList(set.sent.keys()).join(QLatin1Char(' '))));
    }

    // Marked in the preview tab, the results text under the tree has room
    // for a dozen lines at the first-start window size, also after the author
    // dragged the splitter's handle to squeeze it.
    void results_text_has_room()
    {
        show_first_screen();
        click_tab(editor()->tabs, 3);
        QTRY_VERIFY(editor()->mark_button->isVisible());
        QTextEdit* pane = editor()->results_pane;
        const int room = 12 * pane->fontMetrics().lineSpacing();
        QSplitter* splitter = editor()->left_splitter;
        // What the splitter gives the pane, as much of it as the window shows.
        auto shown_height = [&] {
            const int part = splitter->sizes().value(splitter->indexOf(editor()->left_stack.data()));
            return std::min(part, pane->visibleRegion().boundingRect().height());
        };
        click(editor()->mark_button);
        QTRY_VERIFY(!pane->toPlainText().isEmpty());
        QVERIFY2(shown_height() >= room, qPrintable(QStringLiteral("%1 < %2").arg(shown_height()).arg(room)));

        // The handle between the tree and the pane, dragged down to leave a
        // strip of 60 pixels.
        QSplitterHandle* handle = splitter->handle(2);
        QVERIFY(handle && handle->isVisible());
        const QPoint from = handle->rect().center();
        const int down = shown_height() - 60;
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
        {
            QMouseEvent move(QEvent::MouseMove, from + QPoint(0, down * step / 4), handle->mapToGlobal(from + QPoint(0, down * step / 4)),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, down));
        click(editor()->mark_button);
        QTRY_VERIFY(!pane->toPlainText().isEmpty());
        QVERIFY2(shown_height() >= room, qPrintable(QStringLiteral("%1 < %2").arg(shown_height()).arg(room)));
    }
};

QTEST_MAIN(tst_new_exam)
#include "tst_new_exam.moc"

// Screens of 10, 50 and 500 objects of every kind in equal shares (texts of
// three styled paragraphs, ten-entry menus and fields, small images), all
// measured in one run:
// - loading (construct and show_screen, animations not awaited) 500 objects
//   costs at most 11 times loading 50;
// - loading 500 costs at most 3 times filling a plain QGraphicsScene with the
//   same items (the census of the loaded scenes: each item's Qt class, the
//   same proxied widget classes, text items with the same HTML);
// - one undo plus redo of a one-object step (a layer change, a move) costs at
//   most 2 times as much on 500 objects as on 10.
// Medians of alternated rounds; a miss is printed and the program exits with
// a failure status.
#include "bw_screen.h"
#include "bw_time_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
// Draws the picture with code, so the bench needs no image file, and returns it as base64 text,
// which has no angle brackets that could upset the tagged record it is put in.
QString small_image()
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(QColor("#dbe8f5"));
    QPainter painter(&image);
    painter.setPen(QColor("#1f4e79"));
    painter.drawEllipse(2, 2, 20, 20);
    // The painter must let go of the image before it is saved below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Joins ten label and number pairs: with field false the text starts "option 0<q3m>0<b6w>option
// 1<q3m>10" and ends with "option 9<q3m>90". There is no divider after the last entry.
QString entries(bool field)
{
    QStringList list;
    for (int i = 0; i < 10; ++i)
        list.append((field ? "answer " : "option ") + QString::number(i) + "<q3m>" + QString::number(i * 10));
    return list.join("<b6w>");
}

// Builds the screen record that load() hands to bw_screen. The same n gives the same text each
// time, so rounds can be compared.
QString record(int n)
{
    // Drawn and encoded on the first call, then shared by every object that carries an image.
    static const QString image = small_image();
    // <bwb> parts the three paragraphs; in the second, the pair 1,0 stands beside two runs of text
    // parted by <bwf>.
    const QString text = "0<bws>0<bws>A question in its first paragraph<bwb>"
                         "1<bws>1,0<bws>Bold words<bwf> and plain ones<bwb>"
                         "2<bws>2<bws>A third, in italics";
    QString list;
    QStringList answering;
    for (int i = 0; i < n; ++i)
    {
        // Kinds run 1 to 13 and start over, so shares differ by one at most: 500 objects are 38
        // full turns and 6 more, giving 39 each of kinds 1 to 6 and 38 of the rest. With n = 10
        // only kinds 1 to 10 occur.
        const int kind = i % 13 + 1;
        // Padded with zeros to eight digits: the first object is bw_object-00000001.
        const QString id = QString("bw_object-%1").arg(i + 1, 8, 10, QChar('0'));
        // The two remainders scatter the objects, with left in 0 to 699 and top in 0 to 519: i =
        // 20 gives 740 % 700 = 40 and 1060 % 520 = 20. As 37 and 700 share no factor, no two of
        // 500 objects have the same left.
        QString data = "<otype>" + QString::number(kind) + "</otype><layer>1</layer><position><left>"
                       + QString::number((i * 37) % 700) + "</left><top>" + QString::number((i * 53) % 520)
                       + "</top><width>120</width><height>40</height></position>";
        switch (kind)
        {
        case 1:
        case 9:
            data += "<bwml>" + text + "</bwml>";
            break;
        case 7:
        case 8:
            data += "<marks_array>" + entries(kind == 8) + "</marks_array>";
            break;
        default:
            break;
        }
        if (kind == 3 || kind == 4 || kind == 6 || kind == 9)
            data += "<image>" + image + "</image>";
        // Ids of kinds 4 to 9 are gathered for results_text_list; ten objects give the six ids
        // ending in 4 to 9.
        if (kind >= 4 && kind <= 9)
            answering.append(id);
        list += "\n<" + id + ">" + data + "</" + id + ">\n";
    }
    return "<bwid>S1</bwid><screen_type>0</screen_type><object_list>" + list
           + "</object_list><results_text_list>" + answering.join(';') + "</results_text_list>";
}

// What set_style() takes: the style's folder, ending in a slash, and the text of its style.txt.
struct style_texts
{
    QString folder;
    QString settings;
};

// If style.txt can't be opened, settings stays empty while folder is still set, and the bench goes
// on without a message.
style_texts default_style()
{
    style_texts style;
    style.folder = QCoreApplication::applicationDirPath() + "/resources/pdb/styles/default/";
    QFile file(style.folder + "style.txt");
    if (file.open(QIODevice::ReadOnly))
        style.settings = QString::fromUtf8(file.readAll());
    return style;
}

// Takes the content_spec part of specification.txt beside the program, or an empty string if the
// file can't be opened.
QString options_text()
{
    QFile file(QCoreApplication::applicationDirPath() + "/specification.txt");
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return bw_tag_record(QString::fromUtf8(file.readAll())).get_tag("content_spec");
}

// Empties a scene so that it can be used for the next round. No event loop runs in this program,
// so objects given to deleteLater() would pile up from round to round unless their delete events
// were sent here.
void clear_scene(QGraphicsScene& scene)
{
    scene.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One loaded screen; the caller takes it down outside the timing.
double load(const QString& data, QGraphicsScene& edit, QGraphicsScene& preview, bw_screen** out)
{
    // Both texts are read during the first call and before the timer starts, so file reading is
    // never part of a measured load.
    static const style_texts style = default_style();
    static const QString options = options_text();
    QElapsedTimer timer;
    timer.start();
    auto* screen = new bw_screen(nullptr, data, options, QString(), &edit, &preview, "C1 S1", false);
    screen->set_style(style.folder, style.settings);
    screen->show_screen(true);
    // The time is taken before returning, with the screen still up: it covers construction,
    // set_style and show_screen, and no destruction.
    const double seconds = timer.nsecsElapsed() / 1e9;
    *out = screen;
    return seconds;
}

// Ends what load() began. The screen was given pointers to both scenes, so it is deleted while
// they still stand; what it leaves in them is cleared afterwards.
void take_down(bw_screen* screen, QGraphicsScene& edit, QGraphicsScene& preview)
{
    delete screen;
    clear_scene(edit);
    clear_scene(preview);
}

// What the loaded scenes hold, as plain Qt items.
struct census_entry
{
    enum kind_t
    {
        proxy_item,
        text_item,
        simple_text_item,
        pixmap_item,
        rect_item,
        other_item
    } kind;
    // Index of the parent in the same list, or -1 for a top-level item. Edit and preview lists
    // each count from 0, so an index means nothing in the other list.
    int parent;
    QString widget_class;
    // HTML for a text item, but the bare text for a simple text item.
    QString html;
    QPixmap pixmap;
    // The item's own rectangle for rect_item, the bounding rectangle for other_item; unset for the
    // other kinds.
    QRectF rect;
    QPointF pos;
    qreal z;
};

// Copies out what fill_plainly() needs to build a like scene, so the list stays usable after the
// loaded scene is gone. It adds to counts without clearing it, which lets one table cover both
// scenes.
QList<census_entry> census(QGraphicsScene& scene, QHash<QString, int>& counts)
{
    QList<census_entry> list;
    QHash<QGraphicsItem*, int> index;
    // Parents before children.
    QList<QGraphicsItem*> items = scene.items(Qt::AscendingOrder);
    // Sorting by depth (0 for top-level, 1 for its children) puts each parent ahead of its
    // children, which both the index lookup below and fill_plainly() depend on. The sort is
    // stable, so items of equal depth keep their stacking order.
    std::stable_sort(items.begin(), items.end(), [](QGraphicsItem* a, QGraphicsItem* b) {
        int da = 0, db = 0;
        for (QGraphicsItem* p = a->parentItem(); p; p = p->parentItem())
            ++da;
        for (QGraphicsItem* p = b->parentItem(); p; p = p->parentItem())
            ++db;
        return da < db;
    });
    for (QGraphicsItem* item : items)
    {
        census_entry e;
        // The parent was entered in an earlier turn of this loop, so its index is known by now.
        e.parent = item->parentItem() ? index.value(item->parentItem(), -1) : -1;
        e.pos = item->pos();
        e.z = item->zValue();
        if (auto* p = dynamic_cast<QGraphicsProxyWidget*>(item))
        {
            e.kind = census_entry::proxy_item;
            QWidget* w = p->widget();
            // A subclass is counted as the Qt class it derives from. None of the classes tested
            // derives from another, so the order of the tests doesn't matter. An empty proxy or a
            // widget of some other class becomes a plain QWidget. These names must match those in
            // widget_of().
            e.widget_class = !w                               ? "QWidget"
                             : qobject_cast<QComboBox*>(w)      ? "QComboBox"
                             : qobject_cast<QDoubleSpinBox*>(w) ? "QDoubleSpinBox"
                             : qobject_cast<QSpinBox*>(w)       ? "QSpinBox"
                             : qobject_cast<QCheckBox*>(w)      ? "QCheckBox"
                             : qobject_cast<QPushButton*>(w)    ? "QPushButton"
                             : qobject_cast<QToolButton*>(w)    ? "QToolButton"
                             : qobject_cast<QLineEdit*>(w)      ? "QLineEdit"
                             : qobject_cast<QTextEdit*>(w)      ? "QTextEdit"
                             : qobject_cast<QLabel*>(w)         ? "QLabel"
                                                                : "QWidget";
            counts["proxy " + e.widget_class]++;
        }
        else if (auto* t = dynamic_cast<QGraphicsTextItem*>(item))
        {
            e.kind = census_entry::text_item;
            e.html = t->toHtml();
            counts["text"]++;
        }
        else if (auto* s = dynamic_cast<QGraphicsSimpleTextItem*>(item))
        {
            e.kind = census_entry::simple_text_item;
            e.html = s->text();
            counts["simple text"]++;
        }
        else if (auto* x = dynamic_cast<QGraphicsPixmapItem*>(item))
        {
            e.kind = census_entry::pixmap_item;
            // The trip through QImage gives the entry a pixmap of its own instead of one more
            // handle on the item's shared one.
            e.pixmap = QPixmap::fromImage(x->pixmap().toImage());
            counts["pixmap"]++;
        }
        else if (auto* r = dynamic_cast<QGraphicsRectItem*>(item))
        {
            e.kind = census_entry::rect_item;
            e.rect = r->rect();
            counts["rect"]++;
        }
        else
        {
            e.kind = census_entry::other_item;
            e.rect = item->boundingRect();
            counts["other"]++;
        }
        // The size is read before the append, so it is the index this entry is about to get; the
        // other way round, every child would point one entry too far.
        index.insert(item, list.size());
        list.append(e);
    }
    return list;
}

// The reverse of the class names chosen in census(). The widget is new and bare, without entries
// or text, and has no parent; a name not listed gives a plain QWidget.
QWidget* widget_of(const QString& name)
{
    if (name == "QComboBox")
    {
        auto* w = new QComboBox;
        return w;
    }
    if (name == "QDoubleSpinBox")
        return new QDoubleSpinBox;
    if (name == "QSpinBox")
        return new QSpinBox;
    if (name == "QCheckBox")
        return new QCheckBox;
    if (name == "QPushButton")
        return new QPushButton;
    if (name == "QToolButton")
        return new QToolButton;
    if (name == "QLineEdit")
        return new QLineEdit;
    if (name == "QTextEdit")
        return new QTextEdit;
    if (name == "QLabel")
        return new QLabel;
    return new QWidget;
}

// Times the building of both scenes from their census lists with nothing but Qt calls, as the
// yardstick for load(). Both scenes should be empty beforehand, and the caller clears them
// afterwards, outside the timing.
double fill_plainly(const QList<census_entry>& edit_items, const QList<census_entry>& preview_items,
                    QGraphicsScene& edit, QGraphicsScene& preview)
{
    QElapsedTimer timer;
    timer.start();
    for (auto [entries, scene] : {std::pair<const QList<census_entry>*, QGraphicsScene*>{&edit_items, &edit},
                                  std::pair<const QList<census_entry>*, QGraphicsScene*>{&preview_items, &preview}})
    {
        // Runs parallel to the entries, so made[e.parent] is the parent item. It starts afresh for
        // each scene because the indices do.
        std::vector<QGraphicsItem*> made;
        made.reserve(entries->size());
        for (const census_entry& e : *entries)
        {
            QGraphicsItem* parent = e.parent >= 0 ? made[e.parent] : nullptr;
            QGraphicsItem* item = nullptr;
            switch (e.kind)
            {
            case census_entry::proxy_item:
            {
                auto* p = new QGraphicsProxyWidget(parent);
                // The proxy takes ownership of the widget, so clearing the scene deletes both.
                p->setWidget(widget_of(e.widget_class));
                item = p;
                break;
            }
            case census_entry::text_item:
            {
                auto* t = new QGraphicsTextItem(parent);
                t->setHtml(e.html);
                item = t;
                break;
            }
            case census_entry::simple_text_item:
                item = new QGraphicsSimpleTextItem(e.html, parent);
                break;
            case census_entry::pixmap_item:
                item = new QGraphicsPixmapItem(e.pixmap, parent);
                break;
            case census_entry::rect_item:
            // An item of unlisted class is stood in for by a rectangle of the same bounds.
            case census_entry::other_item:
                item = new QGraphicsRectItem(e.rect, parent);
                break;
            }
            item->setPos(e.pos);
            item->setZValue(e.z);
            // A child enters the scene through its parent, which is already there; only top-level
            // items are added by hand.
            if (!parent)
                scene->addItem(item);
            made.push_back(item);
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// Takes a copy, so the caller's order is kept. The middle is exact for odd counts, as used here:
// index 3 of 7, 1 of 3, 50 of 101. An empty list makes at() throw.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One undo plus redo of a one-object step, the step made once beforehand.
double undo_redo(int n, const std::function<void(bw_object*)>& step, int rounds)
{
    QGraphicsScene edit(0, 0, 800, 600);
    QGraphicsScene preview(0, 0, 800, 600);
    bw_screen* screen = nullptr;
    load(record(n), edit, preview, &screen);
    // The screen is built without an owner, so this connection turns its change signals into undo
    // records; without it the step would leave none through this path. It is made after load(), so
    // signals sent during loading add nothing to undo.
    QObject::connect(screen, &bw_screen::add_change_to_queue,
                     [screen](QString bwid, QString, QString tag, QString data, QString undo_tag, QString undo_data) {
                         // A change that comes without an undo tag has nothing to go back to and
                         // is not recorded.
                         if (!undo_tag.isEmpty())
                             screen->push_undo_record(bwid, tag, data, undo_tag, undo_data);
                     });
    // Picks an index that is 1 past a multiple of 13, so that both sizes change the same kind: n =
    // 500 gives 250 - 3 + 1 = 248, and n = 10 gives 5 - 5 + 1 = 1. In the order of the record both
    // are kind 2, which has no text, marks or image.
    step(screen->objects[n / 2 - n / 2 % 13 + 1]);
    screen->set_edit_point();
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
    {
        QElapsedTimer timer;
        timer.start();
        // Undo followed by redo brings back the state after the step, so every round starts from
        // the same point.
        screen->undo();
        screen->redo();
        times.push_back(timer.nsecsElapsed() / 1e9);
        // Sent after the time is taken: deferred deletions stay out of the figure and don't build
        // up over the rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    take_down(screen, edit, preview);
    return median(times);
}
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; this way
    // the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Timers never fire here; animations are not awaited.
    bw_time_scale::set_factor(1);

    // Both records are built once, ahead of the rounds, so making the text is not timed.
    const QString small = record(50);
    const QString large = record(500);
    QGraphicsScene edit(0, 0, 800, 600);
    QGraphicsScene preview(0, 0, 800, 600);

    // Warm-up, and the census of the 500-object scenes.
    bw_screen* screen = nullptr;
    load(small, edit, preview, &screen);
    take_down(screen, edit, preview);
    load(large, edit, preview, &screen);
    QHash<QString, int> counts;
    // The census reads live items, so it has to come before take_down(); the lists it returns are
    // copies and serve all rounds below.
    const QList<census_entry> edit_items = census(edit, counts);
    const QList<census_entry> preview_items = census(preview, counts);
    take_down(screen, edit, preview);

    std::vector<double> small_times, large_times, plain_times;
    // The three measurements take turns within each round, so a busy spell of the machine falls on
    // all of them and not on one alone.
    for (int round = 0; round < 7; ++round)
    {
        small_times.push_back(load(small, edit, preview, &screen));
        take_down(screen, edit, preview);
        large_times.push_back(load(large, edit, preview, &screen));
        take_down(screen, edit, preview);
        plain_times.push_back(fill_plainly(edit_items, preview_items, edit, preview));
        clear_scene(edit);
        clear_scene(preview);
    }
    const double small_load = median(small_times);
    const double large_load = median(large_times);
    const double plain_fill = median(plain_times);

    // The record puts every object on layer 1, so 5 is a real change.
    auto layer = [](bw_object* object) { object->layer_menu_changed(5); };
    // The chosen objects start at left 37 (i = 1) and 76 (i = 248), so 321 moves both.
    auto move = [](bw_object* object) { object->set_common_value(cv_left, 321); };
    std::vector<double> layer_small, layer_large, move_small, move_large;
    for (int round = 0; round < 3; ++round)
    {
        // Each call loads a screen of its own and returns the median of 101 rounds; the ratios
        // below use the median of three such medians.
        layer_small.push_back(undo_redo(10, layer, 101));
        layer_large.push_back(undo_redo(500, layer, 101));
        move_small.push_back(undo_redo(10, move, 101));
        move_large.push_back(undo_redo(500, move, 101));
    }

    std::printf("census of the 500-object scenes:");
    QStringList names = counts.keys();
    // QHash has no fixed order; sorting keeps the printed census comparable between runs.
    names.sort();
    for (const QString& name : names)
        std::printf(" %s %d;", qPrintable(name), counts.value(name));
    std::printf("\n");
    // Ten times the objects at a steady cost each would give 10, so the limit of 11 leaves a tenth
    // for growth.
    const double load_ratio = large_load / small_load;
    const double plain_ratio = large_load / plain_fill;
    const double layer_ratio = median(layer_large) / median(layer_small);
    const double move_ratio = median(move_large) / median(move_small);
    std::printf("load 50 objects: %.4f s\nload 500 objects: %.4f s\n", small_load, large_load);
    std::printf("  ratio 500/50: %.2f (target at most 11)\n", load_ratio);
    std::printf("plain scene filled with the same items: %.4f s\n", plain_fill);
    std::printf("  ratio load/plain: %.2f (target at most 3)\n", plain_ratio);
    std::printf("undo+redo of a layer change: 10 objects %.6f s, 500 objects %.6f s\n", median(layer_small),
                median(layer_large));
    std::printf("  ratio: %.2f (target at most 2)\n", layer_ratio);
    std::printf("undo+redo of a move: 10 objects %.6f s, 500 objects %.6f s\n", median(move_small),
                median(move_large));
    std::printf("  ratio: %.2f (target at most 2)\n", move_ratio);

    int missed = 0;
    if (load_ratio > 11)
    {
        std::printf("MISS: loading 500 objects costs %.2f times loading 50\n", load_ratio);
        ++missed;
    }
    if (plain_ratio > 3)
    {
        std::printf("MISS: loading costs %.2f times filling a plain scene\n", plain_ratio);
        ++missed;
    }
    // Either ratio over 2 is a miss, and both together still count as one, with both figures
    // printed.
    if (layer_ratio > 2 || move_ratio > 2)
    {
        std::printf("MISS: undo and redo on 500 objects cost %.2f and %.2f times those on 10\n", layer_ratio,
                    move_ratio);
        ++missed;
    }
    // The status says only whether something was missed, not how much.
    return missed ? 1 : 0;
}

/*
 * Shows the local HTML help in a browser beside two tabs, a contents tree and a word search. The
 * constructor builds the widgets, reads the contents and search files from the help folder and
 * then opens a first page. Tree entries, search results, topics and followed page links lead to
 * the browser's setSource, and the browser loads only files that lie inside the help folder. Web
 * links go to the desktop instead. The words of the last search are kept so that they can be
 * highlighted in a chosen result.
 */
#include "bw_page_help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "bw_syntax_highlighter.h"
#include "bw_tree_item.h"

namespace {

const int contents_item_type = 5;

QString canonical_help_folder()
{
    // The canonical path has no slash at its end and is empty when the folder does not exist;
    // inside_help relies on both.
    return QFileInfo(bw_page_help::help_folder()).canonicalFilePath();
}

// True when the local file lies inside the help folder once links and ".."
// are resolved.
bool inside_help(const QString& path)
{
    const QString folder = canonical_help_folder();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a neighbour such as help_old/page.html from passing as part of help.
    // The tests for empty matter because a missing folder would leave just "/", with which every
    // absolute Unix path begins.
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

bool web_link(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An address without a host, such as "http:page", does not count as a web link.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The browser loads pages and images only from the help folder: a page may
// name a file anywhere or a remote address, and neither is fetched.
class help_browser : public QTextBrowser
{
public:
    explicit help_browser(QWidget* parent) : QTextBrowser(parent) {}

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Pages, images and style sheets asked for by the browser come through here. An invalid
        // QVariant means there is nothing to show for that name.
        const QString local = local_path(name);
        if (local.isEmpty())
            return QVariant();
        return QTextBrowser::loadResource(type, QUrl::fromLocalFile(local));
    }

    // The file a relative or local URL names under the search paths, or empty.
    QString local_path(const QUrl& name) const
    {
        if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("file"))
            return QString();
        // Only the path is used, so a fragment is dropped: page.html#part looks for page.html.
        const QString path = name.scheme().isEmpty() ? name.path() : name.toLocalFile();
        if (path.isEmpty())
            return QString();
        QStringList candidates;
        if (QDir::isAbsolutePath(path))
            candidates << path;
        else
            for (const QString& folder : searchPaths())
                candidates << QDir(folder).filePath(path);
        // The first candidate that is a file inside the help folder wins, so the order of the
        // search paths decides between files of the same name.
        for (const QString& candidate : qAsConst(candidates))
            if (QFileInfo(candidate).isFile() && inside_help(candidate))
                return QFileInfo(candidate).canonicalFilePath();
        return QString();
    }
};

} // namespace

QString bw_page_help::help_folder()
{
    // The slash at the end is needed: callers append file names directly or resolve URLs against
    // this folder.
    return bw_tag_record::program_folder() + QStringLiteral("/help/");
}

bw_page_help::bw_page_help(QWidget* parent, QString spec_text, QString display_settings)
    : bw_splitter(parent), spec(spec_text)
{
    setOrientation(Qt::Horizontal);
    setChildrenCollapsible(false);

    tabs = new QTabWidget(this);
    tabs->setMinimumWidth(180);
    tabs->setMaximumWidth(320);

    contents_tree = new QTreeWidget(tabs);
    contents_tree->setHeaderHidden(true);
    contents_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    contents_tree->setColumnCount(1);
    contents_tree->setFrameShape(QFrame::NoFrame);
    contents_tree->setIconSize(QSize(16, 25));
    connect(contents_tree.data(), &QTreeWidget::itemClicked, this, &bw_page_help::help_item_changed);
    tabs->addTab(contents_tree, spec.get_tag(QStringLiteral("contents_label")));

    auto* search_tab = new QWidget(tabs);
    auto* search_layout = new QVBoxLayout(search_tab);
    auto* row = new QHBoxLayout;
    search_line = new QLineEdit(search_tab);
    auto* search_button = new QPushButton(spec.get_tag(QStringLiteral("search_button_label")), search_tab);
    row->addWidget(search_line);
    row->addWidget(search_button);
    search_layout->addLayout(row);
    results_list = new QListWidget(search_tab);
    search_layout->addWidget(results_list);
    connect(search_line.data(), &QLineEdit::returnPressed, this, &bw_page_help::help_search);
    connect(search_button, &QPushButton::clicked, this, &bw_page_help::help_search);
    connect(results_list.data(), &QListWidget::itemClicked, this, &bw_page_help::search_item_selected);
    tabs->addTab(search_tab, spec.get_tag(QStringLiteral("search_label")));
    addWidget(tabs);

    // linked_item_clicked casts this pointer back to help_browser without a check, so no other
    // browser class may be put here.
    browser = new help_browser(this);
    // The page before help/ lets search entries, given as "help/" + file, be found.
    browser->setSearchPaths({help_folder(), bw_tag_record::program_folder() + QLatin1Char('/')});
    // Links are followed here, so that only help pages and web addresses open.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    connect(browser.data(), &QTextBrowser::anchorClicked, this, &bw_page_help::linked_item_clicked);
    addWidget(browser);

    // The tree has to be filled before the first page is opened at the end, as display_help_page
    // also selects the page's entry in it.
    read_contents();
    read_search_index();

    QList<int> sizes;
    // A stored "200,700" gives panes of 200 and 700. Parts that are not numbers are dropped, and
    // with fewer than two left the browser just gets the larger share of the space.
    const QStringList parts = bw_tag_record(display_settings)
                                  .get_tag_list_skip_empty(QStringLiteral("help_splitter"), QStringLiteral(","));
    for (const QString& part : parts)
    {
        bool ok = false;
        const int size = part.toInt(&ok, 10);
        if (ok)
            sizes << size;
    }
    if (sizes.size() >= 2)
    {
        setSizes(sizes);
        given_sizes = sizes;
    }
    else
        setStretchFactor(1, 8);

    display_help_page(QStringLiteral("page_help"));
}

bw_page_help::~bw_page_help() = default;

// Adds one top-level entry for each item in the contents file. Reading ends at the first empty
// item or after 50000, so a damaged file cannot keep the loop running. Without the file the tree
// stays empty.
void bw_page_help::read_contents()
{
    bw_tag_record contents;
    if (!contents.read_text_file(help_folder() + QStringLiteral("contents")))
        return;
    const QIcon icon(help_folder() + QStringLiteral("resources/help_item.png"));
    qint64 position = 0;
    for (int i = 0; i < 50000; ++i)
    {
        const bw_tag_record item(contents.read_tag_at(QStringLiteral("item"), position));
        if (item.is_empty())
            break;
        contents_tree->addTopLevelItem(new bw_tree_item(icon, item.get_tag(QStringLiteral("name")), QString(),
                                                        item.get_tag(QStringLiteral("file")), 0,
                                                        contents_item_type));
    }
}

// Each line is a search key, a bar and its entries, for example
// "colour|Colours,colour.html;Styles,style.html". The key and the entries go to the same position
// in two lists, which must therefore grow together. A line with another number of parts is logged
// and left out.
void bw_page_help::read_search_index()
{
    bw_tag_record index;
    if (!index.read_text_file(help_folder() + QStringLiteral("search")))
        return;
    const QStringList lines = index.data.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i)
    {
        const QStringList parts = lines.at(i).split(QLatin1Char('|'));
        if (parts.size() == 2)
        {
            search_keys << parts.at(0);
            search_entries << parts.at(1);
            continue;
        }
        bw_tag_record().write_log(log_warning,
                                  QStringLiteral("search entry wrong size: ") + QString::number(i) +
                                      QLatin1Char(' ') + parts.join(QLatin1Char(',')),
                                  log_editor);
    }
}

void bw_page_help::showEvent(QShowEvent* event)
{
    bw_splitter::showEvent(event);
    shown_once = true;
}

// Writes the pane widths in the form the constructor reads back, for example 200,700.
QString bw_page_help::display_settings()
{
    // A page never shown has no real pane widths yet: the stored ones stand.
    const QList<int> current = shown_once || given_sizes.isEmpty() ? sizes() : given_sizes;
    QStringList sizes_text;
    for (int size : current)
        sizes_text << QString::number(size);
    return QStringLiteral("<help_splitter>") + sizes_text.join(QLatin1Char(',')) + QStringLiteral("</help_splitter>");
}

// Looks at the top entries and one level below them; if none matches, the selection stays as it
// is. Setting the current item does not emit itemClicked, so the page is not loaded a second time.
void bw_page_help::select_entry(QString id)
{
    for (int i = 0; i < contents_tree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* top = contents_tree->topLevelItem(i);
        auto* item = dynamic_cast<bw_tree_item*>(top);
        if (item && item->id == id)
        {
            contents_tree->setCurrentItem(item);
            return;
        }
        for (int j = 0; j < top->childCount(); ++j)
        {
            auto* child = dynamic_cast<bw_tree_item*>(top->child(j));
            if (child && child->id == id)
            {
                contents_tree->setCurrentItem(child);
                return;
            }
        }
    }
}

void bw_page_help::display_help_page(QString name)
{
    // The name is a file name, not a URL: a "#" in it stays part of the path.
    browser->setSource(QUrl::fromLocalFile(help_folder() + name + QStringLiteral(".html")));
    select_entry(name);
}

void bw_page_help::show_topic(QString topic)
{
    if (!tabs || tabs->count() < 2)
        return;
    // This word is reserved for the search tab, the second one added in the constructor. Other
    // topics are page names without ".html".
    if (topic == QLatin1String("search"))
    {
        tabs->setCurrentIndex(1);
        return;
    }
    tabs->setCurrentIndex(0);
    display_help_page(topic);
}

void bw_page_help::help_item_changed(QTreeWidgetItem* item, int)
{
    auto* entry = dynamic_cast<bw_tree_item*>(item);
    if (entry)
        browser->setSource(QUrl::fromLocalFile(help_folder()).resolved(QUrl(entry->id + QStringLiteral(".html"))));
}

void bw_page_help::linked_item_clicked(QUrl link)
{
    QString name = link.toString();
    // A link ending in help/page_users.html#add gives page_users, the text between the last slash
    // and the first dot. Without a dot the name is empty.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.indexOf(QLatin1Char('.'));
    name = dot < 0 ? QString() : name.left(dot);
    for (int i = 0; i < contents_tree->topLevelItemCount(); ++i)
    {
        auto* item = dynamic_cast<bw_tree_item*>(contents_tree->topLevelItem(i));
        if (item && item->id == name)
        {
            contents_tree->setCurrentItem(item);
            break;
        }
    }

    if (web_link(link))
    {
        QDesktopServices::openUrl(link);
        return;
    }
    // A relative link is taken from the page now shown. Schemes other than file, such as mailto,
    // end at the next test.
    const QUrl target = link.isRelative() ? browser->source().resolved(link) : link;
    if (!target.scheme().isEmpty() && target.scheme() != QLatin1String("file"))
        return;
    if (target.path().isEmpty() && !target.fragment().isEmpty())
    {
        browser->scrollToAnchor(target.fragment());
        return;
    }
    // Tested before setSource, so a link to a missing page or one outside the help folder leaves
    // the present page standing instead of an empty one.
    if (static_cast<help_browser*>(browser.data())->local_path(target).isEmpty())
        return;
    browser->setSource(target);
}

void bw_page_help::help_search()
{
    QString q = search_line->text().toLower();
    static const QRegularExpression removed(QStringLiteral("[,./\\\\'\"()\\-]"));
    // The signs are removed without leaving a space: "Colour-square (new)" becomes "coloursquare
    // new".
    q.remove(removed);
    q = q.simplified();
    search_words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    QStringList results;
    // The typed text must contain the key, not the other way round: "styles folder" finds the key
    // "style", but "sty" does not. As the text was made lower case, a key with capitals is not
    // found.
    for (int i = 0; i < search_keys.size(); ++i)
        if (q.contains(search_keys.at(i)))
            results << search_entries.at(i).split(QLatin1Char(';'));
    // Several keys can lead to the same entry, which should be listed once.
    results.removeDuplicates();
    std::sort(results.begin(), results.end());

    results_list->scrollToTop();
    results_list->clear();
    for (const QString& result : qAsConst(results))
    {
        // An entry is a title and a file name; one with more or fewer commas is skipped.
        const QStringList parts = result.split(QLatin1Char(','));
        if (parts.size() != 2)
            continue;
        auto* item = new QListWidgetItem(parts.at(0), results_list);
        // The file name travels with the item unseen, for search_item_selected to read.
        item->setData(Qt::UserRole, parts.at(1));
    }
}

void bw_page_help::search_item_selected(QListWidgetItem* item)
{
    if (!item)
        return;
    const QVariant file = item->data(Qt::UserRole);
    if (!file.isValid())
        return;
    // The page is loaded first, so the highlighter works on the text of the chosen result.
    browser->setSource(QUrl::fromLocalFile(bw_tag_record::program_folder() + QLatin1Char('/'))
                           .resolved(QUrl(QStringLiteral("help/") + file.toString())));
    // Made at the first chosen result and used again after that; the words must be set before
    // rehighlight runs.
    if (!highlighter)
        highlighter = new bw_syntax_highlighter(this);
    highlighter->words = search_words;
    highlighter->setDocument(browser->document());
    highlighter->rehighlight();
}

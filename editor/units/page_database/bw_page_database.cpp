// The database settings page: construction, the form built from its
// definitions, and its fill from the stored settings.
#include "bw_page_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "bw_colour_square.h"
#include "bw_form_control.h"

namespace {

const int max_definitions = 200;

QLabel* caption_label(const QString& text, QWidget* parent, int size_increase)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(false);
    QFont font = label->font();
    font.setWeight(75);
    if (size_increase != 0 && font.pointSize() > 0)
        font.setPointSize(font.pointSize() + size_increase);
    label->setFont(font);
    return label;
}

QDate bound_date(const QString& text)
{
    return QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
}

} // namespace

bw_page_database::bw_page_database(QWidget* parent, QString spec_text) : QScrollArea(parent), spec(spec_text)
{
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form = new QWidget(viewport());
    form_layout = new QGridLayout(form);
    form_layout->setColumnStretch(0, 1);
    form_layout->setColumnStretch(2, 3);
    form_layout->setColumnMinimumWidth(1, 10);
    form_layout->setColumnMinimumWidth(3, 30);
    setWidget(form);
}

bw_page_database::~bw_page_database() = default;

QStringList bw_page_database::control_definitions(const bw_tag_record& section)
{
    QStringList definitions;
    qint64 position = 0;
    for (int i = 0; i < max_definitions; ++i)
    {
        const QString definition = section.read_tag_at(QStringLiteral("control"), position);
        if (definition.isEmpty())
            break;
        definitions << definition;
    }
    return definitions;
}

QString bw_page_database::substituted_spec() const
{
    QString text = spec.data;
    for (const char* key : {"guest_title", "user_title", "tutor_title", "learning_manager_title",
                            "database_manager_title", "super_user_title"})
    {
        const QString name = QLatin1String(key);
        text.replace(QStringLiteral("__") + name + QStringLiteral("__"), settings.get_tag(name));
    }
    return text;
}

void bw_page_database::update_settings(QString settings_text, bool is_super_user, QString details)
{
    settings = bw_tag_record(settings_text);
    super_user = is_super_user;
    user_details = bw_tag_record(details);
    read_only = user_details.get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;

    // Built again when the user's rights or the titles differ from the form's,
    // so that a super user after another user sees every setting.
    const QString working = substituted_spec();
    if (!form_built || super_user != built_super_user || working != built_spec)
    {
        built_spec = working;
        built_super_user = super_user;
        build_form();
    }
    if (save_button)
        save_button->setEnabled(!read_only);
    fill_form();
}

void bw_page_database::build_form()
{
    if (form_built)
    {
        // Taken out of the page at once, so that no lookup by name finds the old inputs.
        QWidget* old = takeWidget();
        for (bw_colour_square* square : findChildren<bw_colour_square*>())
        {
            square->setParent(nullptr);
            square->deleteLater();
        }
        if (old)
        {
            old->setParent(nullptr);
            old->deleteLater();
        }
        save_button = nullptr;
        filled.clear();
        form = new QWidget(viewport());
        form_layout = new QGridLayout(form);
        form_layout->setColumnStretch(0, 1);
        form_layout->setColumnStretch(2, 3);
        form_layout->setColumnMinimumWidth(1, 10);
        form_layout->setColumnMinimumWidth(3, 30);
        setWidget(form);
    }
    form_built = true;

    int row = 0;
    for (const QString& text : control_definitions(bw_tag_record(built_spec)))
    {
        const bw_tag_record definition(text);
        if (!super_user && definition.get_tag_int(QStringLiteral("super_user_only")) == 1)
            continue;
        const QString type = definition.get_tag(QStringLiteral("type"));
        const QString name = definition.get_tag(QStringLiteral("name"));
        const QString display_name = definition.get_tag(QStringLiteral("display_name"));

        if (type == QLatin1String("title"))
        {
            form_layout->addWidget(caption_label(display_name, form, 4), row, 0, 1, 4, Qt::AlignBottom);
            form_layout->setRowMinimumHeight(row, 50);
            ++row;
            continue;
        }

        int last = row;
        auto place = [&](QWidget* widget, int at) {
            widget->setEnabled(false);
            form_layout->addWidget(widget, at, 0, Qt::AlignTop);
            last = qMax(last, at);
        };
        auto caption = [&] {
            form_layout->addWidget(caption_label(display_name, form, 0), row, 0, 1, 4, Qt::AlignTop);
        };

        if (type == QLatin1String("description"))
        {
            caption();
            auto* edit = new QPlainTextEdit(form);
            edit->setObjectName(name);
            place(edit, row + 1);
        }
        else if (type == QLatin1String("named_long"))
        {
            caption();
            auto* line = new QLineEdit(form);
            line->setObjectName(name);
            place(line, row + 1);
            auto* edit = new QPlainTextEdit(form);
            edit->setObjectName(name + QStringLiteral("_data"));
            place(edit, row + 2);
        }
        else if (type == QLatin1String("line"))
        {
            caption();
            auto* line = new QLineEdit(form);
            line->setObjectName(name);
            place(line, row + 1);
        }
        else if (type == QLatin1String("menu"))
        {
            caption();
            auto* combo = new QComboBox(form);
            combo->setObjectName(name);
            place(combo, row + 1);
        }
        else if (type == QLatin1String("checkbox"))
        {
            caption();
            auto* check = new QCheckBox(display_name, form);
            check->setObjectName(name);
            place(check, row + 1);
        }
        else if (type == QLatin1String("spin"))
        {
            caption();
            auto* spin = new QSpinBox(form);
            spin->setObjectName(name);
            spin->setMaximum(int(definition.get_tag_int(QStringLiteral("max"))));
            spin->setMinimum(int(definition.get_tag_int(QStringLiteral("min"))));
            spin->setSuffix(definition.get_tag(QStringLiteral("suffix")));
            bw_form_control::singular_suffix(spin, definition.get_tag(QStringLiteral("suffix_one")));
            place(spin, row + 1);
        }
        else if (type == QLatin1String("colour"))
        {
            caption();
            auto* line = new QLineEdit(form);
            line->setObjectName(name);
            place(line, row + 1);
            auto* square = new bw_colour_square(this);
            square->setObjectName(name + QStringLiteral("_value"));
            auto* view = new QGraphicsView(square, form);
            view->setFixedHeight(12);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            place(view, row + 2);
            view->setEnabled(true);   // the swatch's own flag decides whether a click counts
        }
        else if (type == QLatin1String("date"))
        {
            caption();
            auto* date = new QDateEdit(form);
            date->setObjectName(name);
            const QDate maximum = bound_date(definition.get_tag(QStringLiteral("max")));
            const QDate minimum = bound_date(definition.get_tag(QStringLiteral("min")));
            if (maximum.isValid())
                date->setMaximumDate(maximum);
            if (minimum.isValid())
                date->setMinimumDate(minimum);
            date->setDisplayFormat(definition.get_tag(QStringLiteral("display_format")));
            date->setCalendarPopup(true);
            place(date, row + 1);
        }
        else if (type == QLatin1String("save_button") && !save_button)
        {
            save_button = new QPushButton(display_name, form);
            save_button->setFocusPolicy(Qt::NoFocus);
            connect(save_button.data(), &QPushButton::clicked, this, &bw_page_database::save_button_slot);
            save_button->setEnabled(!read_only);
            form_layout->addWidget(save_button, row, 0, Qt::AlignTop);
        }

        auto* description = new QLabel(definition.get_tag(QStringLiteral("description")), form);
        description->setWordWrap(true);
        form_layout->addWidget(description, last, 2, Qt::AlignTop);
        row = last + 1;
    }
}

void bw_page_database::fill_form()
{
    const bool enabled = !read_only;
    for (const QString& text : control_definitions(bw_tag_record(built_spec)))
    {
        const bw_tag_record definition(text);
        const QString type = definition.get_tag(QStringLiteral("type"));
        const QString name = definition.get_tag(QStringLiteral("name"));
        // A setting the server does not hold shows the value the pages apply
        // without it (the definition's "default"), not the input's own start.
        const qint64 number = settings.get_tag(name).trimmed().isEmpty()
                                  ? definition.get_tag_int(QStringLiteral("default"), 0)
                                  : settings.get_tag_int(name);
        if (type == QLatin1String("line"))
        {
            if (auto* line = input<QLineEdit>(name))
            {
                line->setText(settings.get_tag(name));
                line->setEnabled(enabled);
                filled.insert(name, line->text());
            }
        }
        else if (type == QLatin1String("description"))
        {
            if (auto* edit = input<QPlainTextEdit>(name))
            {
                edit->setPlainText(settings.get_tag(name));
                edit->setEnabled(enabled);
                filled.insert(name, edit->toPlainText());
            }
        }
        else if (type == QLatin1String("named_long"))
        {
            auto* line = input<QLineEdit>(name);
            auto* edit = input<QPlainTextEdit>(name + QStringLiteral("_data"));
            if (!line || !edit)
                continue;
            line->setText(settings.get_tag(name));
            edit->setPlainText(settings.get_tag(name + QStringLiteral("_data"))
                                   .replace(QStringLiteral("bw44return67"), QStringLiteral("\n")));
            line->setEnabled(enabled);
            edit->setEnabled(enabled);
            filled.insert(name, line->text());
            filled.insert(name + QStringLiteral("_data"), edit->toPlainText());
        }
        else if (type == QLatin1String("menu"))
        {
            if (auto* combo = input<QComboBox>(name))
            {
                combo->clear();
                combo->addItems(definition.get_tag(QStringLiteral("options")).split(QLatin1Char('\n')));
                combo->setCurrentIndex(int(number));
                combo->setEnabled(enabled);
                filled.insert(name, combo->currentIndex());
            }
        }
        else if (type == QLatin1String("checkbox"))
        {
            if (auto* check = input<QCheckBox>(name))
            {
                check->setChecked(number == 1);
                check->setEnabled(enabled);
                filled.insert(name, check->checkState() != Qt::Unchecked);
            }
        }
        else if (type == QLatin1String("spin"))
        {
            if (auto* spin = input<QSpinBox>(name))
            {
                spin->setValue(int(number));
                spin->setEnabled(enabled);
                filled.insert(name, spin->value());
            }
        }
        else if (type == QLatin1String("colour"))
        {
            auto* line = input<QLineEdit>(name);
            auto* square = input<bw_colour_square>(name + QStringLiteral("_value"));
            if (!line || !square)
                continue;
            const bw_tag_record stored(settings.get_tag(name));
            if (!stored.is_empty())
                square->setBackgroundBrush(
                    QBrush(QColor(QLatin1Char('#') + stored.get_tag(QStringLiteral("value"))), Qt::SolidPattern));
            square->active = enabled;
            line->setText(stored.get_tag(QStringLiteral("label")));
            line->setEnabled(enabled);
            filled.insert(name, line->text());
            filled.insert(name + QStringLiteral("_value"), square->backgroundBrush().color());
        }
        else if (type == QLatin1String("date"))
        {
            if (auto* date = input<QDateEdit>(name))
            {
                const QDate stored =
                    QDate::fromString(settings.get_tag(name).left(8), QStringLiteral("yyyyMMdd"));
                if (stored.isValid())
                    date->setDate(stored);
                date->setEnabled(enabled);
                filled.insert(name, date->date());
            }
        }
    }
}

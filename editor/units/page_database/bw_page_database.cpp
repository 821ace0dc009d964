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
    // A font sized in pixels reports a point size of -1, so it keeps its size; adding 4 to that
    // would give a meaningless 3.
    if (size_increase != 0 && font.pointSize() > 0)
        font.setPointSize(font.pointSize() + size_increase);
    label->setFont(font);
    return label;
}

// Only the first eight characters count, so "20240131120000" reads as 31 January 2024. Text that
// is shorter or no date gives an invalid QDate, which the caller has to test for.
QDate bound_date(const QString& text)
{
    return QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
}

// The form control a setting's definition makes: its kind and the
// definition the control is built from, so the form's inputs are found,
// shown and read as every other form's. Texts (captions, entries, suffixes)
// are set on the widgets afterwards, never written into the definition.
int control_kind(const QString& type)
{
    // A named long text and a colour get a line edit for their name or label only; build_form adds
    // the second input, a text box or a swatch, by itself.
    if (type == QLatin1String("line") || type == QLatin1String("named_long") || type == QLatin1String("colour"))
        return e_form_control_type::line_edit;
    if (type == QLatin1String("menu"))
        return e_form_control_type::combo_box;
    if (type == QLatin1String("checkbox"))
        return e_form_control_type::check_box;
    if (type == QLatin1String("spin"))
        return e_form_control_type::spin_box;
    if (type == QLatin1String("date"))
        return e_form_control_type::date_edit;
    // Titles, descriptions and the save button end here. build_form makes those without a form
    // control and does not ask for their kind.
    return 0;
}

// The one input of a setting's form control.
QWidget* input_of(const bw_form_control& control)
{
    // Returns the first input that is set, whichever kind was built, so callers need not know the
    // kind. They must be ready for null.
    for (QWidget* widget : {static_cast<QWidget*>(control.line_edit.data()), static_cast<QWidget*>(control.combo_box.data()),
                            static_cast<QWidget*>(control.check_box.data()), static_cast<QWidget*>(control.spin_box.data()),
                            static_cast<QWidget*>(control.date_edit.data())})
        if (widget)
            return widget;
    return nullptr;
}

// Writes the tagged text that the form control is built from. Kinds that need no limits or
// options, such as the check box, get an empty text.
QString control_definition(const bw_tag_record& definition, int kind, const QString& no_date_text)
{
    switch (kind)
    {
    case e_form_control_type::line_edit:
        // A setting's line takes as much as a line can.
        return QStringLiteral("<line_edit_max>32767</line_edit_max>");
    case e_form_control_type::combo_box:
    {
        // A menu stores the position of its entry.
        QString options;
        // The entries "Off", "On" on two lines give the values 0 and 1, both named "-" until
        // build_form sets their real texts. Splitting an empty text still yields one part, so a
        // menu without options gets one entry.
        const int count = int(definition.get_tag(QStringLiteral("options")).split(QLatin1Char('\n')).size());
        for (int i = 0; i < count; ++i)
            options += QStringLiteral("<opt><value>%1</value><name>-</name></opt>").arg(i);
        return options;
    }
    case e_form_control_type::spin_box:
        return QStringLiteral("<min>%1</min><max>%2</max>")
            .arg(definition.get_tag_int(QStringLiteral("min")))
            .arg(definition.get_tag_int(QStringLiteral("max")));
    case e_form_control_type::date_edit:
    {
        // A bound that does not read as a date is not applied.
        QString text = QStringLiteral("<show_pop_up>1</show_pop_up><display_format>")
                       + definition.get_tag(QStringLiteral("display_format")) + QStringLiteral("</display_format>");
        // Each bound is read as a date and written out again, so a min of "20240131120000" becomes
        // <min>20240131</min>.
        for (const char* bound : {"min", "max"})
        {
            const QDate date = bound_date(definition.get_tag(QLatin1String(bound)));
            if (date.isValid())
                text += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(bound), date.toString(QStringLiteral("yyyyMMdd")));
        }
        // A "<" inside this text would be read as the start of a tag and upset the rest of the
        // definition, so such a text is left out.
        if (!no_date_text.isEmpty() && !no_date_text.contains(QLatin1Char('<')))
            text += QStringLiteral("<no_date_text>") + no_date_text + QStringLiteral("</no_date_text>");
        return text;
    }
    default:
        return QString();
    }
}

} // namespace

bw_page_database::bw_page_database(QWidget* parent, QString spec_text) : QScrollArea(parent), spec(spec_text)
{
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page starts with an empty form; the first update_settings fills this one without
    // replacing it. Column 0 holds the inputs and column 2 the descriptions, sharing the spare
    // width 1 to 3, while columns 1 and 3 are gaps. build_form repeats this layout for each later
    // form, so the two must be kept alike.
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
        // The position carries over from one read to the next, which is what moves the loop on to
        // the following definition.
        const QString definition = section.read_tag_at(QStringLiteral("control"), position);
        if (definition.isEmpty())
            break;
        definitions << definition;
    }
    return definitions;
}

// Puts the server's titles in place of markers such as __user_title__ in the raw section text. The
// spec itself keeps its markers, so every update starts from them again, and a changed title shows
// up as a different result, which update_settings takes as the sign to rebuild.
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
    // The settings must be in place before substituted_spec reads the titles from them, and
    // read_only before build_form and fill_form use it.
    settings = bw_tag_record(settings_text);
    super_user = is_super_user;
    user_details = bw_tag_record(details);
    read_only = user_details.get_tag_int(QStringLiteral("edit_rs.read_only")) == 1;

    // Built again when the user's rights or the titles differ from the form's,
    // so that a super user after another user sees every setting.
    const QString working = substituted_spec();
    if (!form_built || super_user != built_super_user || working != built_spec)
    {
        // build_form reads its definitions from built_spec, and fill_form walks the same text
        // later, so it has to be set before the build.
        built_spec = working;
        built_super_user = super_user;
        build_form();
    }
    // A form that is kept still has the button as the previous rights left it, so its state is set
    // on every update.
    if (save_button)
        save_button->setEnabled(!read_only);
    // The fill overwrites every input it finds, so values of lost saves can only be put back after
    // it.
    fill_form();
    resume_lost_saves();
}

void bw_page_database::build_form()
{
    if (form_built)
    {
        // Taken out of the page at once, so that no lookup by name finds the old inputs.
        QWidget* old = takeWidget();
        // The swatches are children of the page, not of the form, so they do not go with the old
        // form and must be detached one by one.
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
        // The old button lives on until its deferred deletion runs. Were the pointer kept, the
        // loop below would take the button as already made and build no new one.
        save_button = nullptr;
        // Both tables are keyed by input name; entries left from the old form would speak for
        // settings the new one may not have.
        filled.clear();
        controls.clear();
        form = new QWidget(viewport());
        form_layout = new QGridLayout(form);
        form_layout->setColumnStretch(0, 1);
        form_layout->setColumnStretch(2, 3);
        form_layout->setColumnMinimumWidth(1, 10);
        form_layout->setColumnMinimumWidth(3, 30);
        setWidget(form);
    }
    form_built = true;

    // The next free grid row. Each definition moves it past the rows it used.
    int row = 0;
    for (const QString& text : control_definitions(bw_tag_record(built_spec)))
    {
        const bw_tag_record definition(text);
        // A setting skipped here gets no control, and fill_form later passes over it because it
        // finds no input under its name.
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

        // The lowest row this setting has used. A named long text starting at row 5 has its
        // caption in 5, its name in 6 and its text in 7; its description then stands beside row 7,
        // and the next setting starts at row 8.
        int last = row;
        auto place = [&](QWidget* widget, int at) {
            // Inputs start disabled, and fill_form enables them once they hold a value and the
            // user may write.
            widget->setEnabled(false);
            form_layout->addWidget(widget, at, 0, Qt::AlignTop);
            last = qMax(last, at);
        };
        auto caption = [&] {
            form_layout->addWidget(caption_label(display_name, form, 0), row, 0, 1, 4, Qt::AlignTop);
        };

        // The input of a setting, built as a form control from its definition.
        auto make = [&](const QString& object_name) -> QWidget* {
            const int kind = control_kind(type);
            bw_form_control control;
            control.build(form, kind, control_definition(definition, kind, spec.get_tag(QStringLiteral("no_date_text"))),
                          object_name);
            if (control.date_edit)
            {
                control.date_edit->set_refusal_text(spec.get_tag(QStringLiteral("date_refusal_text")));
                connect(control.date_edit.data(), &bw_date_edit::typed_date_refused, this, &bw_page_database::msg_display);
            }
            // A second insert under the same name replaces the first, so setting names have to be
            // unique within the section; fill_form finds each control by this name.
            controls.insert(object_name, control);
            return input_of(control);
        };
        // A text of many lines stays a plain text input; it is found as a text control.
        auto text_input = [&](const QString& object_name) {
            auto* edit = new QPlainTextEdit(form);
            edit->setObjectName(object_name);
            edit->setProperty(bw_form_control::kind_property, int(e_form_control_type::text_edit));
            edit->setProperty(bw_form_control::definition_property, QString());
            return edit;
        };

        if (type == QLatin1String("description"))
        {
            caption();
            place(text_input(name), row + 1);
        }
        else if (type == QLatin1String("named_long"))
        {
            caption();
            place(make(name), row + 1);
            // The text part takes the setting's name with "_data" added, the key its value has in
            // the settings record as well.
            place(text_input(name + QStringLiteral("_data")), row + 2);
        }
        else if (type == QLatin1String("line"))
        {
            caption();
            place(make(name), row + 1);
        }
        else if (type == QLatin1String("menu"))
        {
            caption();
            // The casts here and below hold because control_kind gives each of these types exactly
            // that class of input. A change there has to be matched here.
            auto* combo = static_cast<QComboBox*>(make(name));
            // Replaces the "-" names by the real entries, position by position. Set on the widget,
            // an entry may contain any character without disturbing the definition text.
            const QStringList options = definition.get_tag(QStringLiteral("options")).split(QLatin1Char('\n'));
            for (int i = 0; i < options.size() && i < combo->count(); ++i)
                combo->setItemText(i, options.at(i));
            place(combo, row + 1);
        }
        else if (type == QLatin1String("checkbox"))
        {
            caption();
            auto* check = static_cast<QCheckBox*>(make(name));
            check->setText(display_name);
            place(check, row + 1);
        }
        else if (type == QLatin1String("spin"))
        {
            caption();
            auto* spin = static_cast<QSpinBox*>(make(name));
            spin->setSuffix(definition.get_tag(QStringLiteral("suffix")));
            bw_form_control::singular_suffix(spin, definition.get_tag(QStringLiteral("suffix_one")));
            place(spin, row + 1);
        }
        else if (type == QLatin1String("colour"))
        {
            caption();
            place(make(name), row + 1);
            // A graphics view does not own its scene, so the swatch gets the page as parent. That
            // also lets it be found by name, and it is why a rebuild has to remove it separately.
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
            place(make(name), row + 1);
        }
        else if (type == QLatin1String("save_button") && !save_button)
        {
            // Only the first save button definition gets here; a further one adds just its
            // description.
            save_button = new QPushButton(display_name, form);
            // Without a focus policy the click leaves the keyboard focus in the input being
            // edited.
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

// Walks the definitions the form was built from and sets each input from the settings. Every
// branch then reads the value back from the widget into filled, so the order matters: it is the
// value as shown, not as stored, that later changes are compared with.
void bw_page_database::fill_form()
{
    const bool enabled = !read_only;
    for (const QString& text : control_definitions(bw_tag_record(built_spec)))
    {
        const bw_tag_record definition(text);
        const QString type = definition.get_tag(QStringLiteral("type"));
        const QString name = definition.get_tag(QStringLiteral("name"));
        // A setting the server does not hold shows the value the pages apply
        // without it (the definition's "default", else 0), not the input's own start.
        const QString stored = settings.get_tag(name);
        // With a default of 3, a blank setting gives "3" and a stored "7" stays "7". Menus, spin
        // boxes and check boxes use this; the other inputs show the stored text, even when it is
        // empty.
        const QString in_force = stored.trimmed().isEmpty()
                                     ? QString::number(definition.get_tag_int(QStringLiteral("default"), 0))
                                     : stored;
        auto control = controls.find(name);
        QWidget* shown = control != controls.end() ? input_of(*control) : nullptr;
        if (type == QLatin1String("line") || type == QLatin1String("date"))
        {
            if (!shown)
                continue;
            control->set_value(QString(), stored);
            shown->setEnabled(enabled);
            filled.insert(name, type == QLatin1String("line") ? QVariant(control->line_edit->text())
                                                               : QVariant(control->date_edit->date()));
        }
        else if (type == QLatin1String("menu") || type == QLatin1String("spin"))
        {
            if (!shown)
                continue;
            // A position or number that is not one the input offers shows that it holds none.
            control->set_value(QString(), in_force.trimmed());
            shown->setEnabled(enabled);
            // A menu is remembered by position, which is also its stored value, and a spin box by
            // its number.
            filled.insert(name, control->combo_box ? control->combo_box->currentIndex() : control->spin_box->value());
        }
        else if (type == QLatin1String("checkbox"))
        {
            if (!shown)
                continue;
            // Only the number 1 ticks the box: "01" does, while "2" or "yes" leaves it clear.
            control->set_value(QString(), in_force.toLongLong() == 1 ? QStringLiteral("1") : QStringLiteral("0"));
            shown->setEnabled(enabled);
            filled.insert(name, control->check_box->checkState() != Qt::Unchecked);
        }
        else if (type == QLatin1String("description"))
        {
            if (auto* edit = input<QPlainTextEdit>(name))
            {
                edit->setPlainText(stored);
                edit->setEnabled(enabled);
                // The text box turns "\r\n" into "\n", so comparing with the stored text instead
                // would show a change nobody made.
                filled.insert(name, edit->toPlainText());
            }
        }
        else if (type == QLatin1String("named_long"))
        {
            auto* edit = input<QPlainTextEdit>(name + QStringLiteral("_data"));
            // Both parts are needed; if either input is absent, neither is filled or remembered.
            if (!shown || !edit)
                continue;
            control->set_value(QString(), stored);
            // A line break is held in the setting as the marker bw44return67, so "abw44return67b"
            // shows as two lines, "a" and "b". Only the copy shown is changed; the settings record
            // keeps the marker.
            edit->setPlainText(settings.get_tag(name + QStringLiteral("_data"))
                                   .replace(QStringLiteral("bw44return67"), QStringLiteral("\n")));
            shown->setEnabled(enabled);
            edit->setEnabled(enabled);
            filled.insert(name, control->line_edit->text());
            filled.insert(name + QStringLiteral("_data"), edit->toPlainText());
        }
        else if (type == QLatin1String("colour"))
        {
            auto* square = input<bw_colour_square>(name + QStringLiteral("_value"));
            if (!shown || !square)
                continue;
            // The stored colour is itself a tagged record with a value and a label: a value of
            // "ff0000" becomes the colour "#ff0000", and the label goes into the line edit.
            const bw_tag_record colour(stored);
            if (!colour.is_empty())
                square->setBackgroundBrush(
                    QBrush(QColor(QLatin1Char('#') + colour.get_tag(QStringLiteral("value"))), Qt::SolidPattern));
            // Takes the place of enabling the view, which stays enabled; on a read-only page the
            // colour is still shown, but a click opens nothing.
            square->active = enabled;
            control->set_value(QString(), colour.get_tag(QStringLiteral("label")));
            shown->setEnabled(enabled);
            filled.insert(name, control->line_edit->text());
            filled.insert(name + QStringLiteral("_value"), square->backgroundBrush().color());
        }
    }
}

// The database settings page: finding the changed settings, the question,
// the style folders and the command that sends them.
#include "bw_page_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "bw_ask_user.h"
#include "bw_colour_square.h"
#include "bw_date_edit.h"
#include "bw_free_text.h"

namespace {

const int send_timeout_ms = 40000;
// Counted in characters of the finished style text, element names and base64 included. Base64
// turns 3 bytes into 4 characters, so files of 600 bytes already give 800 of them.
const int min_style_text = 1000;

// Gives red, green and blue as two lower-case hex digits each, with no "#" and no alpha: (255, 10,
// 0) becomes ff0a00. The result is compared with the stored value as text, so the padding and the
// lower case matter: an unpadded 10 would look like a change.
QString hex_colour(const QColor& colour)
{
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toLower(); };
    return two(colour.red()) + two(colour.green()) + two(colour.blue());
}

// A setting whose definition holds markup takes tags, but none that would end
// its own element or the command's.
bool acceptable_text(const QString& text, const QString& key, bool markup)
{
    if (!markup)
        return bw_free_text::acceptable(text);
    // For the key "title" this refuses the closing tag of title and both the opening and closing
    // tags of the three command elements. The search is for the exact text, case included; other
    // tags pass.
    QStringList closed{QStringLiteral("</") + key + QLatin1Char('>')};
    for (const char* element : {"change_data", "change_list", "cmd"})
    {
        closed << QStringLiteral("<") + QLatin1String(element) + QLatin1Char('>');
        closed << QStringLiteral("</") + QLatin1String(element) + QLatin1Char('>');
    }
    for (const QString& tag : qAsConst(closed))
        if (text.contains(tag))
            return false;
    return true;
}

} // namespace

void bw_page_database::save_button_slot()
{
    // Pressing the button is already the user's decision, so no question is asked.
    check_for_save(false);
}

// Builds one text: first the names of the kept folders, then one element for each readable file in
// them. A folder below styles/ is kept when it holds style.q or style.txt. The argument must end
// with a slash, since "styles/" is appended to it directly.
QString bw_page_database::style_text(QString folder)
{
    const QDir base(folder + QStringLiteral("styles/"));
    QStringList kept;
    for (const QString& name :
         base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        if (QFile::exists(base.filePath(name + QStringLiteral("/style.q"))) ||
            QFile::exists(base.filePath(name + QStringLiteral("/style.txt"))))
            kept << name;
    QString text = QStringLiteral("<bw_folders>") + kept.join(QStringLiteral("<bwfolder>")) +
                   QStringLiteral("</bw_folders>");
    for (const QString& name : qAsConst(kept))
    {
        const QDir style(base.filePath(name));
        // Only files directly in the style folder are taken; folders inside it are not entered.
        // Sorting by name without regard to case keeps the order of the text steady between saves.
        for (const QString& file_name : style.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        {
            QFile file(style.filePath(file_name));
            // A file that cannot be opened is left out, while its folder stays in the list of
            // names above.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Base64 holds no angle brackets, so the bytes of a file cannot break the elements
            // around them. The folder and file names go in as they are.
            text += QStringLiteral("<bwf><bw_fldr>") + name + QStringLiteral("</bw_fldr><bw_nme>") + file_name +
                    QStringLiteral("</bw_nme><bw_fdata>") + QString::fromLatin1(file.readAll().toBase64()) +
                    QStringLiteral("</bw_fdata></bwf>");
        }
    }
    return text;
}

// Compares each input with the stored settings and sends the differences as one command. Returns
// true only when that command was emitted; a read-only page, a refused text, no change, or a no to
// the question gives false.
bool bw_page_database::check_for_save(bool ask)
{
    if (read_only)
        return false;
    // The inputs are read below: a date still being typed is taken or refused first.
    bw_date_edit::end_typing_within(this);
    // Within this method only the refusal of a text enables the button again.
    if (save_button)
        save_button->setDisabled(true);

    // The three are filled together by the lambda below, so each key in change_keys has a value in
    // change_data and a line in captions. The list keeps the order of the definitions and later
    // drives the sending.
    bw_tag_record change_data;
    QStringList change_keys;
    QString captions;
    QString refused;
    auto changed = [&](const QString& key, const QString& value, const bw_tag_record& definition, bool text) {
        // Only the first refused caption is kept. The change is still recorded after it, but a
        // non-empty refused stops the whole save once the inputs have been read.
        if (text && refused.isEmpty() &&
            !acceptable_text(value, key, definition.get_tag_int(QStringLiteral("markup")) == 1))
            refused = definition.get_tag(QStringLiteral("display_name"));
        change_keys << key;
        captions += QLatin1Char('\n') + definition.get_tag(QStringLiteral("display_name"));
        change_data.set_tag(key, value);
    };
    // An input still showing what the fill put there is no change of the
    // user's, even where the stored value could not be shown as it is.
    auto touched = [&](const QString& key, const QVariant& now) { return filled.value(key) != now; };
    // A number the server does not hold differs from any number chosen: the
    // form showed the value in force, which need not be 0.
    auto differs = [&](const QString& key, qint64 number) {
        // With 7 stored, choosing 7 is no change; with nothing stored, choosing 0 is one, which a
        // comparison of numbers alone could miss.
        return settings.get_tag(key).trimmed().isEmpty() || settings.get_tag_int(key) != number;
    };

    // The definitions lead, not the widgets: an input without a definition here is not saved, and
    // a definition whose widget is not found is passed over.
    for (const QString& text : control_definitions(bw_tag_record(built_spec)))
    {
        const bw_tag_record definition(text);
        const QString type = definition.get_tag(QStringLiteral("type"));
        const QString name = definition.get_tag(QStringLiteral("name"));
        if (type == QLatin1String("checkbox"))
        {
            auto* check = input<QCheckBox>(name);
            if (!check)
                continue;
            // A partly checked box counts as ticked, as it does in input_value, so the comparison
            // with the filled value is like with like.
            const bool ticked = check->checkState() != Qt::Unchecked;
            if (touched(name, ticked) && differs(name, ticked ? 1 : 0))
                changed(name, ticked ? QStringLiteral("1") : QStringLiteral("0"), definition, false);
        }
        else if (type == QLatin1String("line"))
        {
            auto* line = input<QLineEdit>(name);
            if (line && touched(name, line->text()) && line->text() != settings.get_tag(name))
                changed(name, line->text(), definition, true);
        }
        else if (type == QLatin1String("description"))
        {
            auto* edit = input<QPlainTextEdit>(name);
            if (edit && touched(name, edit->toPlainText()) && edit->toPlainText() != settings.get_tag(name))
                changed(name, edit->toPlainText(), definition, true);
        }
        else if (type == QLatin1String("named_long"))
        {
            auto* line = input<QLineEdit>(name);
            auto* edit = input<QPlainTextEdit>(name + QStringLiteral("_data"));
            if (!line || !edit)
                continue;
            // The name and the lines of a named text are two separate keys, and either can be sent
            // without the other. Both use the same definition, so the question shows its caption
            // twice when both changed.
            if (touched(name, line->text()) && line->text() != settings.get_tag(name))
                changed(name, line->text(), definition, true);
            const QString data_key = name + QStringLiteral("_data");
            QString data = edit->toPlainText();
            if (touched(data_key, data))
            {
                // The filled value is the plain text, but the setting holds the marker in place of
                // each line break, so the replacement has to stand between the two tests. Made
                // earlier, it would let an untouched text of several lines count as touched.
                data.replace(QLatin1Char('\n'), QStringLiteral("bw44return67"));
                if (data != settings.get_tag(data_key))
                    changed(data_key, data, definition, true);
            }
        }
        else if (type == QLatin1String("menu"))
        {
            auto* combo = input<QComboBox>(name);
            // What is stored and sent is the position in the list, not the entry's text, so the
            // order of the entries is part of the setting's meaning. A position of -1, with
            // nothing chosen, sends nothing.
            if (combo && combo->currentIndex() >= 0 && touched(name, combo->currentIndex())
                && differs(name, combo->currentIndex()))
                changed(name, QString::number(combo->currentIndex()), definition, false);
        }
        else if (type == QLatin1String("spin"))
        {
            auto* spin = input<QSpinBox>(name);
            // A spin box showing it holds none sends nothing.
            if (spin && !controls.value(name).holds_no_value() && touched(name, spin->value())
                && differs(name, spin->value()))
                changed(name, QString::number(spin->value()), definition, false);
        }
        else if (type == QLatin1String("colour"))
        {
            auto* line = input<QLineEdit>(name);
            auto* square = input<bw_colour_square>(name + QStringLiteral("_value"));
            if (!line || !square)
                continue;
            // A colour setting is a small record of its own with a value and a label. The edits go
            // into a copy of the stored record, so changing one part keeps the other, and the
            // whole record is sent under a single key.
            bw_tag_record stored(settings.get_tag(name));
            bool set = false;
            const QColor colour = square->backgroundBrush().color();
            if (colour.isValid() && touched(name + QStringLiteral("_value"), colour) &&
                hex_colour(colour) != stored.get_tag(QStringLiteral("value")))
            {
                stored.set_tag(QStringLiteral("value"), hex_colour(colour));
                set = true;
            }
            if (touched(name, line->text()) && line->text() != stored.get_tag(QStringLiteral("label")))
            {
                // The label is tested here by itself, because the finished record contains tags
                // and is therefore handed to changed as something other than free text.
                if (!acceptable_text(line->text(), QStringLiteral("label"), false) && refused.isEmpty())
                    refused = definition.get_tag(QStringLiteral("display_name"));
                stored.set_tag(QStringLiteral("label"), line->text());
                set = true;
            }
            if (set)
                changed(name, stored.data, definition, false);
        }
        else if (type == QLatin1String("date"))
        {
            auto* date = input<QDateEdit>(name);
            if (!date || controls.value(name).holds_no_value() || !touched(name, date->date()))
                continue;
            // 5 March 2024 is sent as 20240305. The text is brought to exactly eight characters,
            // so an empty one would become eight zeros.
            const QString value =
                date->date().toString(QStringLiteral("yyyyMMdd")).leftJustified(8, QLatin1Char('0'), true);
            if (value != settings.get_tag(name))
                changed(name, value, definition, false);
        }
    }

    // One refused text holds back the other changes too: nothing is sent and settings is still
    // untouched.
    if (!refused.isEmpty())
    {
        // The edits stay in the form to be put right.
        emit msg_display(spec.get_tag(QStringLiteral("free_text_warning")) + QLatin1Char(' ') + refused);
        if (save_button)
            save_button->setEnabled(true);
        return false;
    }

    bool send = !change_keys.isEmpty();
    if (send && ask)
    {
        emit msg_display(QString());
        QString title = spec.get_tag(QStringLiteral("application_title"));
        if (!connection_name.isEmpty())
            title += QStringLiteral(": ") + connection_name;
        // Each caption begins with a line break, so the changed settings stand one to a line below
        // the question.
        send = bw_ask_user::current().question(
            this, title, spec.get_tag(QStringLiteral("db_settings_change_question")) + QLatin1Char('\n') + captions);
    }
    if (!send)
    {
        // Reached both when nothing changed and when the user said no. No key has been written to
        // settings yet, so the page is given back the values it had before the edits.
        update_settings(settings.data, super_user, user_details.data);
        return false;
    }

    QString change_list;
    // At most 200 keys are listed in one command.
    for (int i = 0; i < change_keys.size() && i < 200; ++i)
    {
        const QString& key = change_keys.at(i);
        if (key == QLatin1String("bw_update_style"))
        {
            const QString style = style_text(data_folder);
            // The value recorded from the input is replaced by the text of the style folders, so
            // the command carries the files themselves.
            if (style.size() >= min_style_text)
                change_data.set_tag(key, style);
            else
            {
                // The key has to leave change_data as well as the list, so that the command does
                // not carry a value for a setting it does not name. Emptying it in settings means
                // the stored value no longer counts as set.
                change_data.remove_tag(key);
                settings.set_tag(key, QString());
                continue;
            }
        }
        change_list += QStringLiteral("<tag>") + key + QStringLiteral("</tag>");
        // The style folders go as files, not as a value the settings hold.
        if (key != QLatin1String("bw_update_style"))
            sent_unconfirmed.insert(key, change_data.get_tag(key));
        // The sent value is taken as stored at once, without waiting for the server, so the next
        // comparison does not find the same change again. Until a push confirms it,
        // sent_unconfirmed is the only sign that it may be lost.
        settings.set_tag(key, change_data.get_tag(key));
    }
    // Happens when the style folders were the only change and their text was too short to send.
    if (change_list.isEmpty())
    {
        update_settings(settings.data, super_user, user_details.data);
        return false;
    }
    emit call_to_connection_signal(QStringLiteral("<cmd>db_settings_change</cmd><change_data>") + change_data.data +
                                       QStringLiteral("</change_data><change_list>") + change_list +
                                       QStringLiteral("</change_list>"),
                                   send_timeout_ms);
    return true;
}

// Reads the input of this name, whichever class it has, by trying the classes in turn. The value
// must have the same form as the one in filled, because unsent_inputs compares the two directly.
// An invalid QVariant means that no input has this name.
QVariant bw_page_database::input_value(const QString& name) const
{
    if (const auto* check = input<QCheckBox>(name))
        return check->checkState() != Qt::Unchecked;
    if (const auto* combo = input<QComboBox>(name))
        return combo->currentIndex();
    if (const auto* spin = input<QSpinBox>(name))
        return spin->value();
    if (const auto* date = input<QDateEdit>(name))
        return date->date();
    if (const auto* edit = input<QPlainTextEdit>(name))
        return edit->toPlainText();
    if (const auto* square = input<bw_colour_square>(name))
        return square->backgroundBrush().color();
    if (const auto* line = input<QLineEdit>(name))
        return line->text();
    return QVariant();
}

// The counterpart of input_value, taking values in the form that one returns; an unknown name does
// nothing. It leaves filled alone, so an input set to something other than its filled value counts
// as an unsent change and goes out with the next save.
void bw_page_database::set_input_value(const QString& name, const QVariant& value)
{
    if (auto* check = input<QCheckBox>(name))
        check->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
    else if (auto* combo = input<QComboBox>(name))
        combo->setCurrentIndex(value.toInt());
    else if (auto* spin = input<QSpinBox>(name))
        spin->setValue(value.toInt());
    else if (auto* date = input<QDateEdit>(name))
        date->setDate(value.toDate());
    else if (auto* edit = input<QPlainTextEdit>(name))
        edit->setPlainText(value.toString());
    else if (auto* square = input<bw_colour_square>(name))
        square->setBackgroundBrush(QBrush(value.value<QColor>(), Qt::SolidPattern));
    else if (auto* line = input<QLineEdit>(name))
        line->setText(value.toString());
}

QString bw_page_database::input_text(const QString& name) const
{
    const auto control = controls.constFind(name);
    // This test comes before the widgets are read, because a spin box or date edit showing no
    // value still has a number or date inside, and the notice would name it.
    if (control != controls.constEnd() && control->holds_no_value())
        return control->date_edit ? spec.get_tag(QStringLiteral("no_date_text")) : QString();
    if (const auto* check = input<QCheckBox>(name))
        return spec.get_tag(check->checkState() != Qt::Unchecked ? QStringLiteral("pushed_value_on")
                                                                 : QStringLiteral("pushed_value_off"));
    if (const auto* combo = input<QComboBox>(name))
        return combo->currentText();
    if (const auto* spin = input<QSpinBox>(name))
        return spin->text();
    if (const auto* date = input<QDateEdit>(name))
        return date->text();
    // Line breaks and runs of spaces become single spaces, so a long text fits on one line of a
    // notice.
    if (const auto* edit = input<QPlainTextEdit>(name))
        return edit->toPlainText().simplified();
    if (const auto* square = input<bw_colour_square>(name))
        return square->backgroundBrush().color().name();
    if (const auto* line = input<QLineEdit>(name))
        return line->text();
    return QString();
}

// Fills the form with settings pushed by the server without losing what the user has typed but not
// sent. The unsent edits are collected first, the form is refilled, and then they are put back,
// with a warning where the push changed the same input.
void bw_page_database::show_pushed_settings(QString settings_text, bool is_super_user, QString details)
{
    // The push of a value sent ends the wait for its key.
    const bw_tag_record pushed(settings_text);
    for (auto sent = sent_unconfirmed.begin(); sent != sent_unconfirmed.end();)
    {
        // An entry whose pushed value does not count as stored keeps waiting for a later push.
        // Since erase already returns the next entry, the iterator is moved on only in the other
        // branch.
        const bw_lost_save save{sent.value(), QString(), false, false};
        sent = save.after_reconnect(pushed.get_tag(sent.key())) == bw_lost_save::outcome::stored
                   ? sent_unconfirmed.erase(sent)
                   : std::next(sent);
    }
    // The person's own changes: inputs that show otherwise than the last fill left them.
    const QHash<QString, QVariant> unsent = unsent_inputs();
    // Must be copied before update_settings, which fills the form anew; afterwards there would be
    // no way to tell which values the push changed.
    const QHash<QString, QVariant> filled_before = filled;
    update_settings(settings_text, is_super_user, details);
    if (unsent.isEmpty())
        return;

    // The caption of each input, by its name (a named text's lines and a colour's square under their setting's).
    QHash<QString, QString> captions;
    for (const QString& text : control_definitions(bw_tag_record(built_spec)))
    {
        const bw_tag_record definition(text);
        const QString name = definition.get_tag(QStringLiteral("name"));
        const QString caption = definition.get_tag(QStringLiteral("display_name"));
        for (const QString& input_name : {name, name + QStringLiteral("_data"), name + QStringLiteral("_value")})
            captions.insert(input_name, caption);
    }
    QStringList notes;
    for (auto value = unsent.constBegin(); value != unsent.constEnd(); ++value)
    {
        const QString& name = value.key();
        // The pushed value is the person's own: nothing of theirs is left unsent.
        if (!filled.contains(name) || filled.value(name) == value.value())
            continue;
        // Say the form was filled with 5 and the user typed 8. A push of 6 gives a warning naming
        // 6 and puts 8 back, a push of 5 puts 8 back silently, and a push of 8 was already passed
        // over above.
        if (filled.value(name) != filled_before.value(name))
        {
            QString note = spec.get_tag(QStringLiteral("pushed_over_unsent_warning"));
            note.replace(QStringLiteral("__field__"), captions.value(name)).replace(QStringLiteral("__value__"), input_text(name));
            // A named text and its lines share one caption, so both can lead to the same words.
            if (!notes.contains(note))
                notes.append(note);
        }
        // Comes after the note, which reads the pushed value from the input this line overwrites.
        set_input_value(name, value.value());
    }
    if (!notes.isEmpty())
        emit msg_display(notes.join(QLatin1Char('\n')));
}

// Goes by the names in filled, so an input that was not recorded there is not reported. A name
// whose input no longer exists gives an invalid value and is skipped.
QHash<QString, QVariant> bw_page_database::unsent_inputs() const
{
    QHash<QString, QVariant> unsent;
    for (auto value = filled.constBegin(); value != filled.constEnd(); ++value)
    {
        const QVariant now = input_value(value.key());
        if (now.isValid() && now != value.value())
            unsent.insert(value.key(), now);
    }
    return unsent;
}

// Finds the definition behind an input or settings key, so the lines of a named text and the
// square of a colour get their setting's caption. An unknown key is returned as it is. Definitions
// without a name are skipped, or a key of just "_data" would match them.
QString bw_page_database::caption_of(const QString& key) const
{
    for (const QString& text : control_definitions(bw_tag_record(built_spec)))
    {
        const bw_tag_record definition(text);
        const QString name = definition.get_tag(QStringLiteral("name"));
        if (!name.isEmpty()
            && (key == name || key == name + QStringLiteral("_data") || key == name + QStringLiteral("_value")))
            return definition.get_tag(QStringLiteral("display_name"));
    }
    return key;
}

// Names the connection and user that lost saves belong to. The line break is there even when both
// parts are empty, so the result is never empty and an empty lost_saves_owner can stand for
// nothing kept.
QString bw_page_database::owner() const
{
    return connection_name + QLatin1Char('\n') + user_details.get_tag(QStringLiteral("bwid"));
}

// Puts aside what a dropped connection leaves open: values sent but not confirmed move to
// lost_saves, and unsent edits are copied to unsent_at_drop. A notice tells the user about each,
// and resume_lost_saves takes both up again.
void bw_page_database::keep_lost_saves()
{
    const QHash<QString, QVariant> unsent = read_only ? QHash<QString, QVariant>() : unsent_inputs();
    // A repeated call with the same unsent edits and nothing newly sent ends here, so the user is
    // not told twice.
    if (sent_unconfirmed.isEmpty() && (unsent.isEmpty() || unsent == unsent_at_drop))
        return;
    // Saves lost on another connection, or by another user, are not this one's to resume.
    if (owner() != lost_saves_owner)
    {
        lost_saves.clear();
        unsent_at_drop.clear();
    }
    lost_saves_owner = owner();
    QStringList notes;
    QStringList keys = sent_unconfirmed.keys();
    // A QHash has no fixed order; sorting keeps the lines of the notice in a steady one.
    keys.sort();
    for (const QString& key : qAsConst(keys))
    {
        // An entry kept from an earlier drop stays, and only its sent value is replaced by the
        // newer one.
        lost_saves[key].sent = sent_unconfirmed.value(key);
        notes << spec.get_tag(QStringLiteral("save_unconfirmed_at_drop_warning"))
                     .replace(QStringLiteral("__field__"), caption_of(key));
    }
    // The values now wait in lost_saves; left here, the next call would report them again.
    sent_unconfirmed.clear();
    QStringList inputs = unsent.keys();
    inputs.sort();
    for (const QString& name : qAsConst(inputs))
    {
        // Only edits that are new or differ from those kept at an earlier drop are noted. A name
        // not kept yet gives an invalid value, which differs from the edit.
        if (unsent_at_drop.value(name) == unsent.value(name))
            continue;
        unsent_at_drop.insert(name, unsent.value(name));
        const QString note = spec.get_tag(QStringLiteral("unsent_kept_at_drop_warning"))
                                 .replace(QStringLiteral("__field__"), caption_of(name));
        if (!notes.contains(note))
            notes << note;
    }
    if (!notes.isEmpty())
        emit notice_display(notes.join(QLatin1Char('\n')));
}

// Goes through the saves and edits kept at a drop once the form shows the server's settings again,
// so it must run after that fill. For another owner or a read-only page it returns without
// clearing anything, and the kept values stay for a later call.
void bw_page_database::resume_lost_saves()
{
    if (lost_saves_owner.isEmpty() || lost_saves_owner != owner() || read_only
        || (lost_saves.isEmpty() && unsent_at_drop.isEmpty()))
        return;
    // Both are copied and cleared before use, so a second call finds nothing and the same values
    // are not resumed twice.
    const QHash<QString, bw_lost_save> lost = lost_saves;
    const QHash<QString, QVariant> unsent = unsent_at_drop;
    lost_saves.clear();
    unsent_at_drop.clear();
    lost_saves_owner.clear();

    // The form shows the server's settings now; what each input shows of them, for the notices.
    const QHash<QString, QVariant> server_filled = filled;
    // Read before the inputs are overwritten below, since the notices name the server's value
    // beside the one the user gets back.
    QHash<QString, QString> server_text;
    for (auto input = filled.constBegin(); input != filled.constEnd(); ++input)
        server_text.insert(input.key(), input_text(input.key()));

    QStringList notes;
    const bw_tag_record stored = settings;
    bw_tag_record with_lost = settings;
    QStringList keys = lost.keys();
    keys.sort();
    bool any_not_stored = false;
    for (const QString& key : qAsConst(keys))
    {
        const bw_lost_save& save = lost.value(key);
        // Compares the value sent with what the server holds now. If it did arrive, the user is
        // only told so; if not, it goes into with_lost to be shown again.
        const bw_lost_save::outcome found = save.after_reconnect(stored.get_tag(key));
        if (found == bw_lost_save::outcome::stored)
        {
            notes << spec.get_tag(QStringLiteral("save_stored_after_drop_warning"))
                         .replace(QStringLiteral("__field__"), caption_of(key));
            continue;
        }
        any_not_stored = true;
        with_lost.set_tag(key, save.sent);
        notes << spec.get_tag(QStringLiteral("save_lost_unsent_warning"))
                     .replace(QStringLiteral("__field__"), caption_of(key))
                     .replace(QStringLiteral("__value__"), server_text.value(key));
    }
    if (any_not_stored)
    {
        // The inputs show what was sent, while the form still counts the
        // server's values as filled: Save (or the save question) sends them.
        settings = with_lost;
        // The fill works from settings and records its values in filled, so both are put back
        // right after it. With 5 on the server and 8 sent, the input shows 8 while settings and
        // filled say 5, and check_for_save finds a change.
        fill_form();
        settings = stored;
        filled = server_filled;
    }
    // The unsent edits follow the lost saves, so where both concern one input the edit that was
    // never sent is what remains.
    QStringList inputs = unsent.keys();
    inputs.sort();
    for (const QString& name : qAsConst(inputs))
    {
        // Skips inputs the form no longer has and those where the server already holds the same
        // value.
        if (!filled.contains(name) || filled.value(name) == unsent.value(name))
            continue;
        set_input_value(name, unsent.value(name));
        const QString note = spec.get_tag(QStringLiteral("unsent_kept_after_drop_warning"))
                                 .replace(QStringLiteral("__field__"), caption_of(name))
                                 .replace(QStringLiteral("__value__"), server_text.value(name));
        if (!notes.contains(note))
            notes << note;
    }
    if (!notes.isEmpty())
        emit notice_display(notes.join(QLatin1Char('\n')));
}

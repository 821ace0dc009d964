#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "bw_tag_record.h"

// Every bw_form_control of a window, found from the widgets that show them
// (each carries its kind and its definition), so that a check over them takes
// in a control added later without a new test; and what such a control shows,
// in the form its record stores it.
class bw_test_form_controls
{
public:
    struct control
    {
        QString key;        // the widget's object name: its definition's key
        int kind = 0;       // e_form_control_type
        QString definition;
        QPointer<QWidget> widget;
    };

    // The controls under `root`, in the order of its widget tree.
    static QList<control> of(QWidget* root);

    // Input widgets under `root` named after a definition of `spec` that do
    // not carry a control's kind: controls an enumeration would leave out.
    static QStringList left_out(QWidget* root, const bw_tag_record& spec);

    // What the widget shows as its record would store it: a line's text, a
    // menu's value, a spin box's number, a date as yyyyMMdd, "1"/"0" for a
    // tick; "" for a control that shows it holds none.
    static QString shown_value(QWidget* widget);

    // Stored values of each kind a control of this kind can fail to show:
    // empty, 0, below and above its range, a choice it does not list, the
    // oldest date, a malformed date. Empty for a control that holds no value.
    static QStringList awkward_values(int kind, const bw_tag_record& definition);

    // True when the value counts as held by the control as it shows it: the
    // same value, or none for a value the control cannot show.
    static bool shows(int kind, const bw_tag_record& definition, const QString& stored, const QString& shown);

    // What a control's widget must show, in shown_value's form, for a stored
    // value: the value, or "" where the widget cannot show it (out of its
    // range, not among its choices, not a date or time).
    static QString expected_shown(QWidget* widget, const QString& stored);

    // A control built again from the definition of `item` is given each
    // awkward value as a stored one, as a page shows a record: one finding,
    // with the key and the stored value, for each value it shows otherwise.
    static QStringList check_shows_what_it_holds(const control& item);

};

#pragma once

#include "bw_object.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

// One answering object when the best answers of a set are chosen (preview
// answers and the results text). Copied whole.
class answer_entry
{
public:
    QPointer<bw_object> object;
    int not_selected_mark = 0;
    int best_mark = -100000;
    int gain = 0;
    bool chosen = false;
    QStringList target_ids;
    QList<int> target_marks;
    QString chosen_target;
    QString chosen_index;
};

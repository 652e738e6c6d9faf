#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One applied alarm filter criterion: a field, a value, how they compare, and how the criterion
// joins the next one ("AND", "OR" or empty).
struct EventCriterion
{
    enum Operator {
        Equal = 1,
        Different = 2,
        Less = 3,
        Greater = 4,
        LessOrEqual = 5,
        GreaterOrEqual = 6,
        Contains = 7,
        NotContains = 8,
        DateRange = 9
    };

    QString name;
    QVariant value;
    int operatorCode = Equal;
    QString link;
};

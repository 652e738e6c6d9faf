#pragma once

#include <QString>
#include <QVariant>

// One criterion of a metadata history search: a field, a value and the comparator token the
// server knows ("LIKE", "=", "!=", ">", "<", ">=", "<=").
struct SearchCriterion
{
    QString name;
    QVariant value;
    QString comparator;
};

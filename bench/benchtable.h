#pragma once

#include <QList>
#include <QString>

// The one table the benchmark prints: a row per figure, printed as it is measured, and written
// again as CSV and as a Markdown table at the end.
class BenchTable
{
public:
    BenchTable();

    void add(const QString &measurement, const QString &item, double value, const QString &unit,
             const QString &note = QString());
    bool writeCsv(const QString &path) const;
    bool writeMarkdown(const QString &path) const;

private:
    struct Row
    {
        QString measurement;
        QString item;
        double value;
        QString unit;
        QString note;
    };
    static QString valueText(double value);

    QList<Row> m_rows;
};

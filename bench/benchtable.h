#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one table the benchmark prints: a row per figure, printed as it is measured, and written
// again as CSV and as a Markdown table at the end. The mosaics also give a matrix, one row per
// configuration and one column per figure, printed and written after the table.
class BenchTable
{
public:
    BenchTable();

    void add(const QString &measurement, const QString &item, double value, const QString &unit,
             const QString &note = QString());
    void setMatrixHeader(const QStringList &header) { m_matrixHeader = header; }
    void addMatrixRow(const QStringList &cells);
    void printMatrix() const;
    // Rows handed from a process that ran one part to the one that prints the table.
    bool writeRows(const QString &path) const;
    bool addRowsFrom(const QString &path);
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
    QStringList m_matrixHeader;
    QList<QStringList> m_matrix;
};

/*
 * Keeps the benchmark's figures in memory and gives them out as padded console rows, a
 * tab-separated file, CSV and Markdown. writeRows and addRowsFrom are the two ends of the
 * hand-over between processes: lines tagged T carry figures and lines tagged M matrix rows, and
 * figures read back pass through add, so they are printed on arrival. The matrix header is not
 * handed over, so the receiving process has to set it.
 */
#include "benchtable.h"

#include <QFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// Shared by the heading and the rows so that the columns line up; a longer text is not cut but
// pushes the rest to the right.
const char RowFormat[] = "%-14s %-44s %10s %-11s %s\n";

// CSV quoting doubles the quotes inside: 5" clip becomes "5"" clip".
QString quoted(QString text)
{
    return '"' + text.replace('"', "\"\"") + '"';
}

} // namespace

BenchTable::BenchTable()
{
    std::printf(RowFormat, "measurement", "case", "value", "unit", "note");
    // Output to a pipe or file is buffered in blocks; the flush makes each row show at once.
    std::fflush(stdout);
}

QString BenchTable::valueText(double value)
{
    if (std::isnan(value))
        return "n/a";
    // Keeps about three significant digits: 123.4 gives "123", 12.34 gives "12.3" and 1.234 gives
    // "1.23".
    return QString::number(value, 'f', std::fabs(value) >= 100 ? 0 : std::fabs(value) >= 10 ? 1 : 2);
}

void BenchTable::add(const QString &measurement, const QString &item, double value,
                     const QString &unit, const QString &note)
{
    m_rows.append({measurement, item, value, unit, note});
    std::printf(RowFormat, qPrintable(measurement), qPrintable(item), qPrintable(valueText(value)),
                qPrintable(unit), qPrintable(note));
    std::fflush(stdout);
}

void BenchTable::addMatrixRow(const QStringList &cells)
{
    m_matrix.append(cells);
}

void BenchTable::printMatrix() const
{
    if (m_matrix.isEmpty())
        return;
    std::printf("\n%s\n", qPrintable(m_matrixHeader.join(" | ")));
    for (const QStringList &row : m_matrix)
        std::printf("%s\n", qPrintable(row.join(" | ")));
    std::fflush(stdout);
}

bool BenchTable::writeRows(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    // The value travels with 12 digits, not as valueText rounds it, so rounding happens only on
    // output. The texts must hold no tab or newline: an extra tab makes more than six fields, and
    // addRowsFrom skips such a line.
    for (const Row &r : m_rows)
        out << "T\t" << r.measurement << '\t' << r.item << '\t' << QString::number(r.value, 'g', 12) << '\t'
            << r.unit << '\t' << r.note << '\n';
    for (const QStringList &row : m_matrix)
        out << "M\t" << row.join('\t') << '\n';
    return true;
}

bool BenchTable::addRowsFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split('\t');
        if (fields.value(0) == "M") {
            addMatrixRow(fields.mid(1));
        } else if (fields.value(0) == "T" && fields.size() == 6) {
            bool number = false;
            const double value = fields[3].toDouble(&number);
            // A value that does not read as a number becomes NaN, which valueText shows as "n/a".
            add(fields[1], fields[2], number ? value : NAN, fields[4], fields[5]);
        }
    }
    return true;
}

bool BenchTable::writeCsv(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "measurement,case,value,unit,note\n";
    // The values are rounded as on the console, and the matrix is left out.
    for (const Row &r : m_rows)
        out << quoted(r.measurement) << ',' << quoted(r.item) << ',' << valueText(r.value) << ','
            << quoted(r.unit) << ',' << quoted(r.note) << '\n';
    return true;
}

bool BenchTable::writeMarkdown(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "| measurement | case | value | unit | note |\n|---|---|---:|---|---|\n";
    for (const Row &r : m_rows)
        out << "| " << r.measurement << " | " << r.item << " | " << valueText(r.value) << " | "
            << r.unit << " | " << r.note << " |\n";
    if (!m_matrix.isEmpty()) {
        out << "\n| " << m_matrixHeader.join(" | ") << " |\n|";
        // The first three columns keep the default alignment; those after them are aligned right,
        // as figures.
        for (int i = 0; i < m_matrixHeader.size(); ++i)
            out << (i < 3 ? "---|" : "---:|");
        out << '\n';
        for (const QStringList &row : m_matrix)
            out << "| " << row.join(" | ") << " |\n";
    }
    return true;
}

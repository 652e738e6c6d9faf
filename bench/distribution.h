#pragma once

#include <vector>

// Samples of one figure and their median, percentiles and maximum (NaN without samples).
class Distribution
{
public:
    void add(double value) { m_values.push_back(value); }
    bool isEmpty() const { return m_values.empty(); }
    int count() const { return int(m_values.size()); }
    double median() const { return percentile(50); }
    double percentile(double percent) const;
    double max() const;
    void clear() { m_values.clear(); }

private:
    std::vector<double> m_values;
};

/*
 * Computes nearest-rank percentiles on a sorted copy, so the result is always one of the samples
 * and their stored order stays.
 */
#include "distribution.h"

#include <algorithm>
#include <cmath>

double Distribution::percentile(double percent) const
{
    if (m_values.empty())
        return NAN;
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    // Four samples at 50 percent give rank 2, index 1: the lower middle one. Rank 0 is raised to
    // the first sample.
    const auto rank = size_t(std::ceil(percent / 100.0 * double(sorted.size())));
    return sorted[std::min(sorted.size() - 1, rank > 0 ? rank - 1 : 0)];
}

double Distribution::max() const
{
    return m_values.empty() ? NAN : *std::max_element(m_values.begin(), m_values.end());
}

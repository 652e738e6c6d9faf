/*
 * Adds up a period's counts; an empty map has none.
 */
#include "records/tagcount.h"

bool TagCount::hasCounts() const
{
    qint64 sum = 0;
    for (int count : counts)
        sum += count;
    return sum > 0;
}

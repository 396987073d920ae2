#pragma once

#include <algorithm>
#include <vector>

namespace KeltoTest {

// The value below which the fraction p (0 to 1) of the samples lie, by the nearest rank; 0
// without samples.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace KeltoTest

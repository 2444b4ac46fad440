#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Support {

// Drawn edges against the share of each pixel a reference covers: the pixels the reference covers
// partly count as edges, those it covers by 15 to 85 % must come out partly covered.
struct EdgeCoverage {
    int edges = 0;
    int middle = 0;
    int partial = 0;
    double total = 0;
    double worst = 0;

    void add(double expected, double alpha)
    {
        if (expected > 0.15 && expected < 0.85) {
            ++middle;
            partial += alpha > 0.02 && alpha < 0.98 ? 1 : 0;
        }
        if (expected > 0 && expected < 1) {
            ++edges;
            total += std::fabs(alpha - expected);
            worst = std::max(worst, std::fabs(alpha - expected));
        }
    }

    // Nearly every fairly covered pixel partly covered, and the mean and worst error of the edges
    // under the limits.
    void expectAlike(double meanLimit, double worstLimit) const
    {
        EXPECT_GE(partial, middle * 95 / 100);
        EXPECT_LT(total / edges, meanLimit) << "worst " << worst;
        EXPECT_LT(worst, worstLimit);
    }
};

} // namespace Support

#pragma once
// The plane projective mapping from a symbol's module coordinates to image
// coordinates, fitted to four points (the three finder centres and the
// alignment centre, or an estimated fourth corner). It keeps straight lines
// straight, so a symbol turned at any angle, scaled or seen slightly
// askew (a keystone) is sampled at its module centres.

#include "qrdecode/qrtypes.h"

#include <array>

namespace vexa {

class QrProjection {
public:
    // The mapping that takes from[i] to to[i]. False (and the mapping left
    // as it was) when no such mapping exists, as when three points of
    // either side lie on one line.
    bool Fit(const std::array<QrPointF, 4> &from, const std::array<QrPointF, 4> &to);
    QrPointF Map(double u, double v) const;

private:
    // x = (a u + b v + c) / (g u + h v + 1), y = (d u + e v + f) / (g u + h v + 1)
    std::array<double, 8> c_{1, 0, 0, 0, 1, 0, 0, 0};
};

} // namespace vexa

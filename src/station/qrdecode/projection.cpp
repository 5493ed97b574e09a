#include "qrdecode/projection.h"

#include <cmath>
#include <utility>

namespace vexa {

bool QrProjection::Fit(const std::array<QrPointF, 4> &from, const std::array<QrPointF, 4> &to)
{
    // Two equations per point pair, linear in the eight coefficients:
    //   a u + b v + c - g u x - h v x = x
    //   d u + e v + f - g u y - h v y = y
    double m[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double u = from[i].x, v = from[i].y, x = to[i].x, y = to[i].y;
        double *rx = m[2 * i];
        double *ry = m[2 * i + 1];
        rx[0] = u, rx[1] = v, rx[2] = 1, rx[6] = -u * x, rx[7] = -v * x, rx[8] = x;
        ry[3] = u, ry[4] = v, ry[5] = 1, ry[6] = -u * y, ry[7] = -v * y, ry[8] = y;
    }
    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (std::fabs(m[pivot][col]) < 1e-9)
            return false;
        if (pivot != col)
            for (int k = 0; k < 9; ++k)
                std::swap(m[pivot][k], m[col][k]);
        for (int r = 0; r < 8; ++r) {
            if (r == col)
                continue;
            const double f = m[r][col] / m[col][col];
            for (int k = col; k < 9; ++k)
                m[r][k] -= f * m[col][k];
        }
    }
    std::array<double, 8> c;
    for (int i = 0; i < 8; ++i) {
        c[i] = m[i][8] / m[i][i];
        if (!std::isfinite(c[i]))
            return false;
    }
    // A mapping that folds the plane onto a line (three points of one side
    // on a line, the others not) has no inverse: refused.
    const double det = c[0] * (c[4] - c[5] * c[7]) - c[1] * (c[3] - c[5] * c[6]) + c[2] * (c[3] * c[7] - c[4] * c[6]);
    // (Measured against the product of the column lengths, its largest
    // possible size.)
    const double bound = std::hypot(c[0], c[3], c[6]) * std::hypot(c[1], c[4], c[7]) * std::hypot(c[2], c[5], 1.0);
    if (!(std::fabs(det) > 1e-9 * bound))
        return false;
    c_ = c;
    return true;
}

QrPointF QrProjection::Map(double u, double v) const
{
    const double w = c_[6] * u + c_[7] * v + 1;
    return {(c_[0] * u + c_[1] * v + c_[2]) / w, (c_[3] * u + c_[4] * v + c_[5]) / w};
}

} // namespace vexa

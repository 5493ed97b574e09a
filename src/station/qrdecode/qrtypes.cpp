/*
 * Measures the straight-line distance between two points with std::hypot.
 */
#include "qrdecode/qrtypes.h"

#include <cmath>

namespace vexa {

double Distance(QrPointF a, QrPointF b) { return std::hypot(b.x - a.x, b.y - a.y); }

} // namespace vexa

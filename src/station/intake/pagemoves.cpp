#include "intake/pagemoves.h"

namespace vexa {

std::optional<PageMove> pageMoveFor(int count, int source, int target)
{
    if (source < 0 || source >= count || target < -1 || target >= count || target == source)
        return std::nullopt;
    PageMove move;
    move.from = source;
    if (target < 0) {
        // Dropped on empty space: to the end.
        move.to = count - 1;
        move.refreshFirst = source;
        move.refreshLast = count - 1;
    } else if (source < target) {
        // Just before the page that was at target, which moves up by one.
        move.to = target - 1;
        move.refreshFirst = source;
        move.refreshLast = target - 1;
    } else {
        move.to = target;
        move.refreshFirst = target;
        move.refreshLast = source;
    }
    return move;
}

} // namespace vexa

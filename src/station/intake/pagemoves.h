#pragma once
// Reordering the page list by drag and drop: where a dragged page goes and
// which view items must be refreshed afterwards. Plain data, so the rule is
// tested with a table.
#include <optional>
#include <vector>

namespace vexa {

struct PageMove {
    int from = 0;          // index of the dragged page before the move
    int to = 0;            // its index after the move
    int refreshFirst = 0;  // view items whose page changed
    int refreshLast = 0;
};

// The move for dropping page `source` of a list of `count` pages on the
// page at `target`, or where there is no page when target is -1: before
// the page that was at target, or at the end. None when nothing moves
// (dropped on itself, or an index out of range).
std::optional<PageMove> pageMoveFor(int count, int source, int target);

template <typename T>
void applyPageMove(std::vector<T> &list, const PageMove &move)
{
    T moving = std::move(list[move.from]);
    list.erase(list.begin() + move.from);
    list.insert(list.begin() + move.to, std::move(moving));
}

} // namespace vexa

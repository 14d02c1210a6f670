#include "playlist/reorder.h"

ReorderStep PlanReorderStep(const std::optional<ReorderEntry> &dragged,
                            const std::optional<ReorderEntry> &hit, int screenY, int count)
{
    ReorderStep step;
    // Over the dragged entry itself, or over another entry with the same path: nothing moves.
    if (!dragged || !hit || hit->text == dragged->text) {
        return step;
    }
    step.swap = true;
    if (screenY < scrollUpBelowScreenY) {
        if (hit->index > 1) {
            step.scrollTo = hit->index - 1;
        }
    } else if (screenY >= scrollDownFromScreenY && count >= hit->index + 1) {
        step.scrollTo = hit->index + 1;
    }
    return step;
}

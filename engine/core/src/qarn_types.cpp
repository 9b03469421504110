/*
 * Rectangle helpers over half-open bounds (right and bottom lie outside): filling one, clipping
 * two to their overlap and testing whether a point is inside.
 */
#include "qarn_types.h"

tagRECT* SetRect(tagRECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!r) return r;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
    return r;
}

int RectIntersect(const tagRECT* a, const tagRECT* b, tagRECT* out) {
    if (!a || !b) return 0;
    if (a->left >= a->right || a->top >= a->bottom) return 0;
    if (b->left >= b->right || b->top >= b->bottom) return 0;
    // Edges that only touch count as no overlap: a = (0,0,10,10) and b = (10,0,20,10) stop here
    // with 0 and out untouched.
    if (b->left >= a->right || a->left >= b->right || b->top >= a->bottom || a->top >= b->bottom) return 0;
    if (out) {
        tagRECT r = *a;
        if (r.left < b->left) r.left = b->left;
        if (r.top < b->top) r.top = b->top;
        if (r.right > b->right) r.right = b->right;
        if (r.bottom > b->bottom) r.bottom = b->bottom;
        *out = r;
    }
    return 1;
}

int InRect(const tagRECT* r, const tagPOINT* p) {
    if (!r || !p) return 0;
    return p->x >= r->left && p->x < r->right && p->y >= r->top && p->y < r->bottom;
}

// The 3D object's vector helpers and the projection of a single point.
#include "q3dsurface.h"

#include "q3dsurface_internal.h"
#include "qdisplay.h"

using namespace q3d;

int32_t Q3DSurface::DotProduct(const QVECTOR3D* a, const QVECTOR3D* b) {
    // A null vector gives 0. Each component loses its low 8 bits first, and the sum wraps on
    // overflow.
    if (!a || !b) return 0;
    return Add(Add(Mul(a->x >> 8, b->x >> 8), Mul(a->y >> 8, b->y >> 8)), Mul(a->z >> 8, b->z >> 8));
}

// A null argument leaves out unchanged. The result is built from whole-unit components and is not
// normalised.
void Q3DSurface::CrossProduct(QVECTOR3D* out, const QVECTOR3D* a, const QVECTOR3D* b) {
    if (!out || !a || !b) return;
    const int32_t ax = a->x >> 8, ay = a->y >> 8, az = a->z >> 8, bx = b->x >> 8, by = b->y >> 8,
                  bz = b->z >> 8;
    *out = QVECTOR3D{Cross(ay, bz, az, by), Cross(az, bx, ax, bz), Cross(ax, by, ay, bx)};
}

void Q3DSurface::Normalize(QVECTOR3D* v) {
    // The components are copied out and back because NormaliseScaled works on an array.
    if (!v) return;
    int32_t c[3] = {v->x, v->y, v->z};
    NormaliseScaled(c);
    *v = QVECTOR3D{c[0], c[1], c[2]};
}

// The result is (c - b) x (a - b), normalised. A null argument leaves out unchanged.
void Q3DSurface::RetrieveNormal(QVECTOR3D* out, const QVECTOR3D* a, const QVECTOR3D* b, const QVECTOR3D* c) {
    if (!out || !a || !b || !c) return;
    const int32_t A[3] = {a->x, a->y, a->z}, B[3] = {b->x, b->y, b->z}, C[3] = {c->x, c->y, c->z};
    int32_t n[3];
    TriangleNormal(A, B, C, n);
    *out = QVECTOR3D{n[0], n[1], n[2]};
}

void Q3DSurface::GetPerspective(const QVECTOR3D* point, tagPOINT* out) const {
    if (!point || !out) return;
    // Unlike Perspective, no centre is added. Without a display the scale is 0, so out becomes (0,
    // 0).
    const int32_t k = ProjectionScale(point->z, qcd && qcd->display ? qcd->display->renderSize : 0);
    out->x = Mul(point->x >> 5, k);
    out->y = Mul(point->y >> 5, k);
}

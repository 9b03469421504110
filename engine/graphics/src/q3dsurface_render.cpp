// The 3D object's render preparation: projection to the screen, back-face culling, light, and
// the depth sort that makes the farthest polygons come first.
#include "q3dsurface.h"

#include "q3dsurface_internal.h"
#include "qdisplay.h"

using namespace q3d;

namespace {

// A null core or display yields 0, which makes ProjectionScale return 0, so every projected point
// lands on the centre.
dword RenderSizeOf(const QCD* core) {
    return core && core->display ? core->display->renderSize : 0;
}

} // namespace

// Each component is shifted down 8 before multiplying, so that the products stay small. For
// example, a normal of (65536, 0, 0) and a light of (65536, 0, 0) give a dot of 256 * 256 = 65536;
// with an intensity of 16 that adds 65536 * 16 >> 13 = 128 to the ambient. A dot of zero or below
// leaves only the ambient, and the sum is capped at 256.
dword Q3DSurface::LightLevel(int32_t nx, int32_t ny, int32_t nz) const {
    const int32_t dot =
        Add(Add(Mul(nx >> 8, lightX >> 8), Mul(ny >> 8, lightY >> 8)), Mul(nz >> 8, lightZ >> 8));
    dword level = ambient;
    if (dot > 0) level += (uint32_t(dot) * intensity) >> 13;
    return level > 256 ? 256 : level;
}

dword Q3DSurface::CalculateColor(dword n, dword colour) const {
    // An index past the capacity returns the colour unlit rather than reading outside polygons.
    if (n >= polygonCapacity) return colour;
    const QPOLYGON3D& p = polygons[n];
    return LitColour(colour, LightLevel(p.wnx, p.wny, p.wnz));
}

// This must run before culling, because PrepareRender's facing test reads the sx and sy it writes.
// Only vertices below vertexTop are projected.
void Q3DSurface::Perspective(int32_t centreX, int32_t centreY) {
    const dword size = RenderSizeOf(qcd);
    const int32_t cx = Mul(centreX, 32768), cy = Mul(centreY, 32768);
    for (dword i = 0; i < vertexTop; ++i) {
        QVERTEX3D& v = vertices[i];
        const int32_t k = ProjectionScale(v.wz, size);
        v.sx = Add(cx, Mul(v.wx >> 5, k));
        v.sy = Add(cy, Mul(v.wy >> 5, k));
    }
}

void Q3DSurface::VertexLighting() {
    for (dword i = 0; i < vertexTop; ++i) {
        QVERTEX3D& v = vertices[i];
        v.light = int32_t(LightLevel(v.wnx, v.wny, v.wnz));
    }
}

void Q3DSurface::SortPolygons(dword count) {
    // The count is clamped to the capacity. Depth is the mean of the three corners' wz, divided
    // with Div so that it cannot trap.
    if (count > polygonCapacity) count = polygonCapacity;
    QPOLYGON3D** list = drawList;
    for (dword i = 0; i < count; ++i) {
        QPOLYGON3D& p = *list[i];
        p.depth = Div(Add(Add(p.corner[0]->wz, p.corner[1]->wz), p.corner[2]->wz), 3);
    }
    // Heap sort, largest key first: a heap with the smallest key on top, each taken to the end.
    auto sift = [list](dword root, dword end) {
        // Sift down in a min-heap: the smaller child is chosen and swapped up until the root is no
        // larger than it.
        for (;;) {
            dword child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && list[child + 1]->depth < list[child]->depth) ++child;
            if (list[root]->depth <= list[child]->depth) return;
            QPOLYGON3D* t = list[root];
            list[root] = list[child];
            list[child] = t;
            root = child;
        }
    };
    // The heap is built from the last parent down to the root; with a count of 5 that is i = 1,
    // then i = 0.
    for (dword i = count / 2; i-- > 0;)
        sift(i, count);
    // Each pass moves the current smallest depth to the end. For depths 3, 1, 2, the 1 goes to
    // index 2 and then the 2 to index 1, leaving 3, 2, 1. Equal depths keep no particular order.
    for (dword end = count; end > 1; --end) {
        QPOLYGON3D* t = list[0];
        list[0] = list[end - 1];
        list[end - 1] = t;
        sift(0, end - 1);
    }
}

dword Q3DSurface::PrepareRender(int32_t centreX, int32_t centreY, bool cull) {
    // With no capacity, it returns 0 before projecting anything.
    if (polygonCapacity == 0) return 0;
    Perspective(centreX, centreY);
    dword kept = 0;
    for (dword n = 0; n < polygonTop; ++n) {
        QPOLYGON3D& p = polygons[n];
        const QVERTEX3D *a = p.corner[0], *b = p.corner[1], *c = p.corner[2];
        // Triangles that share a corner pointer are skipped, whether or not culling is on.
        if (a == b || b == c || a == c) continue;
        if (cull) {
            // The 2D cross product of the screen edges, in whole pixels (>> 16). Zero-area and
            // non-negative results are dropped as facing away.
            const int32_t facing = Cross(Sub(a->sx, b->sx) >> 16, Sub(c->sy, b->sy) >> 16,
                                         Sub(a->sy, b->sy) >> 16, Sub(c->sx, b->sx) >> 16);
            if (facing >= 0) continue;
        }
        p.litColour = LitColour(p.colour, LightLevel(p.wnx, p.wny, p.wnz));
        drawList[kept++] = &p;
    }
    SortPolygons(kept);
    for (dword i = 0; i < kept; ++i)
        renderList[i] = drawList[i];
    // Runs after sorting because it touches only vertices, not the draw order.
    VertexLighting();
    return kept;
}

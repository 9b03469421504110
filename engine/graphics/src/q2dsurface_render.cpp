// Drawing a 3D object into a 2D surface: the object prepares itself for this
// surface, then each polygon of its render list, farthest first, goes to one of
// the polygon primitives.
#include "q2dsurface.h"

#include "q3dsurface.h"
#include "q3dsurface_internal.h"

using namespace q3d;

int Q2DSurface::Render(int32_t x, int32_t y, Q3DSurface* object, int32_t flags, dword property) {
    if (!object || !object->vertices || !object->polygons || !object->vertexCapacity ||
        !object->polygonCapacity)
        return QSURF_ERR_FAILED;
    if (!IsCreated() || !pixels) return QSURF_ERR_FAILED;
    ++lockCount;
    // PrepareRender is given the surface size and whether the mode is not wireframe. Its result is
    // how many renderList entries are drawn below, in list order.
    const dword count = object->PrepareRender(GetWidth(), GetHeight(), (flags & QRENDER_WIREFRAME) == 0);
    // Fill corners in 22.10, line ends in whole pixels.
    const int32_t fx = Mul(x, 1024), fy = Mul(y, 1024);
    // Screen positions sx and sy are shifted by 6 for 22.10 and by 16 for whole pixels, so they
    // carry 16 fraction bits. For example, x = 5 and sx = 3.5 (229376) give 5120 + 3584 = 8704,
    // which is 8.5 in 22.10.
    auto fillX = [fx](const QVERTEX3D* v) { return Add(fx, v->sx >> 6); };
    auto fillY = [fy](const QVERTEX3D* v) { return Add(fy, v->sy >> 6); };
    auto lineX = [x](const QVERTEX3D* v) { return Add(x, v->sx >> 16); };
    auto lineY = [y](const QVERTEX3D* v) { return Add(y, v->sy >> 16); };
    for (dword i = 0; i < count; ++i) {
        QPOLYGON3D& p = *object->renderList[i];
        QVERTEX3D *a = p.corner[0], *b = p.corner[1], *c = p.corner[2];
        if (flags & QRENDER_TEXTURED) {
            // In textured mode a polygon without a texture is skipped, and nothing is drawn for
            // it.
            if (p.texture)
                TexturePolyV(fillX(a), fillY(a), p.u[0], p.v[0], fillX(b), fillY(b), p.u[1], p.v[1], fillX(c),
                             fillY(c), p.u[2], p.v[2], p.texture, flags, property);
        } else if (flags & QRENDER_GOURAUD) {
            // Corners are vertices that polygons share, so each polygon writes its own lit colours
            // into them just before drawing. A later polygon overwrites them with its own.
            for (QVERTEX3D* v : p.corner)
                v->colour = LitColour(p.colour, uint32_t(v->light));
            GradientPolyV(fillX(a), fillY(a), a->colour, fillX(b), fillY(b), b->colour, fillX(c), fillY(c),
                          c->colour, flags);
        } else if (flags & QRENDER_WIREFRAME) {
            // With QRENDER_FLAT the polygon's existing litColour is used as it stands; otherwise
            // the polygon's plain colour replaces it.
            if (!(flags & QRENDER_FLAT)) p.litColour = p.colour;
            DrawLine(lineX(a), lineY(a), lineX(b), lineY(b), p.litColour, flags, 0);
            DrawLine(lineX(b), lineY(b), lineX(c), lineY(c), p.litColour, flags, 0);
            DrawLine(lineX(c), lineY(c), lineX(a), lineY(a), p.litColour, flags, 0);
        } else {
            if (!(flags & QRENDER_FLAT)) p.litColour = p.colour;
            FillPolyV(fillX(a), fillY(a), fillX(b), fillY(b), fillX(c), fillY(c), p.litColour, flags,
                      property);
        }
    }
    Unlock();
    return QSURF_OK;
}

// The engine's software 3D object: a triangle mesh with a colour per polygon, optional textures,
// polygon and vertex normals, working copies of positions and normals that transforms change,
// and one directional light. Drawn into a 2D surface by Q2DSurface::Render.
//
// Positions are 24.8 fixed point (whole model units * 256); normals and the light direction are
// unit vectors in 16.16; screen positions 16.16 pixels; angles 4096 to the turn. Arithmetic that
// the format lets wrap in 32 bits is done on unsigned values.
#ifndef QARN_Q3DSURFACE_H
#define QARN_Q3DSURFACE_H

#include <cstdint>

#include "qarn_types.h"

class Q2DSurface;
struct QLDR_3DCALLBACKINFO;
struct QVECTOR3D;

struct QVERTEX3D {
    int32_t nx, ny, nz;    // normal, model space
    int32_t wnx, wny, wnz; // normal, working copy
    int32_t x, y, z;       // position, model space
    int32_t wx, wy, wz;    // position, working copy
    int32_t light;         // 0 to 256, set by the render preparation
    int32_t sx, sy;        // screen position, 16.16
    dword colour;          // set by Gouraud drawing
};

struct QPOLYGON3D {
    Q2DSurface* texture;
    uint8_t textureSlot; // 0 none, else slot + 1
    int32_t u[3];        // 8 fraction bits of the texture before binding, texels in 22.10 after
    int32_t v[3];
    QVERTEX3D* corner[3];
    int32_t nx, ny, nz;    // normal, model space
    int32_t wnx, wny, wnz; // normal, working copy
    dword colour;          // base colour 0x00BBGGRR
    dword litColour;       // set by the render preparation
    int32_t depth;         // mean working z of the corners, set by the depth sort
};

class Q3DSurface {
  public:
    Q3DSurface();
    ~Q3DSurface();

    Q3DSurface* LinkQCD(QCD* core);
    // 0; 1 for a zero count; 2 without memory.
    int Create(dword vertexCount, dword polygonCount);
    void Free();

    int LoadModel(void* data, dword length, byte format);
    int LoadModel(const wchar16* fileName, byte format);

    void SetVertex(dword n, int32_t x, int32_t y, int32_t z);
    void GetVertex(QVERTEX3D* out, dword n) const;
    void SetPolygon(dword n, dword a, dword b, dword c, dword colour);
    void SetPolygon(dword n, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                    int32_t x2, int32_t y2, int32_t z2, dword colour);
    void SetColor(dword n, dword colour);
    void SetColor(dword colour);

    void BindTexture(Q2DSurface* texture);
    void BindTexture(dword slot, Q2DSurface* texture);
    void BindTexture(dword n, int32_t u0, int32_t v0, int32_t u1, int32_t v1, int32_t u2, int32_t v2,
                     Q2DSurface* texture);

    void StartList();
    void EndList();

    void Translate(int32_t x, int32_t y, int32_t z);
    void Rotate(int32_t ax, int32_t ay, int32_t az);
    void Scale(int32_t x, int32_t y, int32_t z);
    void Reset();
    void SetLightSource(int32_t x, int32_t y, int32_t z, dword ambient, dword intensity);

    dword VerticesInUse() const;
    dword PolygonsInUse() const;
    void PolygonNormals();

    // Vector helpers on 24.8 values.
    static int32_t DotProduct(const QVECTOR3D* a, const QVECTOR3D* b);
    static void CrossProduct(QVECTOR3D* out, const QVECTOR3D* a, const QVECTOR3D* b);
    static void Normalize(QVECTOR3D* v);
    static void RetrieveNormal(QVECTOR3D* out, const QVECTOR3D* a, const QVECTOR3D* b, const QVECTOR3D* c);

    // Render preparation (centre in half pixels): projection, culling, light and depth sort.
    dword PrepareRender(int32_t centreX, int32_t centreY, bool cull);
    void Perspective(int32_t centreX, int32_t centreY);
    void GetPerspective(const QVECTOR3D* point, tagPOINT* out) const;
    void SortPolygons(dword count);
    void VertexLighting();
    dword CalculateColor(dword n, dword colour) const;
    // Light level (0 to 256) of a 16.16 normal under this object's light.
    dword LightLevel(int32_t nx, int32_t ny, int32_t nz) const;

    int LdrOnCreate(QLDR_3DCALLBACKINFO* info);
    int LdrOnVertexStream(QLDR_3DCALLBACKINFO* info);
    int LdrOnPolygonStream(QLDR_3DCALLBACKINFO* info);
    int LdrOnTexelStream(QLDR_3DCALLBACKINFO* info);

    QCD* qcd;
    uint8_t* vertexUsed;
    uint8_t* polygonUsed;
    QVERTEX3D* vertices;
    QPOLYGON3D* polygons;
    QPOLYGON3D** drawList;
    QPOLYGON3D** renderList;
    int32_t lightX, lightY, lightZ;
    dword polygonCapacity;
    dword vertexCapacity;
    dword polygonTop; // one more than the highest polygon index set
    dword vertexTop;  // one more than the highest vertex index set
    dword ambient;
    dword intensity;
    uint8_t batch;

  private:
    Q3DSurface(const Q3DSurface&) = delete;
    Q3DSurface& operator=(const Q3DSurface&) = delete;
    void PolygonNormal(QPOLYGON3D& p);
    dword FindOrMakeVertex(int32_t x, int32_t y, int32_t z);
};

#endif

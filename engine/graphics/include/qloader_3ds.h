// The 3D Studio model loader: the first named object's triangle mesh, fed to a 3D object.
#ifndef QARN_GRAPHICS_QLOADER_3DS_H
#define QARN_GRAPHICS_QLOADER_3DS_H

#include "qloader.h"

// What the chunk walks find of the first named object; positions 0 when a list is absent.
struct QLDR_3DSOBJECT {
    char name[31];
    word vertices;
    word faces;
    dword vertexData;
    dword faceData;
    dword mappingData;
};

class QLoader_3DS : public ClassQLoaderBase {
  public:
    using ClassQLoaderBase::Start;
    int32_t Start(Q3DSurface* target, const void* data, dword length) override;
    // The same into any receiver of the 3D protocol.
    int32_t Decode(QLdr3DSink* sink, const void* data, dword length);

    // Links the block and walks it; false when it is not a 3DS file.
    bool FindObject(const void* data, dword length, QLDR_3DSOBJECT* object);

    // The three walks, each from a position to the end of the data.
    void LoadObjectData(uint64_t position, QLDR_3DSOBJECT* object);
    void LoadObjectInfo(uint64_t position, QLDR_3DSOBJECT* object);
    void LoadObjectMeshInfo(uint64_t position, QLDR_3DSOBJECT* object);
};

#endif

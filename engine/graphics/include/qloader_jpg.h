// JPEG pictures (baseline and progressive) through jpeg_decoder.
#ifndef QARN_GRAPHICS_QLOADER_JPG_H
#define QARN_GRAPHICS_QLOADER_JPG_H

#include "qloader.h"

// The using declaration keeps the base's 3D Start visible; it returns 3 (not this format), so this
// loader refuses models.
class QLoader_JPG : public ClassQLoaderBase {
  public:
    using ClassQLoaderBase::Start;
    int32_t Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) override;
    int32_t Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags);
};

#endif

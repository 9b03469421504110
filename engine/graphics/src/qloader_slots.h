// How every target reaches the loaders: the display's slots offered in order, and a file read
// whole into a tracked buffer before it is offered.
#ifndef QARN_GRAPHICS_QLOADER_SLOTS_H
#define QARN_GRAPHICS_QLOADER_SLOTS_H

#include "qarn_types.h"

class Q2DSurfaceBase;
class Q3DSurface;

// The first answer of the display's loaders that is not 3 (not this format); 3 when every loader
// (or the display) is missing.
int QxLoaderSlotSearch(const QCD* core, Q2DSurfaceBase* target, const void* data, dword length, byte format,
                       dword flags);
int QxLoaderSlotSearch(const QCD* core, Q3DSurface* target, const void* data, dword length);

// Reads a file whole and hands its bytes to use; 1 when the file cannot be opened, is empty or
// cannot be read, 2 without memory, else what use answers. The buffer is released afterwards.
typedef int (*QxFileDataUse)(void* context, void* data, dword length);
int QxWithFileData(const QCD* core, const wchar16* fileName, QxFileDataUse use, void* context);

// The same with any callable taking (void* data, dword length).
template <typename Fn> int QxWithFileData(const QCD* core, const wchar16* fileName, Fn&& fn) {
    return QxWithFileData(
        core, fileName,
        [](void* context, void* data, dword length) { return (*static_cast<Fn*>(context))(data, length); },
        static_cast<void*>(&fn));
}

#endif

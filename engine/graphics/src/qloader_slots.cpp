/*
 * Offers picture data to the display's loaders in order, and reads files whole so their bytes can
 * be offered the same way.
 */
#include "qloader_slots.h"

#include "qblit_internal.h"
#include "qdisplay.h"
#include "qfile.h"
#include "qloader.h"
#include "qmemory.h"

using namespace qblit;

namespace {

// Tries each non-null loader in slot order and returns the first result other than
// QLDR_ERR_FORMAT. A loader that recognises the data but then fails still ends the search.
template <typename StartFn> int SlotSearch(const QCD* core, StartFn start) {
    ClassQDisplay* display = DisplayOf(core);
    if (!display) return QLDR_ERR_FORMAT;
    for (ClassQLoaderBase* loader : display->loaders) {
        if (!loader) continue;
        int32_t r = start(loader);
        if (r != QLDR_ERR_FORMAT) return r;
    }
    return QLDR_ERR_FORMAT;
}

} // namespace

int QxLoaderSlotSearch(const QCD* core, Q2DSurfaceBase* target, const void* data, dword length, byte format,
                       dword flags) {
    return SlotSearch(core,
                      [&](ClassQLoaderBase* l) { return l->Start(target, data, length, format, flags); });
}

int QxLoaderSlotSearch(const QCD* core, Q3DSurface* target, const void* data, dword length) {
    return SlotSearch(core, [&](ClassQLoaderBase* l) { return l->Start(target, data, length); });
}

int QxWithFileData(const QCD* core, const wchar16* fileName, QxFileDataUse use, void* context) {
    ClassQFile file;
    if (!fileName || !file.Open(fileName, QFILE_MODE_READ)) return QSURF_ERR_FAILED;
    dword size = file.Size();
    if (size == 0) {
        file.Close();
        return QSURF_ERR_FAILED;
    }
    ClassQMemory* mem = MemoryOf(core);
    // The buffer comes from the core's tracked memory list when there is one, else from the global
    // allocator, and is released the same way below.
    void* buffer = mem ? mem->AllocList(size) : ClassQMemory::Alloc(size);
    if (!buffer) {
        file.Close();
        return QSURF_ERR_MEMORY;
    }
    bool read = file.Read(buffer, size);
    // The file is closed before use runs, so use sees only the bytes in memory.
    file.Close();
    int r = read ? use(context, buffer, size) : QSURF_ERR_FAILED;
    if (mem)
        mem->DeAllocList(buffer);
    else
        ClassQMemory::DeAlloc(buffer);
    return r;
}

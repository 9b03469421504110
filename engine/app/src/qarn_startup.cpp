/*
 * Registers image and model loaders with a display, and starts an application built by a factory.
 * Each optional loader is compiled in only when its header exists, and the 3DS loader is always
 * tried last. QarnProgramMain opens the device registers, fills a zeroed startup record, creates,
 * starts and deletes the application, and closes the registers. It hands over to the host menu
 * whether or not the open succeeded.
 */
#include "qarn_startup.h"

#include "qarn.h"

#include "host.h"
#include "qloader.h"

#include <cstring>
#include <unistd.h>

#if __has_include("qloader_bmp.h")
#include "qloader_bmp.h"
#define QARN_HAVE_BMP 1
#endif
#if __has_include("qloader_gif.h")
#include "qloader_gif.h"
#define QARN_HAVE_GIF 1
#endif
#if __has_include("qloader_png.h")
#include "qloader_png.h"
#define QARN_HAVE_PNG 1
#endif
#if __has_include("qloader_jpg.h")
#include "qloader_jpg.h"
#define QARN_HAVE_JPG 1
#endif
#include "qloader_3ds.h"

namespace {

// A refusal stops RegisterDisplayLoaders, so loaders after the refused one are never created.
[[maybe_unused]] bool registerLoader(ClassQDisplayBase* display, ClassQLoaderBase* loader) {
    if (display->RegisterLoader(loader)) return true;
    delete loader; // refused: the display did not take it
    return false;
}

} // namespace

bool HandleDevicePtr(bool close) {
    if (close) {
        host_regs_close();
        return true;
    }
    return host_regs_open() != 0;
}

bool RegisterDisplayLoaders(ClassQDisplayBase* display) {
    if (!display) return false;
#ifdef QARN_HAVE_BMP
    if (!registerLoader(display, new QLoader_BMP())) return false;
#endif
#ifdef QARN_HAVE_GIF
    if (!registerLoader(display, new QLoader_GIF())) return false;
#endif
#ifdef QARN_HAVE_PNG
    if (!registerLoader(display, new QLoader_PNG())) return false;
#endif
#ifdef QARN_HAVE_JPG
    if (!registerLoader(display, new QLoader_JPG())) return false;
#endif
    return registerLoader(display, new QLoader_3DS());
}

// The application is started but not deleted here; it is returned to the caller.
ClassQarn* QarnMain(const QARNDATA* data, QarnFactory create) {
    ClassQarn* app = create(data);
    if (app) app->Start();
    return app;
}

int QarnProgramMain(QarnFactory create) {
    if (HandleDevicePtr(false)) {
        // Zeroed on each call, because a static keeps values from any earlier run.
        static QARNDATA record; // about 6 KB: kept off the stack
        std::memset(&record, 0, sizeof record);
        const char16_t title[] = u"Untitled";
        std::memcpy(record.title, title, sizeof title);
        // 512 is the capacity passed for the path.
        GetPath(record.path, 512);
        record.text[0] = 0;
        ClassQarn* app = create(&record);
        if (app) {
            app->Start();
            delete app;
        }
        HandleDevicePtr(true);
    }
    // Reached both after a run and after a failed open.
    host_exec_menu();
    return 0;
}

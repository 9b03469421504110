#include "qarn_startup.h"

#include "qarn.h"

#include "host.h"
#include "qloader.h"
#include "qloader_3ds.h"
#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include <cstring>
#include <unistd.h>

namespace {

bool registerLoader(ClassQDisplayBase* display, ClassQLoaderBase* loader) {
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
    if (!registerLoader(display, new QLoader_BMP())) return false;
    if (!registerLoader(display, new QLoader_GIF())) return false;
    if (!registerLoader(display, new QLoader_PNG())) return false;
    if (!registerLoader(display, new QLoader_JPG())) return false;
    return registerLoader(display, new QLoader_3DS());
}

ClassQarn* QarnMain(const QARNDATA* data, QarnFactory create) {
    ClassQarn* app = create(data);
    if (app) app->Start();
    return app;
}

int QarnProgramMain(QarnFactory create) {
    if (HandleDevicePtr(false)) {
        static QARNDATA record; // about 6 KB: kept off the stack
        std::memset(&record, 0, sizeof record);
        const char16_t title[] = u"Untitled";
        std::memcpy(record.title, title, sizeof title);
        GetPath(record.path, 512);
        record.text[0] = 0;
        ClassQarn* app = create(&record);
        if (app) {
            app->Start();
            delete app;
        }
        HandleDevicePtr(true);
    }
    host_exec_menu();
    return 0;
}

// qimg: converts an image to a 24-bit BMP through the engine's loaders, or describes it.
//   qimg IN OUT.bmp     load IN into a 32-bit surface and write it with the engine's BMP writer
//   qimg --info IN      print the format, the size and the loader's result; for a 3DS model its
//                       vertex and polygon counts and whether it has texture coordinates
//   qimg --render MODEL OUT.bmp [--scale N] [--rotate AX,AY,AZ] [--flags HEX] [--light X,Y,Z,A,I]
//                       draw a 3DS model with the engine's renderer onto a black 320x240 picture:
//                       scaled by N, turned by the angles (4096 a turn), render flags (default
//                       0x200, flat lit) and light (default 128,128,-128,48,32)
#include "q2dsurface.h"
#include "q3dsurface.h"
#include "qcore_record.h"
#include "qfile_replace.h"
#include "qloader_3ds.h"
#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int Fail(const char* what, const char* name) {
    std::fprintf(stderr, "qimg: %s: %s\n", name, what);
    return 1;
}

// The whole of a plain file; false with the reason otherwise. Opened without blocking, so that a
// FIFO or a device under the name is refused instead of waited on.
bool ReadAll(const char* name, std::vector<unsigned char>& out, std::string& why) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot read the file: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        why = S_ISDIR(st.st_mode) ? "is a folder; qimg reads only plain files"
                                  : "is not a plain file; qimg reads only plain files";
        return false;
    }
    unsigned char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why = std::string("cannot read the file: ") + std::strerror(errno);
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        out.insert(out.end(), buf, buf + n);
    }
}

const char* FormatName(const ClassQLoaderBase* l) {
    if (dynamic_cast<const QLoader_BMP*>(l)) return "BMP";
    if (dynamic_cast<const QLoader_GIF*>(l)) return "GIF";
    if (dynamic_cast<const QLoader_PNG*>(l)) return "PNG";
    if (dynamic_cast<const QLoader_JPG*>(l)) return "JPEG";
    if (dynamic_cast<const QLoader_3DS*>(l)) return "3DS";
    return "unknown";
}

const char* ResultText(int r) {
    switch (r) {
    case 0:
        return "loaded";
    case 1:
        return "bad or unusable data";
    case 2:
        return "out of memory";
    case 3:
        return "not a supported image or model";
    case 4:
        return "invalid size";
    case 7:
        return "no image in the file";
    default:
        return "failed";
    }
}

// Render options: what --render draws and how.
struct RenderOptions {
    const char* out = nullptr;
    int32_t scale = 1;
    int32_t rotate[3] = {0, 0, 0};
    int32_t flags = 0x200;
    int32_t light[5] = {128, 128, -128, 48, 32};
};

// A list of count integers separated by commas, in the given base; false unless it is exactly that.
bool ParseList(const char* text, int32_t* out, int count, int base) {
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long v = std::strtol(text, &end, base);
        if (end == text || v < INT32_MIN || v > INT32_MAX) return false;
        out[i] = int32_t(v);
        if (i + 1 < count) {
            if (*end != ',') return false;
            text = end + 1;
        } else if (*end) {
            return false;
        }
    }
    return true;
}

bool ParseRenderOptions(int argc, char** argv, RenderOptions& o) {
    if (argc < 4) return false;
    o.out = argv[3];
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) return false;
        const char *name = argv[i], *value = argv[i + 1];
        bool ok;
        if (std::strcmp(name, "--scale") == 0)
            ok = ParseList(value, &o.scale, 1, 10);
        else if (std::strcmp(name, "--rotate") == 0)
            ok = ParseList(value, o.rotate, 3, 10);
        else if (std::strcmp(name, "--flags") == 0)
            ok = ParseList(value, &o.flags, 1, 16);
        else if (std::strcmp(name, "--light") == 0)
            ok = ParseList(value, o.light, 5, 10);
        else
            ok = false;
        if (!ok) return false;
    }
    return true;
}

// Writes the surface as a BMP file beside out and renames it over out only once whole, so that a
// failure leaves out as it was; 0, or Fail's status with the reason.
int WriteBmpFile(Q2DSurface& surface, const char* out) {
    QFileReplace file(out);
    if (surface.WriteBmp(file, nullptr) && file.Commit()) return 0;
    const char* reason = file.Reason();
    return Fail(reason ? (std::string("cannot write the BMP file: ") + reason).c_str()
                       : "cannot write the BMP file",
                out);
}

// An output that is no plain file (a folder, a FIFO, a device, a link) is never replaced.
int RefuseOutput(const char* out) {
    const char* refusal = QFileReplace::Refusal(out);
    if (!refusal) return 0;
    std::fprintf(stderr, "qimg: %s: %s; qimg writes only to a plain file\n", out, refusal);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const bool info = argc == 3 && std::strcmp(argv[1], "--info") == 0;
    const bool render = argc >= 4 && std::strcmp(argv[1], "--render") == 0;
    RenderOptions options;
    if ((render && !ParseRenderOptions(argc, argv, options)) ||
        (!info && !render && (argc != 3 || argv[1][0] == '-'))) {
        std::fprintf(stderr,
                     "usage: qimg IN OUT.bmp | qimg --info IN | qimg --render MODEL OUT.bmp [--scale N] "
                     "[--rotate AX,AY,AZ] [--flags HEX] [--light X,Y,Z,A,I]\n");
        return 2;
    }
    const char* in = info || render ? argv[2] : argv[1];
    if (!info)
        if (const int refused = RefuseOutput(render ? options.out : argv[2])) return refused;
    std::vector<unsigned char> data;
    std::string why;
    if (!ReadAll(in, data, why)) return Fail(why.c_str(), in);
    if (data.empty()) return Fail("the file is empty", in);
    if (data.size() > 0xFFFFFFFFu) return Fail("the file is too large", in);

    QCoreRecord record(true);
    ClassQDisplay& display = record.display;
    QCD& core = record.qcd;
    display.RegisterLoader(new QLoader_BMP);
    display.RegisterLoader(new QLoader_GIF);
    display.RegisterLoader(new QLoader_PNG);
    display.RegisterLoader(new QLoader_JPG);
    display.RegisterLoader(new QLoader_3DS);

    QLDR_3DSOBJECT object;
    if (QLoader_3DS().FindObject(data.data(), dword(data.size()), &object)) {
        Q3DSurface model;
        model.LinkQCD(&core);
        int result = model.LoadModel(data.data(), dword(data.size()), QFMT_XRGB8888);
        if (!info && !render) return Fail("a model is drawn with --render", in);
        if (render) {
            if (result != 0) {
                char what[96];
                std::snprintf(what, sizeof(what), "%s (result %d)", ResultText(result), result);
                return Fail(what, in);
            }
            display.renderSize = 240;
            Q2DSurface picture;
            picture.LinkQCD(&core);
            if (picture.Create(320, 240, QFMT_XRGB8888, 1) != 0)
                return Fail("cannot make the picture", options.out);
            model.Scale(int32_t(uint32_t(options.scale) << 16), int32_t(uint32_t(options.scale) << 16),
                        int32_t(uint32_t(options.scale) << 16));
            model.Rotate(options.rotate[0], options.rotate[1], options.rotate[2]);
            model.SetLightSource(options.light[0], options.light[1], options.light[2],
                                 dword(options.light[3]), dword(options.light[4]));
            picture.Render(0, 0, &model, options.flags, 0);
            return WriteBmpFile(picture, options.out);
        }
        std::printf("3DS model: %u vertices, %u polygons\n", unsigned(model.vertexCapacity),
                    unsigned(model.polygonCapacity));
        std::printf("texture coordinates: %s\n", object.mappingData ? "yes" : "no");
        std::printf("result: %d (%s)\n", result, ResultText(result));
        return result == 0 ? 0 : 1;
    }
    if (render) return Fail("not a 3DS model", in);

    Q2DSurface surface;
    surface.LinkQCD(&core);
    // The slots in order, as a surface load tries them, keeping which one answered.
    int result = 3;
    const ClassQLoaderBase* answered = nullptr;
    for (ClassQLoaderBase* loader : display.loaders) {
        if (!loader) continue;
        result = loader->Start(&surface, data.data(), (dword)data.size(), QFMT_XRGB8888, 1);
        if (result != 3) {
            answered = loader;
            break;
        }
    }
    if (info) {
        std::printf("format: %s\n", answered ? FormatName(answered) : "unknown");
        if (surface.IsCreated())
            std::printf("size: %ldx%ld\n", long(surface.GetWidth()), long(surface.GetHeight()));
        std::printf("result: %d (%s)\n", result, ResultText(result));
        return result == 0 ? 0 : 1;
    }
    if (result != 0) {
        char what[96];
        std::snprintf(what, sizeof(what), "%s (result %d)", ResultText(result), result);
        return Fail(what, in);
    }
    const char* out = argv[2];
    return WriteBmpFile(surface, out);
}

// qnet: the engine's HTTP client from the command line.
//   qnet get URL OUT    fetches URL through an engine application run headless, writes the body
//                       to OUT and prints the status, the content type and the body length.
// Exits with 1 when the fetch fails (no connection, no complete header, a response too large,
// an HTTP error status, or OUT cannot be written) and 2 for a bad command line.
#include "qarn.h"
#include "qarn_startup.h"
#include "qhttp_stack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const dword RESPONSE_CAPACITY = 64u << 20;
const dword TIMEOUT_MS = 30000;

class QNetApp : public ClassQarn {
  public:
    QNetApp(const QARNDATA* d, const char* url) : ClassQarn(d), url(url) {}

    int OnCreate(QARNCONFIG* c, QARNDATA*) override {
        c->width = 320;
        c->height = 240;
        c->fpsLimit = 0; // poll as often as the frame loop allows
        c->connections = 1;
        return 0;
    }
    int OnInit(dword) override {
        ClassQConnect* c = qcd.connection[0];
        if (!c || c->Init(QCONNECT_TCPIP, this) != 0 || !response.Alloc(RESPONSE_CAPACITY)) {
            Fail("cannot set up the connection");
            return 1;
        }
        c->SendHTTPGet(url, false);
        if (!connected) Fail("cannot connect");
        // A failure here ends start-up: the frame loop would not run anyway.
        return failure ? 1 : 0;
    }
    int OnNextFrame(ClassQDisplay*, dword ms) override {
        waited += ms;
        if (!finished && waited > TIMEOUT_MS) Fail("timed out");
        return 0;
    }
    void OnNetMessage(byte, int32_t, dword type, dword length, byte* data) override {
        if (finished) return;
        if (type == QNET_CONNECTED) connected = true;
        if (type == QNET_DATA && !response.Push(data, length)) Fail("response too large");
        if (type == QNET_CLOSED) {
            finished = true;
            Quit();
        }
    }

    void Fail(const char* why) {
        if (!failure) failure = why;
        finished = true;
        Quit();
    }

    const char* url;
    QHTTPStack response;
    const char* failure = nullptr;
    bool connected = false;
    bool finished = false;
    dword waited = 0;
};

int usage() {
    std::fprintf(stderr, "usage: qnet get URL OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "get") != 0) return usage();
    setenv("GP2X_HEADLESS", "1", 1);
    if (!HandleDevicePtr(false)) {
        std::fprintf(stderr, "qnet: cannot open the device layer\n");
        return 1;
    }
    static QARNDATA record;
    std::memset(&record, 0, sizeof record);
    GetPath(record.path, 512);
    QNetApp* app = new QNetApp(&record, argv[2]);
    app->Start();
    int status = 0;
    QHTTPRESPONSE_INFO info;
    std::memset(&info, 0, sizeof info);
    const char* failure = app->failure;
    if (!failure && !app->response.GetResponseInfo(&info)) failure = "no complete response";
    if (!failure) {
        const dword size = app->response.BodySize();
        byte* body = static_cast<byte*>(std::malloc(size ? size : 1));
        dword n = 0;
        FILE* out = std::fopen(argv[3], "wb");
        bool written =
            body && out && app->response.GetBody(body, &n, size) && std::fwrite(body, 1, n, out) == n;
        if (out && std::fclose(out) != 0) written = false;
        std::free(body);
        std::printf("status: %u\ncontent-type: %s\nlength: %u\n", unsigned(info.statusCode), info.contentType,
                    unsigned(n));
        if (!written)
            failure = "cannot write the body";
        else if (info.statusCode < 200 || info.statusCode >= 400)
            failure = "HTTP error status";
    }
    if (failure) {
        std::fprintf(stderr, "qnet: %s: %s\n", argv[2], failure);
        status = 1;
    }
    delete app;
    HandleDevicePtr(true);
    return status;
}

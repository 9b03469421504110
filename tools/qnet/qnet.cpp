// qnet: the engine's HTTP client from the command line.
//   qnet get URL OUT    fetches URL through an engine application run headless, writes the body
//                       to OUT and prints the status, the content type and the body length.
// Exits with 1 when the fetch fails (no connection, no whole response, a response too large, a
// body that does not match its Content-Length, a transfer coding, a redirect or an error status,
// the time limits of qnet_deadline.h, or OUT cannot be written) and 2 for a bad command line (a
// URL that cannot be fetched, an OUT that is not a plain file, or an OUT in a folder it cannot
// write in). OUT is replaced only by a whole body: on any failure it stays as it was.
#include "qarn.h"
#include "qarn_startup.h"
#include "qfile_replace.h"
#include "qnet_deadline.h"
#include "qnet_response.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const dword RESPONSE_CAPACITY = 64u << 20;

// Real time, whatever clock the frame loop runs on: the server keeps the wall clock's.
uint64_t RealMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

class QNetApp : public ClassQarn {
  public:
    QNetApp(const QARNDATA* d, const char* url)
        : ClassQarn(d), url(url), response(RESPONSE_CAPACITY), deadline(RealMs()) {}

    int OnCreate(QARNCONFIG* c, QARNDATA*) override {
        c->width = 320;
        c->height = 240;
        c->fpsLimit = 0; // poll as often as the frame loop allows
        c->connections = 1;
        return 0;
    }
    int OnInit(dword) override {
        ClassQConnect* c = qcd.connection[0];
        if (!c || c->Init(QCONNECT_TCPIP, this) != 0) response.Fail("cannot set up the connection");
        if (response.Judged()) return 1;
        c->SendHTTPGet(url, false);
        if (!connected) response.Fail("cannot connect to the server");
        // A failure here ends start-up: the frame loop would not run anyway.
        return response.Judged() ? 1 : 0;
    }
    int OnNextFrame(ClassQDisplay*, dword) override {
        if (!response.Judged()) {
            const uint64_t now = RealMs();
            const qnet::Deadline::Verdict verdict = deadline.Check(now);
            if (verdict == qnet::Deadline::SILENT) response.Closed(true);
            if (verdict == qnet::Deadline::SLOW) response.Fail(deadline.SlowReason(now));
        }
        if (response.Judged()) Quit();
        return 0;
    }
    void OnNetMessage(byte, int32_t, dword type, dword length, byte* data) override {
        if (response.Judged()) return;
        if (type == QNET_CONNECTED) connected = true;
        if (type == QNET_DATA) {
            deadline.Arrived(RealMs(), length);
            response.Data(data, length);
        }
        if (type == QNET_CLOSED) response.Closed();
        if (response.Judged()) Quit();
    }

    const char* url;
    qnet::Response response;
    qnet::Deadline deadline;
    bool connected = false;
};

int usage() {
    std::fprintf(stderr, "usage: qnet get URL OUT\n");
    return 2;
}

// The URL as shown in messages: a long one is cut.
std::string Shown(const char* url) {
    std::string s(url);
    return s.size() > 100 ? s.substr(0, 100) + "..." : s;
}

// The body into OUT through a temporary file beside it; null when written, else why not.
const char* WriteBody(const qnet::Response& response, const char* out, std::string& why) {
    std::vector<byte> body(size_t(response.BodyLength()) + 1);
    if (!response.CopyBody(body.data(), response.BodyLength())) return "cannot copy the body";
    QFileReplace file(out);
    if (file.Write(body.data(), response.BodyLength()) && file.Commit()) return nullptr;
    why = std::string("cannot write the body: ") + file.Reason();
    return why.c_str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "get") != 0) return usage();
    const char* url = argv[2];
    const char* out = argv[3];
    const std::string urlProblem = qnet::UrlProblem(url);
    if (!urlProblem.empty()) {
        std::fprintf(stderr, "qnet: %s\n", urlProblem.c_str());
        return 2;
    }
    // Checked before the fetch: a folder, FIFO or device is never opened or replaced.
    if (const char* refusal = QFileReplace::Refusal(out)) {
        std::fprintf(stderr, "qnet: %s: %s; qnet writes only to a plain file\n", out, refusal);
        return 2;
    }
    // A body fetched only to be thrown away: a folder that takes no file is refused first.
    if (const char* refusal = QFileReplace::FolderRefusal(out)) {
        std::fprintf(stderr, "qnet: %s: cannot write in its folder: %s\n", out, refusal);
        return 2;
    }
    setenv("GP2X_HEADLESS", "1", 1);
    if (!HandleDevicePtr(false)) {
        std::fprintf(stderr, "qnet: cannot open the device layer\n");
        return 1;
    }
    static QARNDATA record;
    std::memset(&record, 0, sizeof record);
    GetPath(record.path, 512);
    QNetApp* app = new QNetApp(&record, url);
    app->Start();
    // A frame loop that ended without a verdict (switched off) leaves the response unfinished.
    app->response.Fail("the fetch was stopped before the response was complete");
    const qnet::Response& response = app->response;
    if (response.HasStatus())
        std::printf("status: %u\ncontent-type: %s\nlength: %u\n", response.Status(),
                    response.ContentType().c_str(), unsigned(response.BodyLength()));
    std::string why;
    const char* failure = response.Good() ? WriteBody(response, out, why) : response.Failure().c_str();
    int status = 0;
    if (failure) {
        std::fprintf(stderr, "qnet: %s: %s\n", Shown(url).c_str(), failure);
        status = 1;
    }
    delete app;
    HandleDevicePtr(true);
    return status;
}

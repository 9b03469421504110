// A program on the engine for the end-to-end network test: its connection 0 listens on
// NET_APP_PORT, its connection 1 connects to it, and the two exchange framed packets and a
// ping through the frame's polling. Each step is one line in the file NET_APP_LOG; the program
// quits once the client has left.
#include "qarn.h"
#include "qarn_startup.h"
#include "qnetstack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class NetApp : public ClassQarn {
  public:
    explicit NetApp(const QARNDATA* d) : ClassQarn(d) {
        if (const char* path = std::getenv("NET_APP_LOG")) out = std::fopen(path, "w");
        if (const char* p = std::getenv("NET_APP_PORT")) port = word(std::atoi(p));
    }
    ~NetApp() override {
        write("end");
        if (out) std::fclose(out);
    }

    int OnCreate(QARNCONFIG* c, QARNDATA*) override {
        c->width = 320;
        c->height = 240;
        c->connections = 2;
        return 0;
    }
    int OnInit(dword) override {
        rings[0].Alloc(4096);
        rings[1].Alloc(4096);
        ClassQConnect* server = qcd.connection[0];
        ClassQConnect* client = qcd.connection[1];
        if (!server || !client || server->Init(QCONNECT_TCPIP, this) || client->Init(QCONNECT_TCPIP, this))
            return 1;
        if (!server->SearchHost(nullptr, port)) write("listen failed");
        if (!client->SearchHost("127.0.0.1", port)) write("connect failed");
        return 0;
    }
    void OnNetMessage(byte connection, int32_t client, dword type, dword length, byte* data) override {
        if (type != QNET_DATA)
            write("connection %u client %d event %u %.*s", connection, int(client), type, int(length),
                  data ? reinterpret_cast<char*>(data) : "");
        ClassQConnect* c = qcd.connection[connection];
        if (connection == 0 && type == QNET_ACCEPTED) c->Send("hello", 5, client);
        if (type == QNET_DATA) {
            rings[connection].Push(data, length);
            Drain(connection, client);
        }
        if (connection == 0 && type == QNET_CLOSED) Quit();
    }

  private:
    void Drain(byte connection, int32_t client) {
        ClassQConnect* c = qcd.connection[connection];
        for (;;) {
            char packet[256];
            dword n = sizeof packet;
            const dword held = rings[connection].Held();
            int r = rings[connection].Pop(packet, &n);
            if (r == QNETSTACK_PACKET && n == 0 && rings[connection].Held() == held) return;
            if (r == QNETSTACK_PING_REQUEST) {
                write("connection %u ping request from %d", connection, int(client));
                c->RespondPing(client);
            } else if (r == QNETSTACK_PING_REPLY) {
                write("connection %u ping reply, %s", connection,
                      c->GetPingTime() < 5000 ? "time ok" : "time wrong");
                c->Disconnect(0);
            } else {
                write("connection %u packet %.*s", connection, int(n), packet);
                if (connection == 1) {
                    c->Send("world", 5, 0);
                    c->RequestPing(0);
                }
            }
        }
    }

    template <typename... A> void write(const char* format, A... args) {
        if (!out) return;
        std::fprintf(out, format, args...);
        std::fputc('\n', out);
        std::fflush(out);
    }

    std::FILE* out = nullptr;
    word port = 0;
    QNetStack rings[2];
};

} // namespace

int main() {
    return QarnRunProgram<NetApp>();
}

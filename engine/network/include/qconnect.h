// Network connections of the application frame: a TCP client of one server, or a TCP server for
// up to 16 clients, polled once a frame without threads. Events go to the application's
// OnNetMessage or to an attached ClassQNetCapture:
//   0   client: connected            data: the server's dotted address
//   1   server: listening            data: this host's dotted address
//   2   server: client accepted      client 1-16, data: its dotted address
//   3   a connection ended           client (server) or 0
//   4   bytes arrived                client (server) or 0, data: 1 to 1024 bytes of one read
//   255 client: the pending HTTP request goes out now (always to OnNetMessage)
// Data pointers are valid only during the call. A callback may Send, Disconnect or Cleanup.
//
// No call blocks without bound: connecting and sending give up after fixed times, and a peer
// that takes no data within the send time is dropped like one that closed (event 3).
#ifndef QARN_CORE_QCONNECT_H
#define QARN_CORE_QCONNECT_H

#include "qarn_types.h"

#include <netinet/in.h>

class ClassQConnect;
class QHTTPRequest;

enum {
    QCONNECT_CLIENTS = 16,
    QCONNECT_BUFFER = 1024,
    QCONNECT_TCPIP = 1,
    QCONNECT_SECOND = 2, // a transport this device does not have
    QCONNECT_CONNECT_MS = 3000,
    QCONNECT_SEND_MS = 1000
};

enum {
    QNET_CONNECTED = 0,
    QNET_LISTENING = 1,
    QNET_ACCEPTED = 2,
    QNET_CLOSED = 3,
    QNET_DATA = 4,
    QNET_HTTP_REQUEST = 255
};

// What a connection needs of the application: the receiver of its events (the application
// frame's ClassQarn is one). The connection does not own it.
class ClassQNetReceiver {
  public:
    virtual void OnNetMessage(byte connection, int32_t client, dword type, dword length, byte* data) = 0;

  protected:
    ~ClassQNetReceiver() = default;
};

// Receiver of events 0-4 in place of the application's OnNetMessage.
class ClassQNetCapture {
  public:
    virtual void OnNetEvent(int32_t client, dword type, dword length, byte* data) = 0;
    virtual ~ClassQNetCapture();
    ClassQConnect* connection = nullptr; // kept up to date by the connection
};

class ClassQConnect {
  public:
    ClassQConnect();
    ~ClassQConnect();
    ClassQConnect(const ClassQConnect&) = delete;
    ClassQConnect& operator=(const ClassQConnect&) = delete;

    void SetConnectID(byte id) { connectId = id > 15 ? 15 : id; }
    byte GetConnectID() const { return connectId; }

    // 0 ok, 3 unknown type, 4 no application.
    int Init(word type, ClassQNetReceiver* application);
    // Null host: listen on port. Otherwise connect to host (dotted or a name).
    bool SearchHost(const char* host, word port);
    // 0 ok, 1 failure, 3 second transport.
    int Startup(bool server, const char* address, word port, int* window, bool addressKnown);
    void CheckSockets(int* window);

    // By the send rule: client mode ignores client; server mode 1-16 one client, 0 all, above 16
    // nobody.
    void Send(const void* data, dword length, int32_t client);
    void SendRaw(const void* data, dword length, int32_t client);
    // measure: frameLength receives the frame's length and nothing is sent. Otherwise sends the
    // frame of that length in one piece; frames over 65535 bytes are never sent.
    void QarnSend(int32_t client, const void* data, dword length, dword& frameLength, bool measure);
    void RequestPing(int32_t client);
    void RespondPing(int32_t client);
    void SendPingData(int32_t client, bool request);
    dword GetPingTime();

    void Disconnect(int32_t client);
    void Cleanup();
    void AttachNetCapture(ClassQNetCapture* capture);
    void DetachNetCapture();
    void CallNetMessage(int32_t client, dword type, dword length, byte* data);

    int CreateSocket();
    void CloseSocket(int& socket);

    static void IPAtoA(char* text, dword address);
    static dword AtoIPA(const char* text);
    static void BTAtoA(char*, const byte*) {}
    static dword AtoBTA(const char*) { return 0; }
    int EstablishConnection() {
        established = true;
        return 0;
    }
    void ReleaseConnection() { established = false; }
    int SearchWireless() { return 0; }

    // ---- HTTP client (qhttp_send.cpp, qhttp_coders.cpp)
    void SendHTTPGet(QHTTPRequest* request);
    void SendHTTPPost(QHTTPRequest* request);
    bool SendHTTPPostMultipart(QHTTPRequest* request);
    void SendHTTPGet(const char* url, bool unused);
    void SendHTTPPost(const char* url, bool unused);
    // Form encoding; destination holds 3 x the source's length + 1.
    static void UrlEncode(char* destination, const char* source);
    // The same for length bytes; answers the characters written.
    static dword UrlEncode(char* destination, const byte* source, dword length);
    // destination holds the source's length + 1.
    static void UrlDecode(char* destination, const char* source);
    // destination holds 4 x ceil(length / 3) + 1.
    static void Base64Encode(char* destination, const char* source);
    static void Base64Encode(char* destination, const byte* source, dword length);
    // Answers the bytes written (a terminator follows them).
    static dword Base64Decode(byte* destination, const char* source);
    // Host and path buffers of max bytes; false (buffers untouched) when a part does not fit.
    static bool SplitURL(const char* url, char* host, char* path, dword max);
    static void ExpandString(char* buffer, dword* position, const char* text);
    static void GenerateBoundary(char* buffer, dword n);

    // ---- State
    int clientSocket[QCONNECT_CLIENTS];
    int mainSocket;
    sockaddr_in address;
    bool lookedUp; // lookupAddress holds the answer of the last lookup
    in_addr_t lookupAddress;
    byte receive[QCONNECT_BUFFER];
    ClassQNetReceiver* application;
    ClassQNetCapture* capture;
    byte connectId;
    byte* pending;
    dword pendingLength;
    dword pingTime;
    word type;
    byte pingState;
    bool server;
    bool established;

  private:
    bool SearchHostKeeping(const char* host, word port, bool keepPending);
    void DisconnectKeeping(int32_t client, bool keepPending);
    void SendByRule(const void* data, dword length, int32_t client);
    bool SendAll(int socket, const byte* data, dword length);
    void SendTo(int& socket, int32_t client, const byte* data, dword length);
    void PollListener();
    void PollData(int slot);
    void EndSocket(int& socket);
    void Lost(int32_t client);
    void FreePending();
    bool SendHTTPText(QHTTPRequest* request, byte* text, dword length);
    // Bumped by every Disconnect(0) and Cleanup: a poll that sees it change stops.
    dword generation;
};

#endif

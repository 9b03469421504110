// Connection objects of the application frame. This build has no network: a connection keeps its
// number and its poll finds nothing, so no network event ever reaches the application.
#ifndef QARN_CORE_QCONNECT_H
#define QARN_CORE_QCONNECT_H

#include "qarn_types.h"

class ClassQConnect {
  public:
    ClassQConnect() : connectId(0) {}
    ~ClassQConnect() {}
    ClassQConnect(const ClassQConnect&) = delete;
    ClassQConnect& operator=(const ClassQConnect&) = delete;

    void SetConnectID(byte id) { connectId = id; }
    byte GetConnectID() const { return connectId; }
    // Polls the connection once a frame; nothing to poll without sockets.
    void CheckSockets(int* window);

  private:
    byte connectId;
};

#endif

// The receive ring of framed packets (see qnetframe.h). The application pushes the bytes a
// connection delivers, asks with Peek whether a whole packet has arrived and takes packets out
// with Pop.
//
// Peek answers 0 both when no packet is held and when the next packet's payload is empty; drain
// with Pop, whose capacity result tells the two apart (result 1 with length 0 and nothing taken
// means no packet).
//
// Bad frames (wrong length, check bytes or end marker) are zeroed in place so that no later scan
// takes them, and their bytes go with the next Pop past them. A start marker whose length is
// shorter than a frame, or whose frame would not fit in the ring counted from the oldest byte held
// (the bytes before it stay until a packet is taken), is passed over like noise, and the scan goes
// on after it. Bytes before a frame that can still complete wait for more data.
#ifndef QARN_CORE_QNETSTACK_H
#define QARN_CORE_QNETSTACK_H

#include "qarn_types.h"

// Results of QNetStack::Pop.
enum {
    QNETSTACK_SMALL = 0,  // the destination is smaller than the packet; nothing taken
    QNETSTACK_PACKET = 1, // a packet (or, with length 0 and nothing taken, none)
    QNETSTACK_PING_REQUEST = 2,
    QNETSTACK_PING_REPLY = 3
};

class QNetStack {
  public:
    QNetStack();
    ~QNetStack();
    QNetStack(const QNetStack&) = delete;
    QNetStack& operator=(const QNetStack&) = delete;

    // A new empty ring of capacity bytes (the old one freed); false when it cannot be had.
    bool Alloc(dword capacity);
    void DeAlloc();
    // Appends n bytes; false, with nothing stored, without a ring or room.
    bool Push(const void* data, dword n);
    // Payload length of the next complete valid packet, 0 when none (or when it is empty).
    dword Peek();
    // Takes the next packet into destination. *capacity gives its room and receives the payload
    // length (0 when no packet was held). See the results above.
    int Pop(void* destination, dword* capacity);
    // The scan: offset from the read position and payload length of the first valid frame.
    // False when none is complete yet.
    bool ScanQarn(dword* start, dword* length);

    dword Held() const { return held; }
    dword Capacity() const { return capacity; }

  private:
    byte At(dword offset) const;
    void SetAt(dword offset, byte value);
    void Release(dword n);
    dword FindMarker(dword from) const;
    bool Walk(dword frameStart, dword frameLength, dword* payload, bool* complete) const;
    bool ChecksMatch(dword first, dword n, byte weighted, byte check) const;
    void Scan();

    bool scanned;
    byte* buffer;
    dword readPos;
    dword capacity;
    dword held;
    dword foundLength;
    dword foundStart; // offset from the read position
    bool found;
};

#endif

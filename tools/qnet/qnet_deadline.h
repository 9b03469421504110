// How long a fetch may go on, counted in real milliseconds: the network keeps the wall clock's
// time even when the program runs on the virtual clock. A fetch ends when nothing arrives for 30
// seconds, or once it has taken longer than a minute plus a second for every KB received: a drip
// of a few bytes now and then cannot hold it for ever, while a reply that keeps coming (no 30
// seconds of silence) at 1 KB a second or more on average, or that is whole within a minute, is
// never cut.
#ifndef QARN_TOOLS_QNET_DEADLINE_H
#define QARN_TOOLS_QNET_DEADLINE_H

#include <cstdint>
#include <string>

namespace qnet {

class Deadline {
  public:
    static constexpr uint64_t kSilenceMs = 30000;
    static constexpr uint64_t kGraceMs = 60000; // the minute every fetch may take
    static constexpr uint64_t kMsPerKB = 1000;  // and the time each KB received adds

    enum Verdict { GOING, SILENT, SLOW };

    explicit Deadline(uint64_t startMs) : start(startMs), last(startMs) {}
    void Arrived(uint64_t nowMs, uint64_t bytes);
    // Silence is told first: its message says how far the reply got.
    Verdict Check(uint64_t nowMs) const;
    // The SLOW verdict in words.
    std::string SlowReason(uint64_t nowMs) const;

  private:
    uint64_t start, last;
    uint64_t received = 0;
};

} // namespace qnet

#endif

// For the tests of files replaced through a temporary name: another program that can write to the
// folder, watching it and putting a symbolic link to a file of its choice in place of every new
// entry whose name holds a marker, as soon as the entry appears.
#ifndef QARN_LINK_RACER_H
#define QARN_LINK_RACER_H

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class LinkRacer {
  public:
    LinkRacer(const std::string& folder, const std::string& marker, const std::string& aim)
        : folder(folder), marker(marker), aim(aim) {
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ready = watch >= 0 && inotify_add_watch(watch, folder.c_str(), IN_CREATE) >= 0 &&
                pipe2(stop, O_CLOEXEC) == 0;
        if (ready) worker = std::thread([this] { Run(); });
    }
    ~LinkRacer() {
        Stop();
        if (watch >= 0) close(watch);
        for (int end : stop)
            if (end >= 0) close(end);
    }
    LinkRacer(const LinkRacer&) = delete;
    LinkRacer& operator=(const LinkRacer&) = delete;

    // False when the folder cannot be watched (the racer then does nothing).
    bool Ready() const { return ready; }
    // Stops watching; the entry names that were swapped for a link, in order.
    const std::vector<std::string>& Stop() {
        if (worker.joinable()) {
            const char c = 0;
            if (write(stop[1], &c, 1) != 1) std::terminate();
            worker.join();
        }
        return swapped;
    }
    // After Stop: removes the links it put in place and names those that no longer aim at its
    // file. A link put under the temporary name once the old file waits there to be removed may go
    // with it; a link that made the replacement fail always stays.
    std::vector<std::string> RemoveLinks(bool replacementFailed) {
        std::vector<std::string> lost;
        for (const std::string& name : Stop()) {
            const std::string path = folder + "/" + name;
            char to[512];
            const ssize_t n = readlink(path.c_str(), to, sizeof to);
            if ((n >= 0 || replacementFailed) && std::string(to, n > 0 ? size_t(n) : 0) != aim)
                lost.push_back(name);
            unlink(path.c_str());
        }
        return lost;
    }

  private:
    void Run() {
        alignas(inotify_event) char events[8192];
        for (;;) {
            pollfd wait[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(wait, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (wait[1].revents) return;
            const ssize_t n = read(watch, events, sizeof events);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                if (e->len && std::strstr(e->name, marker.c_str())) Swap(e->name);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }
    // The link is made under a name of its own and renamed over the entry: one step, as a racer
    // would, so that the entry never goes missing in between.
    void Swap(const std::string& name) {
        const std::string link = folder + "/racer-link";
        unlink(link.c_str());
        if (symlink(aim.c_str(), link.c_str()) != 0) return;
        if (rename(link.c_str(), (folder + "/" + name).c_str()) == 0)
            swapped.push_back(name);
        else
            unlink(link.c_str());
    }

    std::string folder, marker, aim;
    int watch = -1;
    int stop[2] = {-1, -1};
    bool ready = false;
    std::thread worker;
    std::vector<std::string> swapped;
};

} // namespace testsupport

#endif

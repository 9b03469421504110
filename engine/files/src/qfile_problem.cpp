/*
 * Finds why a path cannot be read as a file: no name, an open or stat failure, not a plain file,
 * empty, or no first byte. Returns null when there is no problem.
 */
#include "qfile_problem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* QFileReadProblem(const char* path) {
    if (!path || !*path) return "no file name";
    // Opened without blocking: a FIFO is found out, not waited on.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    const char* problem = nullptr;
    char probe;
    // The checks run in order, so only the first problem is reported. The descriptor is closed on
    // every path.
    if (fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = S_ISDIR(st.st_mode) ? "is a folder" : "is not a plain file";
    else if (st.st_size == 0)
        problem = "is empty";
    else if (read(fd, &probe, 1) != 1)
        problem = std::strerror(errno ? errno : EIO);
    close(fd);
    return problem;
}

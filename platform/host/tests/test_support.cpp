/*
 * Test helpers that run a program under a changed environment and folder and capture its output,
 * make and remove temporary folders, move whole files in and out as text, and decode PNG
 * screenshots. `run` forks a child whose standard output and standard error both go into one pipe,
 * then reads that pipe until end of file before reaping the child. `removeTree` uses `run` to call
 * `/bin/rm`.
 */
#include "test_support.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env, const std::string& cwd) {
    // `status` stays -1 when the pipe or the fork fails.
    RunResult result;
    int pipefd[2];
    if (pipe(pipefd) != 0) return result;
    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        // Both streams share one pipe, so their lines come out in the order the child wrote them.
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        for (const auto& [k, v] : env) {
            // An empty value unsets the variable instead of setting it to an empty string.
            if (v.empty())
                unsetenv(k.c_str());
            else
                setenv(k.c_str(), v.c_str(), 1);
        }
        // Exit codes 126 (the folder could not be entered) and 127 (the program could not be
        // started) let the caller tell these cases apart from the program's own status.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must close its write end, or `read` would never see end of file.
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        result.output.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 15 reports 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string makeTempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // `mkdtemp` overwrites the `XXXXXX` in place, so it needs a writable, NUL-terminated copy of
    // the template.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void removeTree(const std::string& path) {
    // Refuses an empty path and the root folder, since they would be passed straight to `rm -rf`.
    if (path.empty() || path == "/") return;
    RunResult r = run("/bin/rm", {"-rf", path}, {});
    (void)r;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

namespace {

bool readPngAs(const std::string& path, uint32_t format, int& width, int& height,
               std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The format is set only after the header has been read, so libpng converts whatever is stored
    // in the file into the requested layout.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = format;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means the rows are packed one after another. The width and height outputs
    // are written only on success.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}

} // namespace

bool readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    return readPngAs(path, PNG_FORMAT_RGB, width, height, rgb);
}

bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    return readPngAs(path, PNG_FORMAT_RGBA, width, height, rgba);
}

} // namespace testsupport

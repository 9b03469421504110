// How qnet replaces OUT: any name the folder takes, and only with the file qnet wrote, whatever
// another program puts under its temporary name. Headless against an HTTP server on 127.0.0.1.
#include "http_server.h"
#include "link_racer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct QNetReplace : ::testing::Test {
    void SetUp() override {
        dir = testsupport::makeTempDir("qnet-replace");
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = char(i * 7 + i / 251);
    }
    void TearDown() override { testsupport::removeTree(dir); }
    // qnet fetching the body into out, from a server of its own.
    testsupport::RunResult fetch(const std::string& out) {
        nettest::OneShotServer server(reply());
        return testsupport::run(QNET_PROGRAM, {"get", server.url(), out},
                                {{"GP2X_OFFLINE", "1"}, {"GP2X_CLOCK", "virtual"}}, dir);
    }
    std::string reply() const {
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    std::string dir;
    std::string body = std::string(60000, '\0');
};

TEST_F(QNetReplace, LongNamesUpToTheFoldersLimit) {
    const struct {
        size_t length;
        int status;
        std::string said;
    } cases[] = {
        {250, 0, ""}, {255, 0, ""}, {256, 2, "File name too long; qnet writes only to a plain file"}};
    for (const auto& c : cases) {
        const std::string out(c.length, 'o');
        const auto r = fetch(out);
        EXPECT_EQ(r.status, c.status) << c.length << ": " << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_TRUE(testsupport::readText(dir + "/" + out) == (c.status ? "" : body)) << c.length;
        EXPECT_EQ(testsupport::listDir(dir).size(), c.status ? 0u : 1u) << c.length;
        unlink((dir + "/" + out).c_str());
    }
}

// Another program that puts a link to a file outside in place of each new temporary file as soon
// as it appears: the file outside is never written, OUT is the old file or the whole body and
// never the link, a run the link reached ends non-zero with the reason, and the links stay.
TEST_F(QNetReplace, ALinkPutInPlaceOfTheTemporaryFileIsNeverFollowedNorKept) {
    const std::string outside = testsupport::makeTempDir("qnet-outside"), victim = outside + "/victim";
    ASSERT_TRUE(testsupport::writeText(victim, "not a body"));
    const std::string out = dir + "/out";
    int runs = 0, reached = 0;
    for (int run = 0; run < 40; ++run) {
        unlink(out.c_str()); // never through what an earlier run may have left there
        ASSERT_TRUE(testsupport::writeText(out, "old body"));
        testsupport::LinkRacer racer(dir, ".tmp-", victim);
        ASSERT_TRUE(racer.Ready());
        const auto r = fetch(out);
        const std::vector<std::string> swapped = racer.Stop();
        ++runs;
        EXPECT_EQ(testsupport::readText(victim), "not a body") << run;
        struct stat st;
        ASSERT_EQ(lstat(out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << run;
        if (r.status == 0) {
            EXPECT_TRUE(testsupport::readText(out) == body) << run;
        } else {
            ++reached;
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(
                r.output.find("cannot write the body: its temporary file was replaced by another program"),
                std::string::npos)
                << r.output;
            EXPECT_EQ(testsupport::readText(out), "old body") << run;
        }
        EXPECT_EQ(racer.RemoveLinks(r.status != 0), std::vector<std::string>{})
            << "the racer's links that went";
        EXPECT_EQ(testsupport::listDir(dir), std::vector<std::string>{"out"}) << run;
    }
    std::cout << "qnet: " << runs << " raced runs, the link reached " << reached << " before the rename\n";
    testsupport::removeTree(outside);
}

} // namespace

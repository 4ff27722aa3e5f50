// A real HTTP server on the loopback interface for the update check's tests, a port that
// refuses, and the seam that points the program's update check at either.
#pragma once

#include "logic/update_check.h"
#include "tests/support/hook_scope.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Listens on 127.0.0.1 at a port of its own and answers one connection at a time in a thread
// of its own, until it is destroyed. Every request gets the answer set last (at first an empty
// 200 page).
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    // "http://127.0.0.1:<port>"
    std::string url() const;

    // Answers with Status and Body (any bytes, zero bytes too) and closes the connection.
    void serve(std::string Body, int Status = 200);
    // The same body sent in these pieces, with a pause before each after the first.
    void servePieces(std::vector<std::string> Pieces, int Status = 200,
                     std::chrono::milliseconds Pause = std::chrono::milliseconds(20));
    // Answers with Body, its length not stated, and keeps the connection open after it until
    // the client hangs up or the server ends: the client cannot tell that the body is whole.
    void serveHeldOpen(std::string Body);
    // Takes the request and never answers; the connection stays open until the client gives
    // up or the server ends.
    void stall();

    // The requests received so far: request line and header lines, as sent.
    std::vector<std::string> requests() const;

private:
    struct Answer {
        bool Silent = false;
        bool HeldOpen = false;
        int Status = 200;
        std::vector<std::string> Pieces;
        std::chrono::milliseconds Pause{0};
    };

    void Run();
    void Handle(int Client);
    bool SendAll(int Client, std::string_view Bytes) const;
    void WaitForHangUp(int Client) const;

    int Listener = -1;
    int Port = 0;
    std::atomic<bool> Stop{false};
    mutable std::mutex Lock;
    Answer Current;
    std::vector<std::string> Requests;
    std::thread Worker;
};

// A loopback port that refuses every connection while the object lives (bound, not listening).
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort();
    ~ClosedLoopbackPort();
    ClosedLoopbackPort(const ClosedLoopbackPort &) = delete;
    ClosedLoopbackPort &operator=(const ClosedLoopbackPort &) = delete;

    std::string url() const;

private:
    int Socket = -1;
    int Port = 0;
};

// The program's update check asks Address while the object lives. Without one, the test
// programs point it at a port that refuses: no test reaches beyond the machine.
using UpdateServerScope = HookScope<&update_check::SetUpdateServer>;

} // namespace testsupport

/*
 * Serves canned HTTP answers from a worker thread on the loopback interface. The constructor binds
 * to a free port, listens and starts Run; Run accepts one client at a time, and Handle reads its
 * request head, records it and copies the current Answer under Lock before sending. The setters
 * replace that Answer under the same lock, so a connection gets what was set when its request
 * arrived. Every wait polls in 50 ms steps and checks Stop, which lets the destructor join the
 * thread.
 */
#include "tests/support/http_server.h"

#include "logic/update_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr int PollMilliseconds = 50;
// The request head is read no further than 64 KiB.
constexpr size_t MaxRequest = 64 << 10;

// A TCP socket bound to 127.0.0.1 at a free port; its port goes to Port.
int BoundLoopbackSocket(int &Port) {
    // A proxy from the environment must not stand between the tests and their servers.
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    const int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A zeroed address has port 0, so bind picks a free port, which getsockname then reads back
    // into Address.
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    if (Socket < 0 || ::bind(Socket, reinterpret_cast<sockaddr *>(&Address), Size) != 0 ||
        ::getsockname(Socket, reinterpret_cast<sockaddr *>(&Address), &Size) != 0) {
        if (Socket >= 0)
            ::close(Socket);
        throw std::runtime_error("cannot bind a loopback socket");
    }
    Port = ntohs(Address.sin_port);
    return Socket;
}

std::string LoopbackUrl(int Port) {
    return "http://127.0.0.1:" + std::to_string(Port);
}

// Only 200 and 404 get their usual phrases; any other code sends the word Status.
const char *Reason(int Status) {
    switch (Status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    Listener = BoundLoopbackSocket(Port);
    if (::listen(Listener, 8) != 0) {
        ::close(Listener);
        throw std::runtime_error("cannot listen on a loopback socket");
    }
    // One empty piece makes the first answer an empty 200 page.
    Current.Pieces = {""};
    // The thread starts last, once Listener and Current are ready for Run.
    Worker = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Every loop in the worker sees Stop within one poll step, so join returns even while a client
    // holds its connection open.
    Stop = true;
    Worker.join();
    ::close(Listener);
}

std::string LoopbackHttpServer::url() const {
    return LoopbackUrl(Port);
}

void LoopbackHttpServer::serve(std::string Body, int Status) {
    servePieces({std::move(Body)}, Status, std::chrono::milliseconds(0));
}

void LoopbackHttpServer::servePieces(std::vector<std::string> Pieces, int Status,
                                     std::chrono::milliseconds Pause) {
    const std::lock_guard Guard(Lock);
    Current = {false, false, Status, std::move(Pieces), Pause};
}

void LoopbackHttpServer::serveHeldOpen(std::string Body) {
    const std::lock_guard Guard(Lock);
    Current = {false, true, 200, {std::move(Body)}, std::chrono::milliseconds(0)};
}

void LoopbackHttpServer::stall() {
    const std::lock_guard Guard(Lock);
    Current = {};
    Current.Silent = true;
}

std::vector<std::string> LoopbackHttpServer::requests() const {
    const std::lock_guard Guard(Lock);
    return Requests;
}

void LoopbackHttpServer::Run() {
    while (!Stop) {
        pollfd Wait{Listener, POLLIN, 0};
        if (::poll(&Wait, 1, PollMilliseconds) <= 0)
            continue;
        const int Client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (Client < 0)
            continue;
        Handle(Client);
        ::close(Client);
    }
}

void LoopbackHttpServer::Handle(int Client) {
    // The request: up to its empty line.
    std::string Request;
    // Stops at the blank line that ends the head, at 64 KiB or on Stop; a client that closes first
    // is dropped without its request being recorded.
    while (!Stop && Request.find("\r\n\r\n") == std::string::npos && Request.size() < MaxRequest) {
        pollfd Wait{Client, POLLIN, 0};
        if (::poll(&Wait, 1, PollMilliseconds) <= 0)
            continue;
        char Buffer[4096];
        const ssize_t Got = ::recv(Client, Buffer, sizeof Buffer, 0);
        if (Got <= 0)
            return;
        Request.append(Buffer, size_t(Got));
    }
    Answer Reply;
    {
        const std::lock_guard Guard(Lock);
        // With no blank line found, find gives npos and the whole text read is kept.
        Requests.push_back(Request.substr(0, Request.find("\r\n\r\n")));
        // A copy, so a setter called while this answer is being sent does not change it.
        Reply = Current;
    }

    if (Reply.Silent) {
        WaitForHangUp(Client);
        return;
    }

    // Content-Length is the sum of the piece sizes: pieces "ab" and "cde" give 5.
    size_t Length = 0;
    for (const std::string &Piece : Reply.Pieces)
        Length += Piece.size();
    std::string Head = "HTTP/1.1 " + std::to_string(Reply.Status) + " " + Reason(Reply.Status) +
                       "\r\nContent-Type: text/plain\r\n";
    if (!Reply.HeldOpen)
        Head += "Content-Length: " + std::to_string(Length) + "\r\nConnection: close\r\n";
    if (!SendAll(Client, Head + "\r\n"))
        return;
    for (size_t I = 0; I < Reply.Pieces.size(); ++I) {
        if (I > 0)
            std::this_thread::sleep_for(Reply.Pause);
        if (!SendAll(Client, Reply.Pieces[I]))
            return;
    }
    // Without a held-open answer, shutting the write side tells the client the body is done; Run
    // closes the socket afterwards.
    if (Reply.HeldOpen)
        WaitForHangUp(Client);
    else
        ::shutdown(Client, SHUT_WR);
}

// Reads and discards whatever the client sends until it closes, a read fails or Stop is set.
void LoopbackHttpServer::WaitForHangUp(int Client) const {
    while (!Stop) {
        pollfd Wait{Client, POLLIN, 0};
        if (::poll(&Wait, 1, PollMilliseconds) <= 0)
            continue;
        char Buffer[256];
        if (::recv(Client, Buffer, sizeof Buffer, 0) <= 0)
            return;
    }
}

// MSG_DONTWAIT keeps a send from blocking past Stop, and MSG_NOSIGNAL turns a closed client into
// an error instead of SIGPIPE; a partial send leaves the rest for the next turn.
bool LoopbackHttpServer::SendAll(int Client, std::string_view Bytes) const {
    while (!Bytes.empty()) {
        if (Stop)
            return false;
        pollfd Wait{Client, POLLOUT, 0};
        if (::poll(&Wait, 1, PollMilliseconds) <= 0)
            continue;
        const ssize_t Sent =
            ::send(Client, Bytes.data(), Bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (Sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (Sent <= 0) // the client has gone
            return false;
        Bytes.remove_prefix(size_t(Sent));
    }
    return true;
}

ClosedLoopbackPort::ClosedLoopbackPort() : Socket(BoundLoopbackSocket(Port)) {}

ClosedLoopbackPort::~ClosedLoopbackPort() {
    ::close(Socket);
}

std::string ClosedLoopbackPort::url() const {
    return LoopbackUrl(Port);
}

} // namespace testsupport

// Starts a program and prints the milliseconds from just before its exec to the mapping of its
// first top-level window on the X display, then ends it.
//
// usage: map_timer TIMEOUT_MS PROGRAM [ARG...]
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Deleter for the unique_ptr, so the connection is closed on every return path and each reset in
// the retry loop closes the previous attempt's connection first.
struct ConnectionCloser {
    void operator()(xcb_connection_t *Connection) const { xcb_disconnect(Connection); }
};

// Sends SIGTERM, then reaps the child so it is not left as a zombie. The wait is repeated only
// while a signal interrupts it (EINTR); any other waitpid failure ends the loop.
void EndChild(pid_t Child) {
    kill(Child, SIGTERM);
    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TIMEOUT_MS PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const long TimeoutMs = std::strtol(argv[1], nullptr, 10);
    // A display just started may not take connections yet.
    std::unique_ptr<xcb_connection_t, ConnectionCloser> Connection;
    // Up to 20 attempts 100 ms apart, so about 2 s of waiting for the display.
    for (int Attempt = 0; Attempt < 20; ++Attempt) {
        Connection.reset(xcb_connect(nullptr, nullptr));
        if (!xcb_connection_has_error(Connection.get()))
            break;
        usleep(100000);
    }
    if (xcb_connection_has_error(Connection.get())) {
        std::fprintf(stderr, "map_timer: no X display\n");
        return 2;
    }
    xcb_connection_t *X = Connection.get();
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(X)).data->root;
    const uint32_t Mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The root's substructure events are selected and the request is checked (a round trip) before
    // the fork, so a map that happens early in the child is still reported.
    xcb_request_check(X, xcb_change_window_attributes_checked(X, Root, XCB_CW_EVENT_MASK, &Mask));

    // Start is taken before fork, so the fork and exec time is counted.
    const Clock::time_point Start = Clock::now();
    const pid_t Child = fork();
    if (Child < 0) {
        std::perror("map_timer: fork");
        return 2;
    }
    // In the child, argv + 2 is PROGRAM followed by its ARGs and argv's closing null. On failure,
    // _exit(127) leaves without running the parent's exit handlers.
    if (Child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("map_timer: exec");
        _exit(127);
    }

    const Clock::time_point Deadline = Start + std::chrono::milliseconds(TimeoutMs);
    pollfd Wait{xcb_get_file_descriptor(X), POLLIN, 0};
    for (;;) {
        // Drains every queued event before the loop checks the deadline or sleeps.
        while (xcb_generic_event_t *Raw = xcb_poll_for_event(X)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> Event(Raw, &std::free);
            // Masking off the high bit also matches MapNotify events that were sent by another
            // client.
            if ((Event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto *Map = reinterpret_cast<const xcb_map_notify_event_t *>(Raw);
            // Menus and tool tips are override-redirect; the main window is not.
            if (Map->event != Root || Map->override_redirect)
                continue;
            const double Ms =
                std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
            EndChild(Child);
            std::printf("%.1f\n", Ms);
            return 0;
        }
        if (xcb_connection_has_error(X))
            break;
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
        if (Left.count() <= 0)
            break;
        int Status = 0;
        // If the child ended by itself, it is already reaped here, so EndChild is not called.
        if (waitpid(Child, &Status, WNOHANG) == Child) {
            std::fprintf(stderr, "map_timer: %s ended before it showed a window\n", argv[2]);
            return 1;
        }
        // Sleeps at most 50 ms, so the child's exit and the deadline are checked at least that
        // often. For example, with 120 ms left it sleeps 50 ms.
        poll(&Wait, 1, int(std::min<long>(Left.count(), 50)));
    }
    EndChild(Child);
    std::fprintf(stderr, "map_timer: no window within %ld ms\n", TimeoutMs);
    return 1;
}

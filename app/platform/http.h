// Downloads over the hypertext transfer protocol, synchronous, on the calling thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct HttpGetRequest {
    std::string Url;
    std::string UserAgent;
    // Past either limit the download counts as failed.
    std::chrono::milliseconds ConnectTimeout{3000};
    std::chrono::milliseconds TotalTimeout{5000};
};

enum class HttpGetResult {
    // The server answered and its body was read: to its end, up to where the connection broke
    // off, or until OnBody asked to stop. The status code is not looked at.
    Received,
    // No answer: no connection, no name resolution, a time-out, or no response at all.
    Failed,
};

// Starts getting downloads ready in the background, so that the first HttpGet does not wait as
// long; HttpGet works without it.
void PrepareHttp();

// GET of Request.Url, never served from or stored into a cache, through the proxy that the
// usual environment variables name. Redirects are followed, to http and https addresses only.
// OnBody receives the body in pieces as they arrive; returning false stops the transfer.
HttpGetResult HttpGet(const HttpGetRequest &Request,
                      const std::function<bool(std::string_view Piece)> &OnBody);

} // namespace platform

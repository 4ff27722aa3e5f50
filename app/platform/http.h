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
    // Past either limit the transfer ends: as failed before the answer began, else with what
    // arrived.
    std::chrono::milliseconds ConnectTimeout{3000};
    std::chrono::milliseconds TotalTimeout{5000};
};

enum class HttpGetResult {
    // The server answered and its body was read: to its end, up to where the connection broke
    // off or the time ran out, or until OnBody asked to stop. The status code is not looked at.
    Received,
    // No answer: no connection, no name resolution, a time-out before the answer, no response
    // at all, or an option the library refused.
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

// Tests: an option (its libcurl number) for which Refuse answers true counts as refused by the
// library. Returns the one set before.
using HttpOptionRefusal = std::function<bool(int Option)>;
HttpOptionRefusal SetHttpOptionRefusal(HttpOptionRefusal Refuse);

} // namespace platform

#include "platform/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace platform {

namespace {

struct EasyDeleter {
    void operator()(CURL *Handle) const { curl_easy_cleanup(Handle); }
};
struct ListDeleter {
    void operator()(curl_slist *List) const { curl_slist_free_all(List); }
};

struct Transfer {
    const std::function<bool(std::string_view)> *OnBody;
    bool Stopped = false;
};

size_t WriteBody(char *Data, size_t, size_t Size, void *User) {
    auto &State = *static_cast<Transfer *>(User);
    if (!(*State.OnBody)(std::string_view(Data, Size))) {
        State.Stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return Size;
}

} // namespace

HttpGetResult HttpGet(const HttpGetRequest &Request,
                      const std::function<bool(std::string_view)> &OnBody) {
    static std::once_flag Initialised;
    std::call_once(Initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, EasyDeleter> Handle(curl_easy_init());
    if (!Handle)
        return HttpGetResult::Failed;
    // Neither from nor into a cache on the way.
    std::unique_ptr<curl_slist, ListDeleter> HeaderList;
    for (const char *Header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist *List = curl_slist_append(HeaderList.get(), Header);
        if (List == nullptr)
            return HttpGetResult::Failed;
        (void)HeaderList.release();
        HeaderList.reset(List);
    }

    Transfer State{&OnBody};
    CURL *H = Handle.get();
    curl_easy_setopt(H, CURLOPT_URL, Request.Url.c_str());
    curl_easy_setopt(H, CURLOPT_USERAGENT, Request.UserAgent.c_str());
    curl_easy_setopt(H, CURLOPT_HTTPHEADER, HeaderList.get());
    curl_easy_setopt(H, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(H, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(H, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, long(Request.ConnectTimeout.count()));
    curl_easy_setopt(H, CURLOPT_TIMEOUT_MS, long(Request.TotalTimeout.count()));
    // Time-outs without signals: the program has other threads.
    curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(H, CURLOPT_WRITEDATA, &State);

    const CURLcode Code = curl_easy_perform(H);
    if (Code == CURLE_OK || State.Stopped)
        return HttpGetResult::Received;
    if (Code == CURLE_OPERATION_TIMEDOUT)
        return HttpGetResult::Failed;
    // A connection that breaks off after the answer began keeps what arrived.
    long Status = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Status);
    return Status != 0 ? HttpGetResult::Received : HttpGetResult::Failed;
}

} // namespace platform

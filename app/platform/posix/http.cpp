#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// libcurl and the two dozen libraries behind it take about as long to map as the rest of the
// program's start, so it is not linked but loaded, on a thread of its own while the window is
// built (PrepareHttp); the first download waits for it.
struct CurlApi {
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_slist_append) SlistAppend = nullptr;
    decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
    decltype(&curl_easy_setopt) SetOpt = nullptr;
    decltype(&curl_easy_perform) Perform = nullptr;
    decltype(&curl_easy_getinfo) GetInfo = nullptr;
    bool Ready = false;
};

template <typename Function> bool Bind(void *Library, Function &Entry, const char *Name) {
    Entry = reinterpret_cast<Function>(dlsym(Library, Name));
    return Entry != nullptr;
}

CurlApi LoadCurl() {
    CurlApi Api;
    // Under its versioned name and through the same search as a linked library would be. It
    // stays loaded for the life of the process.
    void *Library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr)
        return Api;
    decltype(&curl_global_init) GlobalInit = nullptr;
    const bool Bound = Bind(Library, GlobalInit, "curl_global_init") &&
                       Bind(Library, Api.EasyInit, "curl_easy_init") &&
                       Bind(Library, Api.EasyCleanup, "curl_easy_cleanup") &&
                       Bind(Library, Api.SlistAppend, "curl_slist_append") &&
                       Bind(Library, Api.SlistFreeAll, "curl_slist_free_all") &&
                       Bind(Library, Api.SetOpt, "curl_easy_setopt") &&
                       Bind(Library, Api.Perform, "curl_easy_perform") &&
                       Bind(Library, Api.GetInfo, "curl_easy_getinfo");
    Api.Ready = Bound && GlobalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return Api;
}

std::once_flag LoadStarted;
std::shared_future<CurlApi> LoadedCurl;

void StartLoadingCurl() {
    std::call_once(LoadStarted, [] {
        try {
            LoadedCurl = std::async(std::launch::async, LoadCurl).share();
        } catch (const std::system_error &) {
            // No thread to spare: loaded here and now.
            std::promise<CurlApi> Loaded;
            Loaded.set_value(LoadCurl());
            LoadedCurl = Loaded.get_future().share();
        }
    });
}

const CurlApi &Curl() {
    StartLoadingCurl();
    return LoadedCurl.get();
}

struct EasyDeleter {
    void operator()(CURL *Handle) const { Curl().EasyCleanup(Handle); }
};
struct ListDeleter {
    void operator()(curl_slist *List) const { Curl().SlistFreeAll(List); }
};

HttpOptionRefusal &Refusal() {
    static HttpOptionRefusal Refuse;
    return Refuse;
}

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

void PrepareHttp() {
    StartLoadingCurl();
}

HttpGetResult HttpGet(const HttpGetRequest &Request,
                      const std::function<bool(std::string_view)> &OnBody) {
    const CurlApi &Api = Curl();
    if (!Api.Ready)
        return HttpGetResult::Failed;
    const std::unique_ptr<CURL, EasyDeleter> Handle(Api.EasyInit());
    if (!Handle)
        return HttpGetResult::Failed;
    // Neither from nor into a cache on the way.
    std::unique_ptr<curl_slist, ListDeleter> HeaderList;
    for (const char *Header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist *List = Api.SlistAppend(HeaderList.get(), Header);
        if (List == nullptr)
            return HttpGetResult::Failed;
        (void)HeaderList.release();
        HeaderList.reset(List);
    }

    Transfer State{&OnBody};
    CURL *H = Handle.get();
    // An option the library refuses (the protocol lists need 7.85) fails the download: it
    // must never run without its limits.
    const auto Set = [&Api, H](CURLoption Option, auto Value) {
        if (const HttpOptionRefusal &Refuse = Refusal(); Refuse && Refuse(int(Option)))
            return false;
        return Api.SetOpt(H, Option, Value) == CURLE_OK;
    };
    const bool Configured = Set(CURLOPT_URL, Request.Url.c_str()) &&
                            Set(CURLOPT_USERAGENT, Request.UserAgent.c_str()) &&
                            Set(CURLOPT_HTTPHEADER, HeaderList.get()) && Set(CURLOPT_HTTPGET, 1L) &&
                            Set(CURLOPT_PROTOCOLS_STR, "http,https") &&
                            Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
                            Set(CURLOPT_FOLLOWLOCATION, 1L) && Set(CURLOPT_MAXREDIRS, 5L) &&
                            Set(CURLOPT_CONNECTTIMEOUT_MS, long(Request.ConnectTimeout.count())) &&
                            Set(CURLOPT_TIMEOUT_MS, long(Request.TotalTimeout.count())) &&
                            // Time-outs without signals: the program has other threads.
                            Set(CURLOPT_NOSIGNAL, 1L) && Set(CURLOPT_WRITEFUNCTION, WriteBody) &&
                            Set(CURLOPT_WRITEDATA, static_cast<void *>(&State));
    if (!Configured)
        return HttpGetResult::Failed;

    const CURLcode Code = Api.Perform(H);
    if (Code == CURLE_OK || State.Stopped)
        return HttpGetResult::Received;
    // A connection that breaks off or runs out of time after the answer began keeps what
    // arrived: a server may hold the connection open after a complete body of no stated length.
    long Status = 0;
    if (Api.GetInfo(H, CURLINFO_RESPONSE_CODE, &Status) != CURLE_OK)
        return HttpGetResult::Failed;
    return Status != 0 ? HttpGetResult::Received : HttpGetResult::Failed;
}

HttpOptionRefusal SetHttpOptionRefusal(HttpOptionRefusal Refuse) {
    return std::exchange(Refusal(), std::move(Refuse));
}

} // namespace platform

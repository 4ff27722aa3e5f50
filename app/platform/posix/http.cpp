#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <future>
#include <memory>
#include <mutex>
#include <system_error>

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
    const bool Bound =
        Bind(Library, GlobalInit, "curl_global_init") &&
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
    Api.SetOpt(H, CURLOPT_URL, Request.Url.c_str());
    Api.SetOpt(H, CURLOPT_USERAGENT, Request.UserAgent.c_str());
    Api.SetOpt(H, CURLOPT_HTTPHEADER, HeaderList.get());
    Api.SetOpt(H, CURLOPT_HTTPGET, 1L);
    Api.SetOpt(H, CURLOPT_PROTOCOLS_STR, "http,https");
    Api.SetOpt(H, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Api.SetOpt(H, CURLOPT_FOLLOWLOCATION, 1L);
    Api.SetOpt(H, CURLOPT_MAXREDIRS, 5L);
    Api.SetOpt(H, CURLOPT_CONNECTTIMEOUT_MS, long(Request.ConnectTimeout.count()));
    Api.SetOpt(H, CURLOPT_TIMEOUT_MS, long(Request.TotalTimeout.count()));
    // Time-outs without signals: the program has other threads.
    Api.SetOpt(H, CURLOPT_NOSIGNAL, 1L);
    Api.SetOpt(H, CURLOPT_WRITEFUNCTION, WriteBody);
    Api.SetOpt(H, CURLOPT_WRITEDATA, &State);

    const CURLcode Code = Api.Perform(H);
    if (Code == CURLE_OK || State.Stopped)
        return HttpGetResult::Received;
    if (Code == CURLE_OPERATION_TIMEDOUT)
        return HttpGetResult::Failed;
    // A connection that breaks off after the answer began keeps what arrived.
    long Status = 0;
    Api.GetInfo(H, CURLINFO_RESPONSE_CODE, &Status);
    return Status != 0 ? HttpGetResult::Received : HttpGetResult::Failed;
}

} // namespace platform

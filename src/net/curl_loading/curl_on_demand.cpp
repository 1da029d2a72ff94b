// libcurl's entry points as this program uses them, each opening libcurl.so.4
// on first use and forwarding to it. The HTTP code calls the ordinary API; only
// the loading moves to the first request. Built with hidden visibility: a
// library loaded later that links libcurl itself still binds to the real one.
#include "../curl_library.h"
#include "platform/shared_library.h"

#include <curl/curl.h>

#include <cstdarg>
#include <mutex>

namespace voradoriva::net {
namespace {

using AnyFunction = void (*)();

struct CurlApi {
    CURLcode (*global_init)(long);
    curl_version_info_data* (*version_info)(CURLversion);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    void (*free)(void*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
};

struct Loaded {
    CurlApi api{};
    std::string error;  // empty when every entry point was found
};

template <typename F>
bool resolve(void* library, const char* name, F& slot, std::string& error)
{
    void* symbol = platform::shared_library_symbol(library, name);
    if (!symbol) {
        error = std::string("libcurl lacks ") + name;
        return false;
    }
    slot = reinterpret_cast<F>(symbol);
    return true;
}

const Loaded& loaded()
{
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        // Never closed: handles and callbacks live as long as the process.
        std::string why;
        void* library = platform::open_shared_library("libcurl.so.4", why);
        if (!library) {
            result.error = "libcurl could not be loaded: " + why;
            return;
        }
        CurlApi& a = result.api;
        std::string& e = result.error;
        const bool complete = resolve(library, "curl_global_init", a.global_init, e) &&
                              resolve(library, "curl_version_info", a.version_info, e) &&
                              resolve(library, "curl_easy_init", a.easy_init, e) &&
                              resolve(library, "curl_easy_setopt", a.easy_setopt, e) &&
                              resolve(library, "curl_easy_perform", a.easy_perform, e) &&
                              resolve(library, "curl_easy_getinfo", a.easy_getinfo, e) &&
                              resolve(library, "curl_easy_cleanup", a.easy_cleanup, e) &&
                              resolve(library, "curl_easy_strerror", a.easy_strerror, e) &&
                              resolve(library, "curl_slist_append", a.slist_append, e) &&
                              resolve(library, "curl_slist_free_all", a.slist_free_all, e) &&
                              resolve(library, "curl_free", a.free, e) && resolve(library, "curl_url", a.url, e) &&
                              resolve(library, "curl_url_cleanup", a.url_cleanup, e) &&
                              resolve(library, "curl_url_set", a.url_set, e) &&
                              resolve(library, "curl_url_get", a.url_get, e);
        if (!complete)
            result.api = CurlApi{};
    });
    return result;
}

const CurlApi* api()
{
    const Loaded& l = loaded();
    return l.error.empty() ? &l.api : nullptr;
}

}  // namespace

std::string curl_library_error() { return loaded().error; }

}  // namespace voradoriva::net

using voradoriva::net::AnyFunction;
using voradoriva::net::api;

// Without libcurl every call fails the way libcurl reports an unusable
// library: no handle, an error code, nothing allocated.
extern "C" {

CURLcode curl_global_init(long flags)
{
    auto* a = api();
    return a ? a->global_init(flags) : CURLE_FAILED_INIT;
}

curl_version_info_data* curl_version_info(CURLversion stamp)
{
    auto* a = api();
    return a ? a->version_info(stamp) : nullptr;
}

CURL* curl_easy_init()
{
    auto* a = api();
    return a ? a->easy_init() : nullptr;
}

// The value's type follows from the option's number, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    auto* a = api();
    if (!a)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = a->easy_setopt(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        rc = a->easy_setopt(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        rc = a->easy_setopt(curl, option, va_arg(args, AnyFunction));
    else if (option < CURLOPTTYPE_BLOB)
        rc = a->easy_setopt(curl, option, va_arg(args, curl_off_t));
    else if (option < CURLOPTTYPE_BLOB + 10000)
        rc = a->easy_setopt(curl, option, va_arg(args, void*));
    else
        rc = CURLE_UNKNOWN_OPTION;
    va_end(args);
    return rc;
}

CURLcode curl_easy_perform(CURL* curl)
{
    auto* a = api();
    return a ? a->easy_perform(curl) : CURLE_FAILED_INIT;
}

// Every piece of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    auto* a = api();
    if (!a)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return a->easy_getinfo(curl, info, out);
}

void curl_easy_cleanup(CURL* curl)
{
    if (auto* a = api())
        a->easy_cleanup(curl);
}

const char* curl_easy_strerror(CURLcode code)
{
    auto* a = api();
    return a ? a->easy_strerror(code) : "libcurl is not available";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    auto* a = api();
    return a ? a->slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (auto* a = api())
        a->slist_free_all(list);
}

void curl_free(void* p)
{
    if (auto* a = api())
        a->free(p);
}

CURLU* curl_url()
{
    auto* a = api();
    return a ? a->url() : nullptr;
}

void curl_url_cleanup(CURLU* url)
{
    if (auto* a = api())
        a->url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags)
{
    auto* a = api();
    return a ? a->url_set(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags)
{
    auto* a = api();
    return a ? a->url_get(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"

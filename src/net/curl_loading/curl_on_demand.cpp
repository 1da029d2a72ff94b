// libcurl's entry points as this program uses them, each opening libcurl.so.4
// on first use and forwarding to it. The HTTP code calls the ordinary API; only
// the loading moves to the first request. Built with hidden visibility: a
// library loaded later that links libcurl itself still binds to the real one.
#include "../curl_library.h"
#include "core/expected.h"
#include "platform/shared_library.h"

#include <curl/curl.h>

#include <cstdarg>
#include <type_traits>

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

core::Expected<CurlApi> load()
{
    // Never closed: handles and callbacks live as long as the process.
    const auto library = platform::open_shared_library("libcurl.so.4");
    if (!library)
        return core::Error{"libcurl could not be loaded: " + library.error().message};
    CurlApi a{};
    const char* missing = nullptr;
    auto resolve = [&](const char* name, auto& slot) {
        void* symbol = missing ? nullptr : platform::shared_library_symbol(*library, name);
        if (!symbol && !missing)
            missing = name;
        if (symbol)
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    resolve("curl_global_init", a.global_init);
    resolve("curl_version_info", a.version_info);
    resolve("curl_easy_init", a.easy_init);
    resolve("curl_easy_setopt", a.easy_setopt);
    resolve("curl_easy_perform", a.easy_perform);
    resolve("curl_easy_getinfo", a.easy_getinfo);
    resolve("curl_easy_cleanup", a.easy_cleanup);
    resolve("curl_easy_strerror", a.easy_strerror);
    resolve("curl_slist_append", a.slist_append);
    resolve("curl_slist_free_all", a.slist_free_all);
    resolve("curl_free", a.free);
    resolve("curl_url", a.url);
    resolve("curl_url_cleanup", a.url_cleanup);
    resolve("curl_url_set", a.url_set);
    resolve("curl_url_get", a.url_get);
    if (missing)
        return core::Error{std::string("libcurl lacks ") + missing};
    return a;
}

// Loaded once, on first use (a function-local static is made once, thread-safely).
const core::Expected<CurlApi>& loaded()
{
    static const core::Expected<CurlApi> result = load();
    return result;
}

const CurlApi* api()
{
    const auto& l = loaded();
    return l ? &*l : nullptr;
}

// libcurl's `member` with `args`, or `fallback` when libcurl is not there.
template <typename R, typename... P, typename... A>
R call(R (*CurlApi::*member)(P...), std::type_identity_t<R> fallback, A... args)
{
    const CurlApi* a = api();
    return a ? (a->*member)(args...) : fallback;
}

template <typename... P, typename... A>
void call(void (*CurlApi::*member)(P...), A... args)
{
    if (const CurlApi* a = api())
        (a->*member)(args...);
}

}  // namespace

std::string curl_library_error() { return loaded().error_message(); }

}  // namespace voradoriva::net

using voradoriva::net::AnyFunction;
using voradoriva::net::api;
using voradoriva::net::call;
using voradoriva::net::CurlApi;

// Without libcurl every call fails the way libcurl reports an unusable
// library: no handle, an error code, nothing allocated.
extern "C" {

CURLcode curl_global_init(long flags) { return call(&CurlApi::global_init, CURLE_FAILED_INIT, flags); }

curl_version_info_data* curl_version_info(CURLversion stamp) { return call(&CurlApi::version_info, nullptr, stamp); }

CURL* curl_easy_init() { return call(&CurlApi::easy_init, nullptr); }

// The value's type follows from the option's number, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    auto* a = api();
    if (!a)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    // One branch per range of libcurl's option types; objects and blobs both
    // travel as pointers, so two branches read alike.
    // NOLINTBEGIN(bugprone-branch-clone)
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
    // NOLINTEND(bugprone-branch-clone)
    va_end(args);
    return rc;
}

CURLcode curl_easy_perform(CURL* curl) { return call(&CurlApi::easy_perform, CURLE_FAILED_INIT, curl); }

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

void curl_easy_cleanup(CURL* curl) { call(&CurlApi::easy_cleanup, curl); }

const char* curl_easy_strerror(CURLcode code)
{
    return call(&CurlApi::easy_strerror, "libcurl is not available", code);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    return call(&CurlApi::slist_append, nullptr, list, text);
}

void curl_slist_free_all(curl_slist* list) { call(&CurlApi::slist_free_all, list); }

void curl_free(void* p) { call(&CurlApi::free, p); }

CURLU* curl_url() { return call(&CurlApi::url, nullptr); }

void curl_url_cleanup(CURLU* url) { call(&CurlApi::url_cleanup, url); }

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags)
{
    return call(&CurlApi::url_set, CURLUE_OUT_OF_MEMORY, url, part, content, flags);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags)
{
    return call(&CurlApi::url_get, CURLUE_OUT_OF_MEMORY, url, part, content, flags);
}

}  // extern "C"

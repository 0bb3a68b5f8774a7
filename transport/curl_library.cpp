// libcurl is opened on the first call into it, not when the program starts. Linked, it and the
// libraries it pulls in (GnuTLS, SSH, LDAP, Kerberos, RTMP ...) are loaded, relocated and
// initialised at every start, while most starts of the program transfer nothing. The program
// calls the functions below under libcurl's own names; each hands its call to libcurl's.
// Without the compiler's type checks, which make curl_easy_setopt and curl_easy_getinfo macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

// libcurl's prototypes put an enum before the "...". Its underlying type is int or unsigned int,
// which promotion leaves as it is, so va_start on it is sound; clang warns of every enum there.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace {

void *Libcurl() {
    static void *const library = [] {
        void *opened = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!opened) std::fprintf(stderr, "libcurl was not loaded: %s\n", dlerror());
        return opened;
    }();
    return library;
}

// libcurl's function `name`; nothing when libcurl cannot be loaded.
void *Symbol(const char *name) { return Libcurl() ? dlsym(Libcurl(), name) : nullptr; }

// `call`: libcurl's own function of the name, found at its first use.
#define QVNFE_CURL(name) static const auto call = reinterpret_cast<decltype(&::name)>(Symbol(#name))

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    QVNFE_CURL(curl_global_init);
    return call ? call(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init() {
    QVNFE_CURL(curl_easy_init);
    return call ? call() : nullptr;
}

void curl_easy_cleanup(CURL *curl) {
    QVNFE_CURL(curl_easy_cleanup);
    if (call) call(curl);
}

void curl_easy_reset(CURL *curl) {
    QVNFE_CURL(curl_easy_reset);
    if (call) call(curl);
}

CURLcode curl_easy_perform(CURL *curl) {
    QVNFE_CURL(curl_easy_perform);
    return call ? call(curl) : CURLE_FAILED_INIT;
}

// The option's number tells the type of its one argument, as libcurl reads it.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...) {
    QVNFE_CURL(curl_easy_setopt);
    if (!call) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = call(curl, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_OFF_T) {
        // Object and function pointers alike: the platform passes both the same way.
        code = call(curl, option, va_arg(arguments, void *));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = call(curl, option, va_arg(arguments, curl_off_t));
    } else {
        code = call(curl, option, va_arg(arguments, void *));
    }
    va_end(arguments);
    return code;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...) {
    QVNFE_CURL(curl_easy_getinfo);
    if (!call) return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    const CURLcode code = call(curl, info, va_arg(arguments, void *));
    va_end(arguments);
    return code;
}

const char *curl_easy_strerror(CURLcode code) {
    QVNFE_CURL(curl_easy_strerror);
    return call ? call(code) : "libcurl was not loaded";
}

curl_slist *curl_slist_append(curl_slist *list, const char *text) {
    QVNFE_CURL(curl_slist_append);
    return call ? call(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list) {
    QVNFE_CURL(curl_slist_free_all);
    if (call) call(list);
}

curl_mime *curl_mime_init(CURL *curl) {
    QVNFE_CURL(curl_mime_init);
    return call ? call(curl) : nullptr;
}

void curl_mime_free(curl_mime *mime) {
    QVNFE_CURL(curl_mime_free);
    if (call) call(mime);
}

curl_mimepart *curl_mime_addpart(curl_mime *mime) {
    QVNFE_CURL(curl_mime_addpart);
    return call ? call(mime) : nullptr;
}

CURLcode curl_mime_data(curl_mimepart *part, const char *data, size_t size) {
    QVNFE_CURL(curl_mime_data);
    return call ? call(part, data, size) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_type(curl_mimepart *part, const char *type) {
    QVNFE_CURL(curl_mime_type);
    return call ? call(part, type) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_encoder(curl_mimepart *part, const char *encoding) {
    QVNFE_CURL(curl_mime_encoder);
    return call ? call(part, encoding) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filename(curl_mimepart *part, const char *name) {
    QVNFE_CURL(curl_mime_filename);
    return call ? call(part, name) : CURLE_FAILED_INIT;
}

}  // extern "C"

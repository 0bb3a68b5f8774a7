#include "engine/database/firebird_icu.h"

#include <cstring>
#include <string>

#include <dlfcn.h>
#include <link.h>

namespace {

// The version in the file name of the ICU common library this process has loaded ("72" for
// libicuuc.so.72); empty while it has none.
std::string LoadedIcuVersion() {
    std::string version;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            const char *name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            name = name ? name + 1 : info->dlpi_name;
            constexpr char kPrefix[] = "libicuuc.so.";
            if (!name || std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
            *static_cast<std::string *>(found) = name + sizeof kPrefix - 1;
            return 1;
        },
        &version);
    return version;
}

const std::string &KnownIcuVersion() {
    static const std::string version = LoadedIcuVersion();
    return version;
}

// A bare library name of ICU ("libicuuc.so.4_19", "libicui18n.so.52") for another version than the
// one loaded. A path is the caller's own choice and always goes on.
bool IsOtherIcuVersion(const char *file) {
    if (!file || std::strncmp(file, "libicu", 6) != 0 || std::strchr(file, '/')) return false;
    const char *suffix = std::strstr(file, ".so.");
    if (!suffix) return false;
    const std::string &loaded = KnownIcuVersion();
    return !loaded.empty() && loaded != suffix + 4;
}

using DlopenFunction = void *(*)(const char *, int);

DlopenFunction SystemDlopen() {
    static const auto system = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    return system;
}

}  // namespace

void shortenFirebirdIcuSearch() {
    KnownIcuVersion();
    SystemDlopen();
}

// Fails for another ICU version as the system's dlopen fails for a file it cannot open (dlerror
// tells why), through a path that cannot exist, so that no search is made.
extern "C" void *dlopen(const char *file, int mode) {
    if (IsOtherIcuVersion(file)) {
        const std::string nowhere = std::string("/dev/null/") + file;
        return SystemDlopen()(nowhere.c_str(), mode);
    }
    return SystemDlopen()(file, mode);
}

#include "fleet/fleet_libraries.h"

#include <dlfcn.h>

namespace vx {

namespace {

template <typename Table>
struct Loaded {
    Table table;
    bool ok = false;
    std::string error;
};

template <typename Function>
bool Find(void* handle, const char* name, Function* function, std::string* missing) {
    *function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (*function) return true;
    *missing += missing->empty() ? std::string(name) : std::string(", ") + name;
    return false;
}

#define VX_FIND(name) Find(handle, #name, &l.table.name, &missing);

const Loaded<MosquittoLibrary>& MosquittoLoaded() {
    static const Loaded<MosquittoLibrary> loaded = [] {
        Loaded<MosquittoLibrary> l;
        void* handle = OpenSystemLibrary(kMosquittoSoname, kMosquittoPackage, &l.error);
        if (!handle) return l;
        std::string missing;
        VX_MOSQUITTO_FUNCTIONS(VX_FIND)
        if (!missing.empty()) {
            l.error = std::string(kMosquittoSoname) + " lacks " + missing + ": is the package " +
                      kMosquittoPackage + " too old?";
            return l;
        }
        // Its own global state wants one init before the first client.
        l.table.mosquitto_lib_init();
        l.ok = true;
        return l;
    }();
    return loaded;
}

const Loaded<MicrohttpdLibrary>& MicrohttpdLoaded() {
    static const Loaded<MicrohttpdLibrary> loaded = [] {
        Loaded<MicrohttpdLibrary> l;
        void* handle = OpenSystemLibrary(kMicrohttpdSoname, kMicrohttpdPackage, &l.error);
        if (!handle) return l;
        std::string missing;
        VX_MICROHTTPD_FUNCTIONS(VX_FIND)
        if (!missing.empty()) {
            l.error = std::string(kMicrohttpdSoname) + " lacks " + missing + ": is the package " +
                      kMicrohttpdPackage + " too old?";
            return l;
        }
        l.ok = true;
        return l;
    }();
    return loaded;
}

#undef VX_FIND

template <typename Table>
const Table* Answer(const Loaded<Table>& l, std::string* error) {
    if (l.ok) return &l.table;
    if (error) *error = l.error;
    return nullptr;
}

}  // namespace

void* OpenSystemLibrary(const char* soname, const char* package, std::string* error) {
    // A bare soname: the dynamic loader's own search, as for a linked library; never a path
    // from the command line. Kept open for the rest of the run.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char* why = ::dlerror();
        *error = std::string("cannot load ") + soname + " (install the package " + package + ")" +
                 (why ? std::string(": ") + why : std::string());
    }
    return handle;
}

const MosquittoLibrary* LoadMosquitto(std::string* error) {
    return Answer(MosquittoLoaded(), error);
}

const MicrohttpdLibrary* LoadMicrohttpd(std::string* error) {
    return Answer(MicrohttpdLoaded(), error);
}

const MosquittoLibrary& Mosquitto() {
    return MosquittoLoaded().table;
}

const MicrohttpdLibrary& Microhttpd() {
    return MicrohttpdLoaded().table;
}

}  // namespace vx

/*
 * Loads libmosquitto and libmicrohttpd on first use and keeps each one's result in a
 * function-local static, which the Load functions and the plain accessors share.
 */
#include "fleet/fleet_libraries.h"

namespace vx {

namespace {

// The static is set up once even if threads race for it. A failed load is kept too, so a library
// installed meanwhile is not found until the program restarts.
const LoadedLibrary<MosquittoLibrary>& MosquittoLoaded() {
    static const auto loaded = LoadLibrary<MosquittoLibrary>(
        kMosquittoSoname, kMosquittoPackage,
        VX_LIBRARY_FILLER(MosquittoLibrary, VX_MOSQUITTO_FUNCTIONS),
        // Its own global state wants one init before the first client.
        [](const MosquittoLibrary& m) {
            m.mosquitto_lib_init();
            return true;
        });
    return loaded;
}

const LoadedLibrary<MicrohttpdLibrary>& MicrohttpdLoaded() {
    static const auto loaded = LoadLibrary<MicrohttpdLibrary>(
        kMicrohttpdSoname, kMicrohttpdPackage,
        VX_LIBRARY_FILLER(MicrohttpdLibrary, VX_MICROHTTPD_FUNCTIONS), kNoLibraryInit);
    return loaded;
}

}  // namespace

const MosquittoLibrary* LoadMosquitto(std::string* error) {
    return LoadedTable(MosquittoLoaded(), error);
}

const MicrohttpdLibrary* LoadMicrohttpd(std::string* error) {
    return LoadedTable(MicrohttpdLoaded(), error);
}

// A load error is not reported here; only LoadMosquitto tells of it, so its answer must be checked
// first.
const MosquittoLibrary& Mosquitto() {
    return MosquittoLoaded().table;
}

const MicrohttpdLibrary& Microhttpd() {
    return MicrohttpdLoaded().table;
}

}  // namespace vx

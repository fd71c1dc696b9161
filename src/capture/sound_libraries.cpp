#include "capture/sound_libraries.h"

#include <dlfcn.h>

namespace vx {

namespace {

template <typename Table>
struct Loaded {
    Table table;
    void* handle = nullptr;
    bool ok = false;
    std::string error;
};

// The library by its soname, from the dynamic loader's own search (never a path), kept for the
// rest of the run; `missing` collects the functions it lacks.
template <typename Table>
void* Open(Loaded<Table>& l, const char* soname, const char* package, int scope) {
    l.handle = ::dlopen(soname, RTLD_NOW | scope);
    if (!l.handle) {
        const char* why = ::dlerror();
        l.error = std::string("cannot load ") + soname + " (install the package " + package + ")" +
                  (why ? std::string(": ") + why : std::string());
    }
    return l.handle;
}

template <typename Function>
void Find(void* handle, const char* name, Function* function, std::string* missing) {
    *function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!*function) *missing += missing->empty() ? std::string(name) : std::string(", ") + name;
}

template <typename Table>
void Finish(Loaded<Table>& l, const char* soname, const char* package, const std::string& missing) {
    if (missing.empty()) {
        l.ok = true;
        return;
    }
    l.error =
        std::string(soname) + " lacks " + missing + ": is the package " + package + " too old?";
}

#define VX_FIND(name) Find(l.handle, #name, &l.table.name, &missing);

const Loaded<PortAudioLibrary>& PortAudioLoaded() {
    static const Loaded<PortAudioLibrary> loaded = [] {
        Loaded<PortAudioLibrary> l;
        if (!Open(l, "libportaudio.so.2", "libportaudio2", RTLD_GLOBAL)) return l;
        std::string missing;
        VX_PORTAUDIO_FUNCTIONS(VX_FIND)
        Finish(l, "libportaudio.so.2", "libportaudio2", missing);
        return l;
    }();
    return loaded;
}

const Loaded<AlsaLibrary>& AlsaLoaded() {
    static const Loaded<AlsaLibrary> loaded = [] {
        Loaded<AlsaLibrary> l;
        if (!Open(l, "libasound.so.2", "libasound2", RTLD_GLOBAL)) return l;
        std::string missing;
        VX_ALSA_FUNCTIONS(VX_FIND)
        Find(l.handle, "snd_config", &l.table.config, &missing);
        Finish(l, "libasound.so.2", "libasound2", missing);
        return l;
    }();
    return loaded;
}

const Loaded<SndfileLibrary>& SndfileLoaded() {
    static const Loaded<SndfileLibrary> loaded = [] {
        Loaded<SndfileLibrary> l;
        if (!Open(l, "libsndfile.so.1", "libsndfile1", RTLD_LOCAL)) return l;
        std::string missing;
        VX_SNDFILE_FUNCTIONS(VX_FIND)
        Finish(l, "libsndfile.so.1", "libsndfile1", missing);
        return l;
    }();
    return loaded;
}

const Loaded<SoxrLibrary>& SoxrLoaded() {
    static const Loaded<SoxrLibrary> loaded = [] {
        Loaded<SoxrLibrary> l;
        if (!Open(l, "libsoxr.so.0", "libsoxr0", RTLD_LOCAL)) return l;
        std::string missing;
        VX_SOXR_FUNCTIONS(VX_FIND)
        Finish(l, "libsoxr.so.0", "libsoxr0", missing);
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

const PortAudioLibrary* LoadPortAudio(std::string* error) {
    return Answer(PortAudioLoaded(), error);
}

const AlsaLibrary* LoadAlsa(std::string* error) {
    return Answer(AlsaLoaded(), error);
}

const SndfileLibrary* LoadSndfile(std::string* error) {
    return Answer(SndfileLoaded(), error);
}

const SoxrLibrary* LoadSoxr(std::string* error) {
    return Answer(SoxrLoaded(), error);
}

const PortAudioLibrary& PortAudioApi() {
    return PortAudioLoaded().table;
}

const AlsaLibrary& AlsaApi() {
    return AlsaLoaded().table;
}

const SndfileLibrary& SndfileApi() {
    return SndfileLoaded().table;
}

const SoxrLibrary& SoxrApi() {
    return SoxrLoaded().table;
}

}  // namespace vx

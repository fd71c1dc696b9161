/*
 * Keeps one loaded function table for each sound library in a function-local static, so the first
 * call loads it, callers arriving meanwhile wait, and later calls read the same result, a failure
 * included. The Load functions hand that result to LoadedTable for a pointer or an error. The Api
 * functions return the table without looking at whether loading succeeded, so a Load call must
 * have returned non-null first.
 */
#include "capture/sound_libraries.h"

namespace vx {

namespace {

const LoadedLibrary<PortAudioLibrary>& PortAudioLoaded() {
    static const auto loaded =
        LoadLibrary<PortAudioLibrary>("libportaudio.so.2", "libportaudio2",
                                      VX_LIBRARY_FILLER(PortAudioLibrary, VX_PORTAUDIO_FUNCTIONS),
                                      kNoLibraryInit, LibraryScope::Global);
    return loaded;
}

const LoadedLibrary<AlsaLibrary>& AlsaLoaded() {
    // Filled by its own lambda because the table also holds snd_config, which is a variable and
    // not a function: the symbol found is the variable's address, hence the extra pointer level,
    // and a reader dereferences it to get the configuration.
    static const auto loaded = LoadLibrary<AlsaLibrary>(
        "libasound.so.2", "libasound2",
        [](void* handle, AlsaLibrary& table) {
            std::string missing;
            VX_ALSA_FUNCTIONS(VX_FIND_LIBRARY_FUNCTION)
            table.config =
                static_cast<snd_config_t**>(FindLibraryFunction(handle, "snd_config", &missing));
            return missing;
        },
        kNoLibraryInit, LibraryScope::Global);
    return loaded;
}

const LoadedLibrary<SndfileLibrary>& SndfileLoaded() {
    static const auto loaded = LoadLibrary<SndfileLibrary>(
        "libsndfile.so.1", "libsndfile1", VX_LIBRARY_FILLER(SndfileLibrary, VX_SNDFILE_FUNCTIONS),
        kNoLibraryInit);
    return loaded;
}

const LoadedLibrary<SoxrLibrary>& SoxrLoaded() {
    static const auto loaded =
        LoadLibrary<SoxrLibrary>("libsoxr.so.0", "libsoxr0",
                                 VX_LIBRARY_FILLER(SoxrLibrary, VX_SOXR_FUNCTIONS), kNoLibraryInit);
    return loaded;
}

}  // namespace

const PortAudioLibrary* LoadPortAudio(std::string* error) {
    return LoadedTable(PortAudioLoaded(), error);
}

const AlsaLibrary* LoadAlsa(std::string* error) {
    return LoadedTable(AlsaLoaded(), error);
}

const SndfileLibrary* LoadSndfile(std::string* error) {
    return LoadedTable(SndfileLoaded(), error);
}

const SoxrLibrary* LoadSoxr(std::string* error) {
    return LoadedTable(SoxrLoaded(), error);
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

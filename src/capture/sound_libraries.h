#pragma once

#include <alsa/asoundlib.h>
#include <portaudio.h>
#include <sndfile.h>
#include <soxr.h>

#include <string>

#include "loader/library_loader.h"

namespace vx {

// PortAudio, ALSA, libsndfile and libsoxr are not linked: they and what they pull in (JACK,
// Berkeley DB, FLAC, Vorbis, Opus, MPEG, OpenMP) are loaded when a sound card, a recording or a
// conversion is first used, so the launcher and a window on the simulated tube never load them,
// and a window on a sound card loads no codec. The functions used, by their own names.
// clang-format off
#define VX_PORTAUDIO_FUNCTIONS(X) \
    X(Pa_Initialize)              \
    X(Pa_Terminate)               \
    X(Pa_GetErrorText)            \
    X(Pa_GetDeviceCount)          \
    X(Pa_GetDeviceInfo)           \
    X(Pa_GetHostApiInfo)          \
    X(Pa_IsFormatSupported)       \
    X(Pa_OpenStream)              \
    X(Pa_StartStream)             \
    X(Pa_IsStreamActive)          \
    X(Pa_GetStreamInfo)           \
    X(Pa_AbortStream)             \
    X(Pa_CloseStream)

#define VX_ALSA_FUNCTIONS(X)          \
    X(snd_config_update)              \
    X(snd_config_update_free_global)  \
    X(snd_config_search)              \
    X(snd_config_get_string)          \
    X(snd_config_delete)              \
    X(snd_config_iterator_first)      \
    X(snd_config_iterator_next)       \
    X(snd_config_iterator_end)        \
    X(snd_config_iterator_entry)      \
    X(snd_lib_error_set_handler)

#define VX_SNDFILE_FUNCTIONS(X) \
    X(sf_open)                  \
    X(sf_open_fd)               \
    X(sf_close)                 \
    X(sf_command)               \
    X(sf_error)                 \
    X(sf_error_number)          \
    X(sf_strerror)              \
    X(sf_read_raw)              \
    X(sf_readf_short)           \
    X(sf_readf_float)

#define VX_SOXR_FUNCTIONS(X) \
    X(soxr_create)           \
    X(soxr_process)          \
    X(soxr_delete)           \
    X(soxr_io_spec)          \
    X(soxr_quality_spec)     \
    X(soxr_runtime_spec)
// clang-format on

struct PortAudioLibrary {
    VX_PORTAUDIO_FUNCTIONS(VX_LIBRARY_FIELD)
};

struct AlsaLibrary {
    VX_ALSA_FUNCTIONS(VX_LIBRARY_FIELD)
    snd_config_t** config = nullptr;  // ALSA's global configuration, `snd_config`
};

struct SndfileLibrary {
    VX_SNDFILE_FUNCTIONS(VX_LIBRARY_FIELD)
};

struct SoxrLibrary {
    VX_SOXR_FUNCTIONS(VX_LIBRARY_FIELD)
};

// Loads the library once (later calls give the first answer); null, with `error` (when given)
// saying which package to install, when it is missing or lacks a function. PortAudio and ALSA
// are loaded into the global scope, so their message hooks (JACK's among them) can be found.
const PortAudioLibrary* LoadPortAudio(std::string* error);
const AlsaLibrary* LoadAlsa(std::string* error);
const SndfileLibrary* LoadSndfile(std::string* error);
const SoxrLibrary* LoadSoxr(std::string* error);

// After a successful load.
const PortAudioLibrary& PortAudioApi();
const AlsaLibrary& AlsaApi();
const SndfileLibrary& SndfileApi();
const SoxrLibrary& SoxrApi();

}  // namespace vx

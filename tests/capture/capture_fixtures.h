#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "present/meter.h"

namespace vx::test {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vx-cap-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Sets an environment variable for its lifetime and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Writes interleaved float samples (full scale ±1) as a sound file of the given format.
inline void WriteSound(const std::string& path, int format, int rate, int channels,
                       const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(f);
}

// Drains `device` into `meter` as the window does, until `until` holds or `timeout` passes.
template <typename Done>
bool DrainUntil(CaptureDevice& device, Meter& meter, std::chrono::milliseconds timeout, Done until,
                std::vector<DrainResult>* results = nullptr) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!until()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{device.EventFd(), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 200)));
        const DrainResult r = device.Drain(meter);
        if (results) results->push_back(r);
    }
    return true;
}

}  // namespace vx::test

namespace vx::test {

// Writes interleaved 16-bit samples as they stand.
inline void WriteShorts(const std::string& path, int format, int rate, int channels,
                        const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_short(f, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(f);
}

}  // namespace vx::test

#include "support/recording_window.h"

namespace vx::test {

// A recording window that also keeps every block the engine finished, in order: the detector
// tells of each scanned block once. With no DC offset and no inversion the conditioned block is
// the captured one.
class BlockTapWindow : public RecordingWindow, public MeasurementListener {
  public:
    explicit BlockTapWindow(Meter& meter) : meter_(meter) { meter_.events.AttachAddition(this); }
    ~BlockTapWindow() override { meter_.events.Detach(this); }
    void OnBlockScanned(const BlockScanned&) override {
        const auto& b = meter_.block;
        blocks.emplace_back(b.bytes.begin(), b.bytes.begin() + b.byteCount);
    }
    // The first `count` blocks end to end.
    std::vector<uint8_t> Joined(size_t count) const {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < count && i < blocks.size(); ++i) {
            out.insert(out.end(), blocks[i].begin(), blocks[i].end());
        }
        return out;
    }
    std::vector<std::vector<uint8_t>> blocks;

  private:
    Meter& meter_;
};

// The device whose name is `name`, -1 when it is not listed.
inline int32_t FindDevice(const CaptureDevice& device, const std::string& name) {
    for (int32_t i = 0; i < static_cast<int32_t>(device.DeviceCount()); ++i) {
        if (device.DeviceName(i) == name) return i;
    }
    return -1;
}

inline constexpr const char* kSystemAlsaConf = "/usr/share/alsa/alsa.conf";

}  // namespace vx::test

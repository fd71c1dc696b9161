/*
 * Puts a CaptureDevice behind the InputDevice interface, so the window can work with sound cards,
 * recordings and the simulator alike. Most calls pass straight through to the one device held; the
 * listing of names, the draining and the test for a live source add steps of their own.
 */
#include "app/input_device.h"

#include "app/device_census.h"

namespace vx {

namespace {

class CaptureInput final : public InputDevice {
  public:
    CaptureInput(const std::string& recording, const CaptureOptions& options)
        : device_(options), recording_(recording) {
        // Done at construction, so the recording is chosen before a caller can count or open
        // devices.
        if (!recording.empty()) device_.SelectRecording(recording);
    }

    uint32_t DeviceCount() const override { return device_.DeviceCount(); }
    std::vector<std::string> DeviceNamesNow(const std::string& lister) override {
        // A closed device counts again in place. An open one leaves that to the lister program,
        // and if there is none or it fails, the names known so far are returned.
        if (!device_.IsOpen()) {
            device_.RefreshDevices();
        } else if (!lister.empty()) {
            std::vector<std::string> extra;
            // The lister is a separate process and knows nothing of the recording, so it is told,
            // or its list would lack that entry.
            if (!recording_.empty()) extra = {"--input", recording_};
            if (auto names = ListDevicesWith(lister, extra)) return *names;
        }
        std::vector<std::string> names;
        for (uint32_t i = 0; i < device_.DeviceCount(); ++i)
            names.push_back(device_.DeviceName(static_cast<int32_t>(i)));
        return names;
    }
    std::string DeviceName(int32_t index) const override { return device_.DeviceName(index); }
    int32_t RecordingIndex() const override { return device_.RecordingIndex(); }
    bool OpenDevice(int32_t index) override { return device_.OpenDevice(index); }
    std::string LastOpenError() const override { return device_.LastOpenError(); }
    std::string ConversionNote() const override { return device_.ConversionNote(); }
    int EventFd() const override { return device_.EventFd(); }
    DrainResult Drain(Meter& meter) override {
        DrainResult drained = device_.Drain(meter);
        // A loss is shown only when there is a text for it and the meter has a window; the result
        // goes back unchanged either way.
        if (drained.lossStatus && meter.window)
            meter.window->ShowStatus(StatusField::LostSamples, *drained.lossStatus);
        return drained;
    }
    bool ReopenDevice(Meter& meter, int32_t index) override {
        return device_.ReopenDevice(meter, index);
    }
    void CloseDevice() override { device_.CloseDevice(); }
    bool IsOpen() const override { return device_.IsOpen(); }
    bool IsLive() const override {
        // The kind is looked up even while nothing is open, but counts only together with IsOpen.
        const DeviceKind kind = device_.KindOf(device_.OpenIndex());
        return device_.IsOpen() && (kind == DeviceKind::SoundCard || kind == DeviceKind::Simulator);
    }
    uint64_t BlocksDelivered() const override { return device_.Stats().blocksDelivered; }
    CaptureStats Stats() const override { return device_.Stats(); }
    std::string RecordingError() const override { return device_.RecordingError(); }
    void SetBlockTap(CaptureDevice::BlockTap tap) override { device_.SetBlockTap(std::move(tap)); }

  private:
    CaptureDevice device_;
    std::string recording_;
};

}  // namespace

std::unique_ptr<InputDevice> MakeCaptureInput(const std::string& recording) {
    return MakeCaptureInput(recording, CaptureOptionsFromEnvironment());
}

std::unique_ptr<InputDevice> MakeCaptureInput(const std::string& recording,
                                              const CaptureOptions& options) {
    return std::make_unique<CaptureInput>(recording, options);
}

}  // namespace vx

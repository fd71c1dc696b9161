#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "present/meter.h"

namespace vx {

// What the main window needs of the device layer. The real one is CaptureDevice; tests put a
// scripted device here that delivers made blocks when told to.
class InputDevice {
  public:
    virtual ~InputDevice() = default;

    virtual uint32_t DeviceCount() const = 0;
    // The device names counted anew, as the settings dialog shows them (a sound card plugged in
    // since appears). While a device is open the layer cannot count again itself, so `lister`
    // is run with --list-devices; empty, or when that fails, the present list is given.
    virtual std::vector<std::string> DeviceNamesNow(const std::string& lister) = 0;
    // Empty for a number that names no device.
    virtual std::string DeviceName(int32_t index) const = 0;
    // -1 when no recording is listed.
    virtual int32_t RecordingIndex() const = 0;

    virtual bool OpenDevice(int32_t index) = 0;
    // Why the last open failed (a recording: the file and the reason); may be empty.
    virtual std::string LastOpenError() const = 0;
    // How an opened recording is converted, to be said once; empty when it is not.
    virtual std::string ConversionNote() const = 0;
    // Readable while blocks or the open notification wait; -1 when there is none.
    virtual int EventFd() const = 0;
    // The open notification, then every waiting block through the engine, in order.
    virtual DrainResult Drain(Meter& meter) = 0;
    virtual bool ReopenDevice(Meter& meter, int32_t index) = 0;
    virtual void CloseDevice() = 0;
    virtual bool IsOpen() const = 0;
    // The open device is a sound card or the simulated tube, which never run out of sound (a
    // recording's end is told by Drain instead).
    virtual bool IsLive() const = 0;
    // Blocks that reached the engine since the last open.
    virtual uint64_t BlocksDelivered() const = 0;
    // What the device lost since the last open.
    virtual CaptureStats Stats() const = 0;
    virtual std::string RecordingError() const = 0;
    // Sees every block as the device gives it, before the engine; an empty tap sees nothing.
    virtual void SetBlockTap(CaptureDevice::BlockTap tap) = 0;
};

// The device layer itself, with `recording` (if not empty) listed as the last input device.
std::unique_ptr<InputDevice> MakeCaptureInput(const std::string& recording);
std::unique_ptr<InputDevice> MakeCaptureInput(const std::string& recording,
                                              const CaptureOptions& options);

}  // namespace vx

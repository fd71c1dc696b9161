#pragma once

#include <memory>
#include <string>

#include "app/spectrum_window.h"
#include "cli/command_line.h"

namespace vx {

// The Spectrum window for the command line's input: `--input FILE` at its own rate (played at
// real time), else the sound card `--device` or `device` names, with `--rate`,
// `--probe-channel`, `--channels`, `--calibration` and `--spectrum-shape`. Null with `error`
// when one of them cannot be used.
std::unique_ptr<SpectrumWindow> OpenSpectrumWindow(const CommandLine& cl, int32_t device,
                                                   std::string* error);

// `vextrion --spectrum` without --headless: the Spectrum window alone, until it is closed.
int RunSpectrumWindow(const CommandLine& cl);

}  // namespace vx

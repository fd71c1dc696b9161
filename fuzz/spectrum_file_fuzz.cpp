// Bytes as a spectrum file from another program or edited by hand: what --background and the
// Spectrum window read back. The first byte picks the format.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "spectrum/spectrum_file.h"

namespace {

// Ends the process with abort() instead of assert, so a broken rule still stops the fuzzer in a
// build with NDEBUG.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "spectrum file fuzz: %s\n", what);
    std::abort();
}

// Applied to the foreground, and to the background when the record has one. It asks for finite
// numbers, not plausible ones: a calibration of all zeros passes.
void CheckSpectrum(const vx::Spectrum& s) {
    Check(!s.counts.empty(), "a spectrum of no channels");
    // The bound is inclusive: 1,048,577 channels pass, one more aborts.
    Check(s.counts.size() <= (1u << 20) + 1, "more channels than any probe gives");
    for (double t : {s.realSeconds, s.liveSeconds})
        Check(std::isfinite(t) && t >= 0, "a time that is not one");
    // NaN and infinity are refused here because they would spread into every energy worked out
    // from the coefficients.
    for (double c : s.calibration.coefficients)
        Check(std::isfinite(c), "a calibration not a number");
    for (const vx::CalibrationPoint& p : s.calibration.points)
        Check(std::isfinite(p.channel) && std::isfinite(p.energyKeV), "a point not a number");
}

using Reader = bool (*)(const std::string&, vx::SpectrumRecord*, std::string*);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no format to pick, and size - 1 below would wrap round to a
    // huge length.
    if (size == 0) return 0;
    // The order must match the cases of the switch below, or a record would be written in one
    // format and read back as another.
    static const Reader kReaders[] = {vx::ReadN42, vx::ReadNpes, vx::ReadSpe, vx::ReadCsv};
    // A first byte of 6 gives 6 % 4 = 2, which is ReadSpe here and SpeText below.
    const size_t format = data[0] % 4;
    // The length is passed explicitly, so zero bytes inside the input stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    vx::SpectrumRecord record;
    std::string error;
    if (!kReaders[format](text, &record, &error)) {
        Check(!error.empty(), "refused without saying why");
        return 0;
    }
    CheckSpectrum(record.foreground);
    if (record.hasBackground) CheckSpectrum(record.background);

    // What was read is written back in the same format and reads the same.
    std::string again;
    // The SPE and CSV writers are given the foreground alone, which is why the comparison at the
    // end leaves the background out.
    switch (format) {
        case 0:
            again = vx::N42Text(record);
            break;
        case 1:
            again = vx::NpesText(record);
            break;
        case 2:
            again = vx::SpeText(record.foreground, record.deviceName);
            break;
        default:
            again = vx::CsvText(record.foreground);
            break;
    }
    vx::SpectrumRecord back;
    Check(kReaders[format](again, &back, &error), "our own text does not read back");
    // Compared exactly, without a tolerance: a writer that rounded a count it had read would fail
    // here.
    Check(back.foreground.counts == record.foreground.counts, "counts changed on the way back");
    return 0;
}

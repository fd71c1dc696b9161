// ANSI N42.42-2011 (IEC 62755): the instrument, the detector, the calibration, and one
// measurement for the spectrum and another for its background.
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "spectrum/file_checks.h"
#include "spectrum/spectrum_file.h"

namespace vx {

namespace {

constexpr const char* kNamespace = "http://physics.nist.gov/N42/2011/N42";

// 17 significant digits are enough for a double to read back as exactly the same value.
std::string Numbers(const std::vector<double>& values) {
    std::string text;
    char buffer[40];
    for (double v : values) {
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
        if (!text.empty()) text += ' ';
        text += buffer;
    }
    return text;
}

std::string Counts(const std::vector<uint64_t>& counts) {
    std::string text;
    for (uint64_t c : counts) {
        if (!text.empty()) text += ' ';
        text += std::to_string(c);
    }
    return text;
}

// `id` ties the parts together: it prefixes the spectrum's id and its calibration reference.
// AddCalibration must get the same `id`, or ReadN42 will find neither the coefficients nor the
// points.
void AddMeasurement(pugi::xml_node root, const char* id, const char* classCode, const Spectrum& s) {
    pugi::xml_node m = root.append_child("RadMeasurement");
    m.append_attribute("id") = id;
    m.append_child("MeasurementClassCode").text() = classCode;
    // An empty start time is replaced by the Unix epoch, so that the element is not left empty.
    m.append_child("StartDateTime").text() =
        s.startTime.empty() ? "1970-01-01T00:00:00Z" : s.startTime.c_str();
    m.append_child("RealTimeDuration").text() = DurationText(s.realSeconds).c_str();
    pugi::xml_node spectrum = m.append_child("Spectrum");
    spectrum.append_attribute("id") = (std::string(id) + "-Spectrum").c_str();
    spectrum.append_attribute("radDetectorInformationReference") = "RadDetectorInformation-1";
    // This is the same condition under which AddCalibration writes the element, so the reference
    // does not point at nothing.
    if (s.calibration.Calibrated())
        spectrum.append_attribute("energyCalibrationReference") =
            (std::string(id) + "-EnergyCalibration").c_str();
    spectrum.append_child("LiveTimeDuration").text() = DurationText(s.liveSeconds).c_str();
    pugi::xml_node data = spectrum.append_child("ChannelData");
    data.append_attribute("compressionCode") = "None";
    data.text() = Counts(s.counts).c_str();
}

// Writes up to two elements: the coefficients, which the spectrum refers to by id, and the fitted
// points. Without a calibration neither is written, even if there are points.
void AddCalibration(pugi::xml_node root, const std::string& id, const EnergyCalibration& cal) {
    if (!cal.Calibrated()) return;
    pugi::xml_node c = root.append_child("EnergyCalibration");
    c.append_attribute("id") = (id + "-EnergyCalibration").c_str();
    c.append_child("CoefficientValues").text() = Numbers(cal.coefficients).c_str();
    if (cal.points.empty()) return;
    // The points the coefficients were fitted to, as a calibration of their own.
    pugi::xml_node p = root.append_child("EnergyCalibration");
    // No spectrum refers to this id. ReadN42 rebuilds it from the measurement's id, so the suffix
    // must stay the same in both places.
    p.append_attribute("id") = (id + "-CalibrationPoints").c_str();
    std::vector<double> channels, energies;
    for (const CalibrationPoint& pt : cal.points) {
        channels.push_back(pt.channel);
        energies.push_back(pt.energyKeV);
    }
    // Energies and channels are two parallel lists; a point is recovered by its position in both,
    // so their order must match.
    p.append_child("EnergyValues").text() = Numbers(energies).c_str();
    p.append_child("ChannelValues").text() = Numbers(channels).c_str();
}

// At most one more than a spectrum may have, so a hostile file is refused, not held.
std::vector<double> ParseNumbers(const char* text) {
    // Numbers are split at white space, and reading ends at the first token that is not one: "5 7
    // x 9" gives 5 and 7. The one value allowed beyond kMostChannels is what lets ReadN42 notice
    // that there are too many.
    std::vector<double> v;
    std::istringstream in(text);
    double x;
    while (v.size() <= kMostChannels && in >> x) v.push_back(x);
    return v;
}

}  // namespace

// Writes the whole duration in seconds, to the microsecond: 90.5 becomes "PT90.500000S".
std::string DurationText(double seconds) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "PT%.6fS", seconds);
    return buffer;
}

// Returns seconds, or -1 for text that does not fit the form. Since a missing XML element reads as
// empty text, it also ends up as -1, which ReadN42 refuses.
double ParseDuration(const std::string& text) {
    // PT[nH][nM]n.nS, the forms N42 files use.
    if (text.size() < 3 || text.compare(0, 2, "PT") != 0) return -1;
    double total = 0;
    size_t at = 2;
    while (at < text.size()) {
        size_t used = 0;
        double v = 0;
        try {
            // stod reads the number at the start of the rest and reports its length in `used`; it
            // throws if there is none or it is out of range. "PT1H2M3.5S" adds up as 3600 + 120 +
            // 3.5 = 3723.5.
            v = std::stod(text.substr(at), &used);
        } catch (...) {
            return -1;
        }
        at += used;
        // A number must be followed by its unit, so "PT30" is refused.
        if (at >= text.size()) return -1;
        const char unit = text[at++];
        if (unit == 'H')
            total += v * 3600;
        else if (unit == 'M')
            total += v * 60;
        else if (unit == 'S')
            total += v;
        else
            return -1;
    }
    return total;
}

std::string N42Text(const SpectrumRecord& record) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("RadInstrumentData");
    root.append_attribute("xmlns") = kNamespace;
    root.append_child("RadInstrumentDataCreatorName").text() = "Vextrion";
    pugi::xml_node info = root.append_child("RadInstrumentInformation");
    info.append_attribute("id") = "RadInstrumentInformation-1";
    info.append_child("RadInstrumentManufacturerName").text() = "Unknown";
    info.append_child("RadInstrumentModelName").text() =
        record.deviceName.empty() ? "Sound-card spectrometer" : record.deviceName.c_str();
    info.append_child("RadInstrumentClassCode").text() =
        "Spectroscopic Personal Radiation Detector";
    pugi::xml_node version = info.append_child("RadInstrumentVersion");
    version.append_child("RadInstrumentComponentName").text() = "Software";
    version.append_child("RadInstrumentComponentVersion").text() = "Vextrion";
    pugi::xml_node detector = root.append_child("RadDetectorInformation");
    detector.append_attribute("id") = "RadDetectorInformation-1";
    detector.append_child("RadDetectorCategoryCode").text() = "Gamma";
    detector.append_child("RadDetectorKindCode").text() = "Other";
    // The names "Foreground" and "Background" must be the ones given to AddMeasurement below,
    // since the references are built from them.
    AddCalibration(root, "Foreground", record.foreground.calibration);
    if (record.hasBackground) AddCalibration(root, "Background", record.background.calibration);
    AddMeasurement(root, "Foreground", "Foreground", record.foreground);
    if (record.hasBackground) AddMeasurement(root, "Background", "Background", record.background);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool ReadN42(const std::string& text, SpectrumRecord* record, std::string* error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        *error = std::string("not XML: ") + parsed.description();
        return false;
    }
    // pugixml compares the name as written, prefix included, and the namespace itself is not
    // checked.
    const pugi::xml_node root = doc.child("RadInstrumentData");
    if (!root) {
        *error = "no RadInstrumentData: not an N42.42-2011 file";
        return false;
    }
    *record = {};
    // In pugixml a lookup on a missing node gives an empty node or empty text, so a file without
    // this element just leaves the name empty.
    record->deviceName =
        root.child("RadInstrumentInformation").child_value("RadInstrumentModelName");
    bool found = false;
    for (pugi::xml_node m : root.children("RadMeasurement")) {
        const std::string cls = m.child_value("MeasurementClassCode");
        // Any other class, or none at all, counts as the foreground.
        const bool background = cls == "Background";
        // The first usable measurement of each kind is taken and later ones are passed over.
        if (background ? record->hasBackground : found) continue;
        const pugi::xml_node sp = m.child("Spectrum");
        // A measurement without a spectrum does not use up its place; a later one of its kind can
        // still fill it.
        if (!sp) continue;
        Spectrum s;
        s.startTime = m.child_value("StartDateTime");
        s.realSeconds = ParseDuration(m.child_value("RealTimeDuration"));
        s.liveSeconds = ParseDuration(sp.child_value("LiveTimeDuration"));
        // Counts go through double, so "12.0" is accepted and "12.5" is not. The size is tested
        // before the push, so a 65537th value fails the read.
        for (double c : ParseNumbers(sp.child_value("ChannelData"))) {
            uint64_t count = 0;
            if (!CountFrom(c, &count) || s.counts.size() == kMostChannels) {
                *error = "a channel's count is not a whole number, or too many channels";
                return false;
            }
            s.counts.push_back(count);
        }
        const std::string calId = sp.attribute("energyCalibrationReference").value();
        for (pugi::xml_node c : root.children("EnergyCalibration")) {
            const std::string id = c.attribute("id").value();
            // The test for an empty reference matters: without it, a spectrum with no reference
            // would take the coefficients of a calibration that has no id.
            if (!calId.empty() && id == calId)
                s.calibration.coefficients = ParseNumbers(c.child_value("CoefficientValues"));
        }
        // Our own points: beside the coefficients, under the measurement's name.
        const std::string pointsId = std::string(m.attribute("id").value()) + "-CalibrationPoints";
        for (pugi::xml_node c : root.children("EnergyCalibration")) {
            if (pointsId != c.attribute("id").value()) continue;
            const std::vector<double> e = ParseNumbers(c.child_value("EnergyValues"));
            const std::vector<double> ch = ParseNumbers(c.child_value("ChannelValues"));
            // Pairs end with the shorter list: three energies and two channels give two points.
            for (size_t i = 0; i < e.size() && i < ch.size(); ++i)
                s.calibration.points.push_back({ch[i], e[i]});
        }
        // A measurement that has a spectrum but lacks a time or channels fails the whole file
        // instead of being skipped.
        if (s.realSeconds < 0 || s.liveSeconds < 0 || s.counts.empty()) {
            *error = "a measurement without its times or channels";
            return false;
        }
        if (background) {
            record->background = std::move(s);
            record->hasBackground = true;
        } else {
            record->foreground = std::move(s);
            found = true;
        }
    }
    // A background alone is not enough.
    if (!found) {
        *error = "no spectrum in the file";
        return false;
    }
    // stod accepts "inf" and "nan", and a NaN passes the test for negative times above; this last
    // check catches both.
    return PlausibleRecord(*record, error);
}

}  // namespace vx

"""Reads an N42.42-2011 file with the standard library alone and checks it against the CSV of
the same spectrum: channels, real and live time, calibration coefficients, the background."""
import csv
import re
import sys
import xml.etree.ElementTree as ET

NS = {"n": "http://physics.nist.gov/N42/2011/N42"}


def seconds(text):
    m = re.fullmatch(r"PT(?:(\d+(?:\.\d*)?)H)?(?:(\d+(?:\.\d*)?)M)?(\d+(?:\.\d*)?)S", text.strip())
    h, mi, s = (float(x) if x else 0.0 for x in m.groups())
    return h * 3600 + mi * 60 + s


def main(n42, csv_path):
    root = ET.parse(n42).getroot()
    assert root.tag == "{%s}RadInstrumentData" % NS["n"], root.tag
    cals = {c.get("id"): c for c in root.findall("n:EnergyCalibration", NS)}
    measurements = {m.findtext("n:MeasurementClassCode", namespaces=NS): m
                    for m in root.findall("n:RadMeasurement", NS)}
    fg = measurements["Foreground"]
    assert "Background" in measurements, "no background measurement"
    spectrum = fg.find("n:Spectrum", NS)
    counts = [int(x) for x in spectrum.findtext("n:ChannelData", namespaces=NS).split()]
    real = seconds(fg.findtext("n:RealTimeDuration", namespaces=NS))
    live = seconds(spectrum.findtext("n:LiveTimeDuration", namespaces=NS))
    cal = cals[spectrum.get("energyCalibrationReference")]
    coefficients = [float(x) for x in cal.findtext("n:CoefficientValues", namespaces=NS).split()]

    rows, meta = [], {}
    with open(csv_path, newline="") as f:
        for row in csv.reader(f):
            if row[0].startswith("#"):
                meta[row[0].lstrip("# ")] = row[1:]
            elif row[0] != "channel":
                rows.append(int(row[1]))
    assert counts == rows, "channels differ"
    assert abs(real - float(meta["real_time_s"][0])) < 1e-6, (real, meta["real_time_s"])
    assert abs(live - float(meta["live_time_s"][0])) < 1e-6, (live, meta["live_time_s"])
    assert coefficients == [float(x) for x in meta["calibration_coefficients"]], coefficients
    print("N42 read by xml.etree: %d channels, %d counts, real %.6f s, live %.6f s, E = %s"
          % (len(counts), sum(counts), real, live, coefficients))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

/*
 * Draws one data file into a PNG from the command line. RunPlotCommand picks the output path,
 * reads the measurement, renders it as a single series and writes the encoded bytes. Problems
 * found in the data go to stderr but do not stop the run as long as some rows were read.
 */
#include "app/plot_command.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cstdio>

#include "app/history_plot.h"
#include "app/history_texts.h"
#include "cli/language.h"
#include "history/history_list.h"
#include "log/regular_file.h"
#include "settings/dialog/ui_text.h"

namespace vx {

std::string DefaultPlotPath(const std::string& dataPath) {
    const size_t slash = dataPath.rfind('/');
    const size_t dot = dataPath.rfind('.');
    // Only a dot after the last slash starts an extension: "/a.b/data" becomes "/a.b/data.png",
    // while "/a/x.csv" becomes "/a/x.png".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? dataPath.substr(0, dot) : dataPath) + ".png";
}

int RunPlotCommand(const CommandLine& cl, int argc, char** argv) {
    // No display is needed, nor looked for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform as this object is built, so the variable has to be set before it.
    QGuiApplication app(argc, argv);
    if (LanguageNow(cl.language) == Language::English) InstallEnglishTexts();

    const std::string out = cl.plotOut.empty() ? DefaultPlotPath(cl.plotFile) : cl.plotOut;
    // A data file named x.png would get its own name as the default path, so this is checked
    // before anything is written.
    if (SameFile(out, cl.plotFile)) {
        std::fprintf(stderr, "vextrion: the picture %s would replace the data file itself\n",
                     out.c_str());
        return 1;
    }
    const PastMeasurement m = ReadPastMeasurement(cl.plotFile);
    for (const DataProblem& p : m.problems)
        std::fprintf(stderr, "vextrion: %s: %s\n", cl.plotFile.c_str(),
                     ProblemText(p).toUtf8().constData());
    if (m.data.rows.empty()) {
        std::fprintf(stderr, "vextrion: nothing to draw in %s\n", cl.plotFile.c_str());
        return 1;
    }
    // Trimming removes the joining space when the start text or the device is empty.
    const QString label = QString::fromStdString(m.startText + " " + m.device).trimmed();
    const std::vector<PlotSeries> series = {SeriesOf(m.data, PlotUnit::Cpm, label, SeriesColor(0))};
    const QImage image =
        RenderPlot(series, FitView(series, PlotUnit::Cpm), QSize(kPlotWidth, kPlotHeight));
    QByteArray png;
    QBuffer buffer(&png);
    // This reason stands when opening the buffer or encoding fails; WriteRegularFile is handed it
    // to put in its own.
    std::string why = "the picture cannot be encoded";
    // Only into a regular file of its own, as the log: never through a link, into a device
    // or a FIFO.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") ||
        !WriteRegularFile(out, std::string_view(png.constData(), static_cast<size_t>(png.size())),
                          &why)) {
        std::fprintf(stderr, "vextrion: cannot write %s: %s\n", out.c_str(), why.c_str());
        return 1;
    }
    // Only the path goes to stdout, so a script can take it from there.
    std::printf("%s\n", out.c_str());
    return 0;
}

}  // namespace vx

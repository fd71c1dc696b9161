#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/history_plot.h"
#include "history/history_list.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;

namespace vx {

class PlotWidget;

// The past measurements of the data folder, newest first, and a plot of the chosen ones,
// overlaid. Built only when the File menu asks for it; it reads the data files on a thread of
// its own, so the window stays answering however large they are, and never writes them.
class HistoryWindow final : public QWidget {
  public:
    // Asks where an export goes; an empty answer is no export. Tests put their own here.
    using SavePathChooser = std::function<QString(QWidget* owner, const QString& caption,
                                                  const QString& suggested, const QString& filter)>;

    explicit HistoryWindow(std::string dataFolder, QWidget* parent = nullptr);
    // Waits for a reading under way (it stops after the file it is at).
    ~HistoryWindow() override;

    // Reads the folder anew; the list shows it once it is read. A reload asked for meanwhile
    // reads again after it.
    void Reload();
    bool Loading() const { return loading_; }
    // Waits until the folder is read and shown.
    void WaitLoaded();
    // Selects the listed measurements at these rows (0 is the newest) and plots them.
    void SelectRows(const std::vector<int>& rows);
    void SetUnit(PlotUnit unit);
    // Every chosen measurement drawn from its own start, to compare measurements of other days.
    void SetAlignStarts(bool align);
    // Empty on success, otherwise why not.
    QString ExportPng(const QString& path);
    QString ExportCsv(const QString& path);

    QTreeWidget& list() { return *list_; }
    PlotWidget& plot() { return *plot_; }
    QLabel& notes() { return *notes_; }
    const std::vector<PastMeasurement>& measurements() const { return measurements_; }
    SavePathChooser chooser;

  private:
    // On the GUI thread, once the reader is done.
    void TakeLoaded();
    void ShowList();
    void ShowSelection();
    void AskAndExport(bool png);
    std::vector<const PastMeasurement*> Selected() const;
    bool IsDataFile(const QString& path) const;

    std::string dataFolder_;
    std::vector<PastMeasurement> measurements_;
    QTreeWidget* list_ = nullptr;
    PlotWidget* plot_ = nullptr;
    QComboBox* unit_ = nullptr;
    QCheckBox* align_ = nullptr;
    QLabel* notes_ = nullptr;

    std::thread reader_;
    std::atomic<bool> stop_ = false;
    std::mutex readMutex_;
    std::optional<std::vector<PastMeasurement>> read_;  // handed over by the reader
    bool loading_ = false;
    bool reloadWanted_ = false;
};

}  // namespace vx

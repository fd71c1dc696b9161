#pragma once

#include <QDialog>

#include "analysis/signal_analysis.h"

namespace vx {

// The signal analysis's report and picture; OK takes its proposal (when it has one).
class AnalysisDialog final : public QDialog {
  public:
    AnalysisDialog(const SignalAnalysis& analysis, const std::string& heading, QWidget* owner);
};

}  // namespace vx

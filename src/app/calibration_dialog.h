#pragma once

#include <QDialog>
#include <vector>

#include "spectrum/spectrum.h"

class QDoubleSpinBox;

namespace vx {

// The energy of the peak picked in the spectrum: typed, or chosen from the well-known lines.
// OK adds the point to those given; "Forget the points" (Reset) empties them.
class CalibrationDialog final : public QDialog {
  public:
    CalibrationDialog(double channel, const std::vector<CalibrationPoint>& points, QWidget* owner);

    CalibrationPoint Point() const;
    bool ForgetAll() const { return forget_; }

  private:
    double channel_;
    QDoubleSpinBox* energy_;
    bool forget_ = false;
};

}  // namespace vx

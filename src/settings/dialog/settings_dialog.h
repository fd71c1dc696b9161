#pragma once

#include <QDialog>
#include <map>

#include "present/meter.h"
#include "settings/dialog_controls.h"

class QTabWidget;
class QAbstractButton;

namespace vx {

// "SETTINGmain": the tabbed settings dialog. Created anew at each opening from the record as it
// stands; OK applies the controls, Cancel and the close box apply nothing more, and the Tone/Pulse
// options and "Default" act at once. The caller runs it with exec() and syncs the main window's
// controls afterwards, whichever way it ended.
class SettingsDialog final : public QDialog, private DialogControls {
  public:
    SettingsDialog(Meter& meter, DialogHost& host, QWidget* parent = nullptr);

    // The tab control and a control by its template id, for the program's tests.
    QTabWidget* tabs() const { return tabs_; }
    QWidget* control(DialogControl id) const;
    QAbstractButton* button(int id) const;

  private:
    void SetText(DialogControl c, std::string_view text) override;
    std::string Text(DialogControl c) const override;
    void SetChecked(DialogControl c, bool checked) override;
    bool IsChecked(DialogControl c) const override;
    void SetEntries(DialogControl c, const std::vector<std::string>& entries) override;
    void SetSelection(DialogControl c, int index) override;
    int Selection(DialogControl c) const override;
    void SetEnabled(DialogControl c, bool enabled) override;

    void OnOk();

    Meter& meter_;
    DialogHost& host_;
    QTabWidget* tabs_ = nullptr;
    std::map<int, QWidget*> controls_;
};

}  // namespace vx

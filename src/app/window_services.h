#pragma once

#include <string>
#include <string_view>

#include "present/window_ops.h"

class QDialog;
class QWidget;

namespace vx {

// Shows a modal message box and returns when it is closed; tests put a recorder here so that no
// test waits on a real dialog. `owner` is null for a box shown without the main window.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual void Show(QWidget* owner, std::string_view text, std::string_view caption,
                      MessageIcon icon) = 0;
};

// Hands a file to the desktop's viewer. False when no program could be started to open it
// (no desktop opener installed); what the viewer does with it is not known.
class FileViewer {
  public:
    virtual ~FileViewer() = default;
    virtual bool Open(const std::string& path) = 0;
};

// Runs a modal dialog (the settings dialog, the About box) and returns when it has ended; tests
// put one here that works the dialog's buttons instead of waiting on it.
class DialogRunner {
  public:
    virtual ~DialogRunner() = default;
    virtual void Run(QDialog& dialog) = 0;
};

// exec(): a nested event loop, so capture goes on while the dialog is open.
class ExecDialogRunner final : public DialogRunner {
  public:
    void Run(QDialog& dialog) override;
};

// QMessageBox, modal, in its own nested event loop (capture goes on meanwhile).
class QtMessagePresenter final : public MessagePresenter {
  public:
    void Show(QWidget* owner, std::string_view text, std::string_view caption,
              MessageIcon icon) override;
};

// QDesktopServices with a file URL: the desktop's "open", never a shell command line.
class DesktopFileViewer final : public FileViewer {
  public:
    bool Open(const std::string& path) override;
};

// The caption a message box without one of its own gets.
inline constexpr std::string_view kDefaultMessageCaption = "Error";

}  // namespace vx

#pragma once

#include <array>
#include <functional>

#include "app/control_table.h"

class QFont;
class QWidget;

namespace vx {

// Notification codes a control's command carries, as the command handler matches them.
enum NotifyCode : int {
    kNotifyClicked = 0,
    kNotifyEditUpdate = 1024,  // the edit is about to show changed text
    kNotifySelChange = 1,      // the user chose another entry of a drop-down list
};

// A command from a control or the menu: its id and notification code.
using CommandHandler = std::function<void(int id, int code)>;
// The trackbar's thumb was dragged to `position`.
using ScrollHandler = std::function<void(int position)>;

// The thirty child controls, by creation row and by name.
struct MainControls {
    std::array<QWidget*, kControlCount> rows{};
    std::array<QWidget*, static_cast<size_t>(Control::Count)> named{};

    QWidget* operator[](Control c) const { return named[static_cast<size_t>(c)]; }
};

// Creates the controls of kControlTable as children of `client`, in table order, each with the
// font but the trackbar; wires their notifications to `onCommand` and `onScroll`. Frames and
// labels let the pointer through to `client`, as the scope's mouse handling needs.
MainControls CreateMainControls(QWidget* client, const QFont& font, const CommandHandler& onCommand,
                                const ScrollHandler& onScroll);

}  // namespace vx

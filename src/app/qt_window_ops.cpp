/*
 * Carries out the window operations on the real Qt widgets. Each call looks its control up in
 * controls_ and casts it to the widget kinds it can serve; a missing or unsuitable control is
 * ignored, or reads as empty, unchecked or -1. Timers are made on first use and kept by id, and
 * status fields are kept in a map from which the whole line is rebuilt. As it touches widgets
 * directly, it must run on the GUI thread.
 */
#include "app/qt_window_ops.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

#include "settings/dialog/ui_text.h"

namespace vx {

namespace {

// Controls show line feeds; the records' carriage returns are not for the screen.
QString ScreenText(std::string_view text) {
    QString s = UiText(text);
    s.remove(QLatin1Char('\r'));
    return s;
}

void SetEditText(QPlainTextEdit* edit, const QString& text) {
    QScrollBar* bar = edit->verticalScrollBar();
    // Read before the text is replaced, since setPlainText resets the scroll position. A text too
    // short to scroll has value and maximum 0 and so counts as being at the end.
    const bool followEnd = bar->value() >= bar->maximum();
    const int keep = bar->value();
    edit->setPlainText(text);
    // A reader who scrolled back keeps the place; otherwise the newest record stays in view.
    bar->setValue(followEnd ? bar->maximum() : keep);
}

}  // namespace

QtWindowOps::QtWindowOps(QWidget* owner, const MainControls& controls, QLabel* statusLine,
                         MessagePresenter& messages, FileViewer& viewer, Hooks hooks)
    : owner_(owner),
      controls_(controls),
      statusLine_(statusLine),
      messages_(messages),
      viewer_(viewer),
      hooks_(std::move(hooks)) {}

// Defined here, where QTimer is a complete type: the header only declares it, and the map of
// unique_ptr needs the full type to delete its timers.
QtWindowOps::~QtWindowOps() = default;

void QtWindowOps::SetText(Control control, std::string_view text) {
    QWidget* w = controls_[control];
    if (!w) return;
    const QString s = ScreenText(text);
    // The widget's class decides which property holds the text; Text below reads the same property
    // back.
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        box->setTitle(s);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(s);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        SetEditText(edit, s);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        // Only the user's typing reaches the settings: the program's own value is set already.
        line->setText(s);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(s);
    }
}

std::string QtWindowOps::Text(Control control, int maxChars) const {
    QWidget* w = controls_[control];
    // A limit of zero or less gives an empty string, so the count below is never negative.
    if (!w || maxChars <= 0) return {};
    QString s;
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        s = box->title();
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        s = label->text();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        s = edit->toPlainText();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        s = line->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        s = button->text();
    }
    // Counted in characters, not UTF-16 units.
    const QList<uint> chars = s.toUcs4();
    // Cutting by UTF-16 units could split a surrogate pair. With maxChars 3, "µSv/h" gives "µSv".
    const qsizetype n = std::min<qsizetype>(chars.size(), maxChars);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), n).toStdString();
}

void QtWindowOps::SetEnabled(Control control, bool enabled) {
    if (QWidget* w = controls_[control]) w->setEnabled(enabled);
}

void QtWindowOps::SetChecked(Control control, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(controls_[control]);
    if (!button) return;
    // Setting one button's mark leaves its partner alone, as a check message does.
    const bool exclusive = button->autoExclusive();
    // While the button is exclusive, Qt would uncheck its siblings on true and refuse to uncheck
    // the marked button on false.
    button->setAutoExclusive(false);
    button->setChecked(checked);
    // Put back so that a user's click moves the mark between the buttons again.
    button->setAutoExclusive(exclusive);
}

bool QtWindowOps::IsChecked(Control control) const {
    auto* button = qobject_cast<QAbstractButton*>(controls_[control]);
    return button && button->isChecked();
}

// An index outside the list clears the selection: with three entries, 0 to 2 select and 3 or -1
// leave none.
void QtWindowOps::SetSelection(Control control, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(controls_[control]))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// -1 means either that nothing is selected or that the control is not a combo box.
int QtWindowOps::Selection(Control control) const {
    auto* combo = qobject_cast<QComboBox*>(controls_[control]);
    return combo ? combo->currentIndex() : -1;
}

void QtWindowOps::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                              bool owned) {
    // A count and not a flag: the nested event loop of one box can open a second, and closing that
    // one must not hide that the first is still open.
    ++openBoxes_;
    messages_.Show(owned ? owner_ : nullptr, text, caption, icon);
    --openBoxes_;
}

void QtWindowOps::RequestRepaint(RepaintArea area) {
    if (hooks_.onRepaint) hooks_.onRepaint(area);
}

// Starting a timer that already runs restarts it with the new period.
void QtWindowOps::StartTimer(int id, int periodMs) {
    auto& timer = timers_[id];
    if (!timer) {
        // Made and connected once per id, so a restart does not add a second connection and double
        // the ticks. The lambda holds `this`, which is sound because timers_ destroys the timers
        // along with this object.
        timer = std::make_unique<QTimer>();
        // Qt may shift a coarse timer's ticks by about 5% of the period, so they are no measure of
        // time.
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
            if (hooks_.onTimer) hooks_.onTimer(id);
        });
    }
    timer->start(periodMs);
}

void QtWindowOps::StopTimer(int id) {
    auto it = timers_.find(id);
    // The stopped timer stays in the map for the next start; an id never started does nothing.
    if (it != timers_.end()) it->second->stop();
}

int QtWindowOps::TimerPeriod(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive() ? it->second->interval() : -1;
}

void QtWindowOps::OpenWithShell(const std::string& path) {
    // Nothing would happen on the screen: the status line says why.
    if (viewer_.Open(path))
        ShowStatus(StatusField::Viewer, "");
    else
        ShowStatus(StatusField::Viewer,
                   "Cannot open " + path + ": no desktop program to open files (xdg-open)");
}

void QtWindowOps::ShowStatus(StatusField field, std::string_view text) {
    // An empty text removes the field, so status_ holds only fields with something to say, and the
    // alarm test below can go by presence alone.
    if (text.empty())
        status_.erase(field);
    else
        status_[field] = std::string(text);
    // The field is recorded even when there is no label to show it.
    if (!statusLine_) return;
    QString line;
    // The map is sorted by field, so the parts keep their places whatever order they were set in.
    for (const auto& [f, t] : status_) {
        if (!line.isEmpty()) line += QStringLiteral("   |   ");
        line += UiMessage(t);
    }
    statusLine_->setText(line);
    // An active alarm turns the whole line red.
    const bool alarm = status_.count(StatusField::Alarm) > 0;
    // Without an alarm the empty style sheet takes the red away again.
    statusLine_->setStyleSheet(
        alarm ? QStringLiteral("QLabel { color: #d00000; font-weight: bold; }") : QString());
}

}  // namespace vx

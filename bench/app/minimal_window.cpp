// The reference for the window benchmark: the least a Qt Widgets program that shows a live
// picture does. One window of the main window's size, titled "Minimal Qt window", repainting a
// small area with a line of text ten times a second, as the main window repaints its scope.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Redrawn final : public QWidget {
  public:
    Redrawn() {
        setWindowTitle(QStringLiteral("Minimal Qt window"));
        resize(420, 470);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            ++frame_;
            update(15, 20, 176, 96);
        });
        timer_.start(100);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(15, 20, 176, 96, Qt::black);
        p.setPen(Qt::green);
        p.drawLine(15, 68, 15 + frame_ % 176, 20 + frame_ % 96);
        p.drawText(20, 40, QString::number(frame_));
    }

  private:
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Redrawn window;
    window.show();
    return QApplication::exec();
}

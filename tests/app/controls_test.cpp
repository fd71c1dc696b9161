// The condition controls, the zoom buttons, the scope under the pointer and the graph's trackbar.
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include "app/client_area.h"
#include "display/trend_graph.h"
#include "support/signals.h"
#include "window_fixture.h"

namespace vx::test {
namespace {

class ControlsTest : public WindowTest {
  protected:
    void SetUp() override { ASSERT_EQ(StartUp(), StartupResult::Capturing); }

    QLineEdit* FactorEdit() {
        return qobject_cast<QLineEdit*>(window->controls()[Control::FactorEdit]);
    }
    // The pointer as the window system delivers it, so that the control under it is found.
    void Pointer(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* target = window->client().childAt(at);
        if (!target) target = &window->client();
        const QPoint local = target->mapFrom(&window->client(), at);
        QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
};

struct FactorCase {
    const char* typed;
    int32_t factor;
};

class FactorEditTest : public ControlsTest, public ::testing::WithParamInterface<FactorCase> {};

INSTANTIATE_TEST_SUITE_P(Typed, FactorEditTest,
                         ::testing::Values(FactorCase{"330", 330}, FactorCase{"0", 1},
                                           FactorCase{"", 1}, FactorCase{"abc", 1},
                                           FactorCase{"-5", 1}, FactorCase{"12ab", 12},
                                           FactorCase{"1234567890", 123456789}));

TEST_P(FactorEditTest, TypingSetsTheConversionFactorAndLeavesTheText) {
    QLineEdit* edit = FactorEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(GetParam().typed));
    EXPECT_EQ(window->meter().settings.conversionFactor, GetParam().factor);
    EXPECT_EQ(edit->text(), QString::fromLatin1(GetParam().typed));
}

TEST_F(ControlsTest, TheProgramsOwnWriteIntoTheFactorEditIsNotReadBack) {
    // The program writes the value it holds; only the user's typing sets the factor.
    window->meter().settings.conversionFactor = 330;
    window->ops().SetText(Control::FactorEdit, "0");
    EXPECT_EQ(window->meter().settings.conversionFactor, 330);
    window->ops().SetText(Control::FactorEdit, "2147483647");
    EXPECT_EQ(window->meter().settings.conversionFactor, 330);
}

TEST_F(ControlsTest, ChoosingATargetCountSetsItButSelectingFromTheProgramDoesNot) {
    auto* combo = qobject_cast<QComboBox*>(window->controls()[Control::TargetCountCombo]);
    window->ops().SetSelection(Control::TargetCountCombo, 6);
    EXPECT_EQ(window->meter().settings.fixedCountTarget, 100);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), 5);
    EXPECT_EQ(window->meter().settings.fixedCountTarget, 500);
}

TEST_F(ControlsTest, PulseShapeRadiosSetTheShapeAndMoveTheirMark) {
    Click(Control::ToneRadio);
    EXPECT_EQ(window->meter().settings.pulseShape, PulseShape::Tone);
    EXPECT_TRUE(window->ops().IsChecked(Control::ToneRadio));
    EXPECT_FALSE(window->ops().IsChecked(Control::PulseRadio));
    Click(Control::PulseRadio);
    EXPECT_EQ(window->meter().settings.pulseShape, PulseShape::Pulse);
    EXPECT_FALSE(window->ops().IsChecked(Control::ToneRadio));
}

TEST_F(ControlsTest, ZoomButtonsStepTheMagnificationAndDisableAtTheEnds) {
    Click(Control::ZoomInButton);
    EXPECT_EQ(window->meter().settings.amplitudeZoom, 3.0);
    for (int i = 0; i < 3; ++i) Click(Control::ZoomInButton);
    EXPECT_EQ(window->meter().settings.amplitudeZoom, 10.0);
    EXPECT_FALSE(Enabled(Control::ZoomInButton));
    Click(Control::ZoomOutButton);
    EXPECT_EQ(window->meter().settings.amplitudeZoom, 5.0);
    EXPECT_TRUE(Enabled(Control::ZoomInButton));
}

TEST_F(ControlsTest, DraggingInTheScopeSetsTheThresholdThroughTheFramesAbove) {
    // (100, 45) lies inside the scope's frame and the title frame; both let the pointer through.
    Pointer(QEvent::MouseButtonPress, {100, 45}, Qt::LeftButton, Qt::LeftButton);
    Pointer(QEvent::MouseMove, {100, 45}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window->meter().settings.triggerThreshold, 7848);
    // Without the left button a move changes nothing.
    Pointer(QEvent::MouseMove, {100, 30}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window->meter().settings.triggerThreshold, 7848);
    Pointer(QEvent::MouseButtonRelease, {100, 45}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ControlsTest, ADragHeldByTheScopeChangesNothingOverTheZoomButtons) {
    // The client keeps the pointer from the press on, but where a button lies the pointer is
    // the button's: the marker column under "+" and "-" sets no offset.
    Pointer(QEvent::MouseButtonPress, {200, 60}, Qt::LeftButton, Qt::LeftButton);
    Pointer(QEvent::MouseMove, {200, 60}, Qt::NoButton, Qt::LeftButton);
    const int16_t offset = window->meter().settings.dcOffset;
    EXPECT_EQ(offset, 2730);
    for (const QPoint over : {QPoint(200, 25), QPoint(200, 110)}) {
        QMouseEvent move(QEvent::MouseMove, over, window->client().mapToGlobal(over), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window->client(), &move);
        EXPECT_EQ(window->meter().settings.dcOffset, offset);
    }
    Pointer(QEvent::MouseButtonRelease, {200, 60}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ControlsTest, RightButtonInTheMarkerColumnFlipsThePolarity) {
    Pointer(QEvent::MouseButtonPress, {200, 60}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(window->meter().settings.polarityInverted, 1);
    Pointer(QEvent::MouseButtonPress, {191, 60}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(window->meter().settings.polarityInverted, 1);
}

TEST_F(ControlsTest, OnlyDraggingTheThumbScrollsTheGraph) {
    auto* slider = qobject_cast<QSlider*>(window->controls()[Control::GraphScrollBar]);
    slider->setValue(300);  // a key or a click beside the thumb
    EXPECT_EQ(window->trend().scrollOffset(), 0);
    slider->setSliderDown(true);
    slider->setSliderPosition(1110);
    slider->setSliderDown(false);
    EXPECT_EQ(window->trend().scrollOffset(), 1110);
}

TEST_F(ControlsTest, PaintingShowsTheScopeTheGraphAndTheStrip) {
    Feed(QuietBlock(), 1);
    const QImage shot = window->client().grab().toImage();
    // Scope background, then the graph grid's navy plot area and the strip's grey.
    EXPECT_EQ(shot.pixel(100, 30) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(shot.pixel(40 + 5, 135 + 100) & 0xFFFFFF, 0x000080u);
    EXPECT_EQ(shot.pixel(14 + 2, 135 + 100) & 0xFFFFFF, 0xC0C0C0u);
    // A quiet block's trace runs along the zero line, and the threshold line above it.
    EXPECT_EQ(shot.pixel(100, 68) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(shot.pixel(100, 45) & 0xFFFFFF, 0x7FC8C8u);
}

TEST_F(ControlsTest, TheMarkerColumnsRepaintsLeaveTheZoomButtonsAlone) {
    // The buttons paint every pixel of theirs; the column under them needs no repaint, and the
    // rest of it does.
    const QRegion marker = window->client().AreaRegion(RepaintArea::ScopeMarker);
    for (const Control c : {Control::ZoomInButton, Control::ZoomOutButton})
        EXPECT_FALSE(marker.intersects(window->controls()[c]->geometry()));
    EXPECT_EQ(marker.boundingRect(), ClientArea::AreaRect(RepaintArea::ScopeMarker));
    EXPECT_TRUE(marker.contains(QPoint(198, 60)));
    EXPECT_EQ(window->client().AreaRegion(RepaintArea::Window),
              QRegion(ClientArea::AreaRect(RepaintArea::Window)));
}

TEST_F(ControlsTest, RepaintsBlockByBlockLeaveWhatAWholePaintShows) {
    // What the window system holds after a run of blocks painted area by area (the scope, the
    // marker column without the zoom buttons, the frames in pieces, the panels) is what a paint
    // of the whole client draws.
    Spin();
    const size_t frames = kBlockBytes / kBlockAlign + 1;
    for (int k = 0; k < 24; ++k) {
        SignalBuilder signal(frames);
        // Flat at a level that moves the trace and the marker through the whole column, clamps
        // at both ends included, with a click now and then.
        signal.Fill(static_cast<int16_t>((k * 7919) % 60000 - 30000));
        if (k % 5 == 0) signal.Click(300, 3, 25000);
        Feed(CutBlocks(signal.Bytes()).front());
        Spin();
    }
    QWidget& client = window->client();
    const QPoint at = client.mapTo(window.get(), QPoint(0, 0));
    const QImage held =
        client.screen()
            ->grabWindow(window->winId(), at.x(), at.y(), client.width(), client.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage whole = client.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(held.size(), whole.size());
    EXPECT_EQ(held, whole);
}

TEST(ClientAreaRepaints, LeaveOutOnlyChildrenThatPaintEveryPixel) {
    Meter meter;
    QWidget parent;
    ClientArea client(&parent, meter);
    client.setGeometry(0, 0, 400, 300);
    auto* filled = new QWidget(&client);
    filled->setAutoFillBackground(true);
    filled->setGeometry(20, 30, 10, 10);
    auto* clear = new QWidget(&client);  // lets the scope show through
    clear->setGeometry(50, 30, 10, 10);
    client.LeaveOutOfRepaints(filled);
    client.LeaveOutOfRepaints(clear);
    const QRegion scope = client.AreaRegion(RepaintArea::Scope);
    EXPECT_FALSE(scope.intersects(filled->geometry()));
    EXPECT_TRUE(scope.contains(clear->geometry()));
    filled->hide();
    EXPECT_TRUE(client.AreaRegion(RepaintArea::Scope).contains(filled->geometry()));
}

}  // namespace
}  // namespace vx::test

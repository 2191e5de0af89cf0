// The lit button's events under simulated mouse input through its window:
// the order of OnMouseDown, onClick, onDblClick and OnMouseUp, the look and
// the lamp around them, right and middle buttons, disabled buttons, and a
// click handler that runs pending events.
#include "controls/Fonts.h"
#include "controls/FreeButton.h"
#include "controls/SystemColors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zant {
namespace {

// A widget under the button that counts the presses it receives.
class Beneath : public QWidget {
 public:
  using QWidget::QWidget;
  // QWidget's default double-click handler calls mousePressEvent, so the second press of a double
  // click that lands on this widget is counted as well.
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  // Returning false lets the event go on to the widget, so watching does not stop the painting. A
  // grab() of the watched widget paints it too and is counted like a screen paint.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Anything that is neither left nor right becomes "M", so the log can tell apart just the three
// buttons used here.
const char* name(Qt::MouseButton b) { return b == Qt::LeftButton ? "L" : b == Qt::RightButton ? "R" : "M"; }

// Canvas pixel (85, 10): the first drop-shadow line in the up look, the
// face's inner outline in the down look.
const QPoint kProbe(85, 10);
// Both values follow from the colours set in SetUp. In the up look the pixel is BackColor (244,
// 248, 252) less 100 per channel. In the down look the face has moved by (2, 2), so the same
// canvas pixel is face pixel (83, 10), drawn as DrawColor (64, 88, 128) less 40.
const QRgb kUpProbe = qRgb(144, 148, 152), kDownProbe = qRgb(24, 48, 88);

// Mouse input goes to the window and Qt picks the widget under the point, so the tests also cover
// hit testing and the implicit mouse grab. Each handler appends to log_ and, where needed, records
// the button's state at that moment, because the state after the event no longer shows what a
// handler saw.
class ButtonEvents : public testing::Test {
 protected:
  static constexpr QPoint kAt{40, 30};  // the button's top-left corner in the window

  void SetUp() override {
    installFontSubstitutes();
    host_.resize(300, 120);
    // Created before the button, so the later sibling lies on top of it. Both are children of
    // host_, which deletes them; the raw pointers here do not own anything.
    beneath_ = new Beneath(&host_);
    beneath_->setGeometry(0, 0, 300, 120);
    button_ = new TFreeButton(&host_);
    button_->setGeometry(kAt.x(), kAt.y(), 89, 33);
    button_->setBackColor(0xFCF8F4);
    button_->setDrawColor(8411200);
    button_->setButtonFont(fontFromHeight("Verdana", -13));
    button_->setCaption("01");
    // The position is logged as the handler receives it, in button coordinates: a press at window
    // point (50, 42) gives (10, 12).
    button_->OnMouseDown = [this](TFreeButton* s, Qt::MouseButton b, ShiftState sh, QPoint p) {
      EXPECT_EQ(s, button_);
      log_.push_back(std::string("down ") + name(b) + (sh.doubleClick ? " dbl" : ""));
      positions_.push_back(p);
    };
    button_->OnMouseUp = [this](TFreeButton* s, Qt::MouseButton b, ShiftState sh, QPoint p) {
      EXPECT_EQ(s, button_);
      log_.push_back(std::string("up ") + name(b) + (sh.doubleClick ? " dbl" : ""));
      positions_.push_back(p);
      pressedAtUp_.push_back(button_->isPressed());
      // The probe grabs the button, which paints it inside the handler. A test that counts paints
      // has to replace this handler and onClick first.
      probeAtUp_.push_back(probe());
    };
    button_->onClick = [this](TFreeButton* s) {
      EXPECT_EQ(s, button_);
      log_.push_back("click");
      pressedAtClick_.push_back(button_->isPressed());
      probeAtClick_.push_back(probe());
    };
    button_->onDblClick = [this](TFreeButton*) { log_.push_back("dblclick"); };
    host_.show();
    // The window handle that the simulated input needs exists once the window has been shown, so
    // showing comes before any use of window(). A failed assertion here keeps the test body from
    // running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  // Renders the button anew through its own paint code, so the result reflects its present state
  // even when a screen update is still pending.
  QRgb probe() const { return button_->grab().toImage().pixel(kProbe); }
  QWindow* window() { return host_.windowHandle(); }
  // Turns button coordinates into window coordinates. The default (44, 16) is about the middle of
  // the 89 x 33 button and becomes (84, 46).
  static QPoint inButton(int x = 44, int y = 16) { return kAt + QPoint(x, y); }
  // The button covers x 40 to 128 and y 30 to 62 of the window, so this point misses it but still
  // lies in the 300 x 120 window, over beneath_.
  static QPoint outside() { return {250, 100}; }

  QWidget host_;
  Beneath* beneath_ = nullptr;
  TFreeButton* button_ = nullptr;
  std::vector<std::string> log_;
  std::vector<QPoint> positions_;
  std::vector<bool> pressedAtUp_, pressedAtClick_;
  std::vector<QRgb> probeAtUp_, probeAtClick_;
};

using Log = std::vector<std::string>;

TEST_F(ButtonEvents, ClickRaisesDownClickUpWithTheButtonDrawnDownMeanwhile) {
  QTest::mousePress(window(), Qt::LeftButton, {}, inButton(10, 12));
  EXPECT_TRUE(button_->isPressed());
  EXPECT_EQ(probe(), kDownProbe);
  QTest::mouseRelease(window(), Qt::LeftButton, {}, inButton(20, 14));
  // The click is raised on release and comes before OnMouseUp. The button is still down in both
  // handlers and rises after the second one returns, which is what the recorded states below
  // check.
  EXPECT_EQ(log_, (Log{"down L", "click", "up L"}));
  EXPECT_EQ(positions_, (std::vector<QPoint>{{10, 12}, {20, 14}}));
  EXPECT_EQ(pressedAtClick_, std::vector<bool>{true});
  EXPECT_EQ(probeAtClick_, std::vector<QRgb>{kDownProbe});
  EXPECT_EQ(pressedAtUp_, std::vector<bool>{true});
  EXPECT_FALSE(button_->isPressed());
  EXPECT_TRUE(button_->isLampOn());
  EXPECT_EQ(probe(), kUpProbe);
  EXPECT_EQ(beneath_->presses, 0);

  QTest::mouseClick(window(), Qt::LeftButton, {}, inButton());
  EXPECT_FALSE(button_->isLampOn());
  EXPECT_EQ(log_.size(), 6u);
}

// An update() would merely queue a paint for the event loop, and sendEvent does not run that loop.
// A count that has already risen when sendEvent returns therefore proves an immediate repaint. The
// release gives a single paint even though both the look and the lamp change.
TEST_F(ButtonEvents, PressAndReleaseRedrawAtOnceBeforeTheNextEvent) {
  // Handlers that only log: grabbing the button would paint it too.
  button_->onClick = [this](TFreeButton*) { log_.push_back("click"); };
  button_->OnMouseUp = [this](TFreeButton*, Qt::MouseButton, ShiftState, QPoint) { log_.push_back("up L"); };
  PaintCounter counter;
  // The counter is destroyed before the button; Qt drops an event filter when its object goes
  // away.
  button_->installEventFilter(&counter);
  const QPoint at(30, 15);
  // Sent straight to the button: nothing runs pending events in between.
  QMouseEvent press(QEvent::MouseButtonPress, at, button_->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(button_, &press);
  EXPECT_EQ(counter.paints, 1);
  QMouseEvent release(QEvent::MouseButtonRelease, at, button_->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(button_, &release);
  EXPECT_EQ(counter.paints, 2);
  EXPECT_EQ(log_, (Log{"down L", "click", "up L"}));
}

// The press gives the button the mouse grab, so it receives the move and the release outside its
// bounds. Only the click depends on where the release happens; OnMouseUp, the rise and the lamp do
// not.
TEST_F(ButtonEvents, PressMoveOutReleaseGivesNoClickButComesUpAndToggles) {
  QTest::mousePress(window(), Qt::LeftButton, {}, inButton());
  QTest::mouseMove(window(), outside());
  EXPECT_TRUE(button_->isPressed());
  EXPECT_EQ(probe(), kDownProbe);
  QTest::mouseRelease(window(), Qt::LeftButton, {}, outside());
  EXPECT_EQ(log_, (Log{"down L", "up L"}));
  // The position may lie beyond the button: (250, 100) less (40, 30) is (210, 70), although the
  // button is just 89 x 33.
  EXPECT_EQ(positions_.back(), outside() - kAt);
  EXPECT_FALSE(button_->isPressed());
  EXPECT_TRUE(button_->isLampOn());
}

// The second press reaches the button as a double-click event. It raises onDblClick first, then
// OnMouseDown with the double flag, and leaves the button up. Its release therefore gives no
// click, yet it toggles the lamp again, so two toggles end with the lamp off.
TEST_F(ButtonEvents, DoubleClickGivesOneClickNoSecondDownLookAndTogglesTwice) {
  QTest::mouseDClick(window(), Qt::LeftButton, {}, inButton());
  EXPECT_EQ(log_, (Log{"down L", "click", "up L", "dblclick", "down L dbl", "up L"}));
  EXPECT_EQ(pressedAtUp_, (std::vector<bool>{true, false}));
  EXPECT_EQ(probeAtUp_, (std::vector<QRgb>{kDownProbe, kUpProbe}));
  EXPECT_FALSE(button_->isLampOn());
  EXPECT_FALSE(button_->isPressed());
}

// With the light switched off a click raises the same events, but the lamp state itself stays
// unchanged, not just its drawing.
TEST_F(ButtonEvents, NoLampChangeWhenDrawLightIsOff) {
  button_->setDrawLight(false);
  QTest::mouseClick(window(), Qt::LeftButton, {}, inButton());
  EXPECT_EQ(log_, (Log{"down L", "click", "up L"}));
  EXPECT_FALSE(button_->isLampOn());
}

class OtherMouseButton : public ButtonEvents, public testing::WithParamInterface<Qt::MouseButton> {};

// The picture is compared as a whole, so any change of look or lamp by these buttons would show,
// not just one at the probe pixel.
TEST_P(OtherMouseButton, RaisesDownAndUpOnlyAndChangesNothing) {
  const Qt::MouseButton b = GetParam();
  const QImage before = button_->grab().toImage();
  QTest::mousePress(window(), b, {}, inButton());
  EXPECT_FALSE(button_->isPressed());
  QTest::mouseRelease(window(), b, {}, inButton());
  const std::string n = name(b);
  EXPECT_EQ(log_, (Log{"down " + n, "up " + n}));
  EXPECT_EQ(pressedAtUp_, std::vector<bool>{false});
  EXPECT_FALSE(button_->isLampOn());
  EXPECT_EQ(button_->grab().toImage(), before);
}

// This differs from the left button, which still raises OnMouseUp after a release outside.
TEST_P(OtherMouseButton, ReleaseAwayFromTheButtonRaisesNoUp) {
  QTest::mousePress(window(), GetParam(), {}, inButton());
  QTest::mouseMove(window(), outside());
  QTest::mouseRelease(window(), GetParam(), {}, outside());
  EXPECT_EQ(log_, (Log{std::string("down ") + name(GetParam())}));
  EXPECT_FALSE(button_->isLampOn());
}

// No "dblclick" entry appears: onDblClick belongs to the left button, and here the second press
// shows itself only through the flag passed to OnMouseDown.
TEST_P(OtherMouseButton, DoubleClickRaisesDownWithTheDoubleFlagOnly) {
  QTest::mouseDClick(window(), GetParam(), {}, inButton());
  const std::string n = name(GetParam());
  EXPECT_EQ(log_, (Log{"down " + n, "up " + n, "down " + n + " dbl", "up " + n}));
  EXPECT_FALSE(button_->isLampOn());
}

INSTANTIATE_TEST_SUITE_P(RightAndMiddle, OtherMouseButton, testing::Values(Qt::RightButton, Qt::MiddleButton),
                         [](const testing::TestParamInfo<Qt::MouseButton>& i) {
                           return std::string(i.param == Qt::RightButton ? "Right" : "Middle");
                         });

// A disabled button must neither react nor swallow the mouse: the presses go to the sibling below
// it. Enabling it again has to restore both the handlers and the blocking of beneath_.
TEST_F(ButtonEvents, DisabledButtonPassesPressesBeneathAndLooksTheSame) {
  const QImage enabledLook = button_->grab().toImage();
  button_->setButtonEnabled(false);
  EXPECT_FALSE(button_->Enabled());
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) QTest::mouseClick(window(), b, {}, inButton());
  QTest::mouseDClick(window(), Qt::LeftButton, {}, inButton());
  EXPECT_TRUE(log_.empty());
  // Two single clicks and the first press of the double click make three. The bound is a minimum
  // because the second press of the double click can be counted too.
  EXPECT_GE(beneath_->presses, 3);
  EXPECT_FALSE(button_->isPressed());
  EXPECT_FALSE(button_->isLampOn());
  EXPECT_EQ(button_->grab().toImage(), enabledLook);

  button_->setButtonEnabled(true);
  const int beneathBefore = beneath_->presses;
  QTest::mouseClick(window(), Qt::LeftButton, {}, inButton());
  EXPECT_EQ(log_, (Log{"down L", "click", "up L"}));
  EXPECT_EQ(beneath_->presses, beneathBefore);
}

TEST_F(ButtonEvents, ClickHandlerRunningPendingEventsSeesANestedClick) {
  std::vector<std::string> inner;
  int depth = 0;
  button_->onClick = [&](TFreeButton*) {
    log_.push_back("click");
    // The nested click runs this same handler, so the depth check keeps it from posting further
    // events and recursing without end.
    if (++depth == 1) {
      const QPoint at(30, 15);
      // postEvent takes ownership of the event, which is why it must be allocated on the heap.
      // Nothing is delivered until processEvents runs below.
      QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonPress, at, button_->mapToGlobal(at),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(button_, new QMouseEvent(QEvent::MouseButtonRelease, at, button_->mapToGlobal(at),
                                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
      QCoreApplication::processEvents();
      // The inner release has drawn the button up and toggled the lamp.
      inner.push_back(button_->isPressed() ? "pressed" : "up");
      inner.push_back(button_->isLampOn() ? "lamp on" : "lamp off");
      inner.push_back(probe() == kUpProbe ? "up look" : "down look");
    }
  };
  QTest::mouseClick(window(), Qt::LeftButton, {}, inButton());
  // The inner press, click and release all fall between the outer click and the outer "up L". The
  // outer release must therefore cope with a button that is already up.
  EXPECT_EQ(log_, (Log{"down L", "click", "down L", "click", "up L", "up L"}));
  EXPECT_EQ(inner, (Log{"up", "lamp on", "up look"}));
  // The outer release toggles once more.
  EXPECT_FALSE(button_->isLampOn());
  EXPECT_FALSE(button_->isPressed());
  EXPECT_EQ(probe(), kUpProbe);
}

TEST_F(ButtonEvents, PointerPassingOverChangesNothingAndTakesNoFocus) {
  PaintCounter counter;
  button_->installEventFilter(&counter);
  QTest::mouseMove(window(), inButton());
  QTest::mouseMove(window(), outside());
  QTest::mouseMove(window(), inButton(5, 5));
  // Lets any queued repaint reach the counter; without this a hover effect that used update()
  // would go unnoticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  EXPECT_TRUE(log_.empty());
  QTest::mouseClick(window(), Qt::LeftButton, {}, inButton());
  EXPECT_NE(QApplication::focusWidget(), button_);
}

// ---- Properties ----

TEST(ButtonProperties, Defaults) {
  TFreeButton b;
  EXPECT_EQ(b.DrawColor(), 0x444444u);
  EXPECT_EQ(b.BackColor(), systemColor(15));
  EXPECT_EQ(b.LightColor(), 0x88FF88u);
  EXPECT_TRUE(b.AutoLightColor());
  EXPECT_TRUE(b.DrawLight());
  EXPECT_EQ(b.LightSize(), 8);
  EXPECT_TRUE(b.DrawDropShadow());
  EXPECT_TRUE(b.Caption().isEmpty());
  EXPECT_EQ(b.Font().family(), "Verdana");
  EXPECT_EQ(b.Font().pointSize(), 10);
  EXPECT_EQ(b.FontColor(), clWhite);
  EXPECT_EQ(b.Tag(), 0);
  EXPECT_TRUE(b.Enabled());
  EXPECT_FALSE(b.isPressed());
  EXPECT_FALSE(b.isLampOn());
}

// Colours that name a system colour are replaced by its value when set, so the getter returns the
// resolved colour. A high byte alone does not make a system colour: 276846656 is 0x10805840 and
// 19089010 is 0x01234672, and both come back with that byte intact.
TEST(ButtonProperties, SystemColoursAreStoredResolvedOthersUnchanged) {
  TFreeButton b;
  b.setDrawColor(clBtnFace);
  EXPECT_EQ(b.DrawColor(), systemColor(15));
  b.setBackColor(clBtnHighlight);
  EXPECT_EQ(b.BackColor(), systemColor(20));
  b.setLightColor(clInfoBk);
  EXPECT_EQ(b.LightColor(), systemColor(24));
  b.setDrawColor(276846656);
  EXPECT_EQ(b.DrawColor(), 276846656u);
  b.setDrawColor(19089010);
  EXPECT_EQ(b.DrawColor(), 19089010u);
}

// Fields not set here, such as the lamp colour and the drop shadow, must have equal defaults in
// the widget and in FreeButtonState for the pictures to match. The conversion is needed because
// QImage equality can fail on differing formats.
TEST(ButtonProperties, WidgetShowsWhatThePainterComposes) {
  TFreeButton b;
  b.resize(69, 33);
  b.setBackColor(0xFCF8F4);
  b.setDrawColor(669890);
  b.setCaption(QString::fromUtf8("ТАНГ."));
  b.setButtonFont(fontFromHeight("Verdana", -13));
  b.setLightSize(5);
  FreeButtonState s;
  s.size = QSize(69, 33);
  s.backColor = 0xFCF8F4;
  s.drawColor = 669890;
  s.caption = QString::fromUtf8("ТАНГ.");
  s.font = fontFromHeight("Verdana", -13);
  s.lightSize = 5;
  EXPECT_EQ(b.grab().toImage().convertToFormat(QImage::Format_RGB32), FreeButtonPainter::render(s));
}

TEST_F(ButtonEvents, PropertyChangesRedrawAtTheNextPaintOnlyWhenTheLookChanges) {
  PaintCounter counter;
  button_->installEventFilter(&counter);
  button_->setCaption("02");
  EXPECT_EQ(counter.paints, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  // The same caption again, a new tag and a changed enabled state leave the picture as it was, so
  // the count must stay at 1.
  button_->setCaption("02");
  button_->setTag(7);
  button_->setButtonEnabled(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  EXPECT_EQ(button_->Tag(), 7);
  // Two changes before the event loop runs are merged into one paint.
  button_->setDrawColor(4342527);
  button_->setLightSize(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 2);
  const QImage look = button_->grab().toImage();
  // With LightSize 3 the lamp's leftmost corner is at x = 77 - 3 = 74, in the outline colour; x =
  // 73 is already face fill.
  EXPECT_EQ(look.pixel(74, 21), qRgb(195, 26, 26));
  EXPECT_EQ(look.pixel(73, 21), qRgb(255, 81, 81));
}

}  // namespace
}  // namespace zant

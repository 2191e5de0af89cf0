#pragma once
// TFreeButton: the lit push button of the console window.
//
// A tile in BackColor with a rounded face in DrawColor, a bevel, a centred
// caption with a shadow, a triangular lamp and a drop shadow. A left press
// shifts the face 2 pixels right and down; every left release toggles the
// lamp. The picture is composed off screen (FreeButtonPainter) and kept until
// something it shows changes.
#include "controls/FreeButtonPainter.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace zant {

// Mouse state passed with OnMouseDown/OnMouseUp.
struct ShiftState {
  Qt::KeyboardModifiers modifiers;
  bool doubleClick = false;
};

class TFreeButton : public QWidget {
  Q_OBJECT
 public:
  // Preset face palettes; the console uses none: the face is DrawColor.
  enum CustomColorKind { ccNone };
  // Caption placements; the console centres every caption.
  enum TextPositionKind { tpMiddleCenter };

  using ClickEvent = std::function<void(TFreeButton* sender)>;
  using MouseEvent = std::function<void(TFreeButton* sender, Qt::MouseButton button, ShiftState shift, QPoint pos)>;

  explicit TFreeButton(QWidget* parent = nullptr);

  // Colours are 0x00BBGGRR values; 0xFF000000 + k names system colour k,
  // which is stored as its RGB value. Other values are stored unchanged.
  std::uint32_t DrawColor() const { return state_.drawColor; }
  void setDrawColor(std::uint32_t c);
  std::uint32_t BackColor() const { return state_.backColor; }
  void setBackColor(std::uint32_t c);
  std::uint32_t LightColor() const { return state_.lightColor; }
  void setLightColor(std::uint32_t c);
  bool AutoLightColor() const { return state_.autoLightColor; }
  void setAutoLightColor(bool on);
  bool DrawLight() const { return state_.drawLight; }
  void setDrawLight(bool on);
  int LightSize() const { return state_.lightSize; }
  void setLightSize(int s);
  bool DrawDropShadow() const { return state_.drawDropShadow; }
  void setDrawDropShadow(bool on);
  QString Caption() const { return state_.caption; }
  void setCaption(const QString& c);
  // The caption font; drawn without smoothing (FreeButtonPainter::captionFont).
  QFont Font() const { return state_.font; }
  void setButtonFont(const QFont& f);
  std::uint32_t FontColor() const { return state_.fontColor; }
  void setFontColor(std::uint32_t c);
  CustomColorKind CustomColor() const { return ccNone; }
  TextPositionKind TextPosition() const { return tpMiddleCenter; }
  std::int32_t Tag() const { return tag_; }
  void setTag(std::int32_t t) { tag_ = t; }
  // A disabled button takes no pointer input (presses reach what lies
  // beneath it) and is drawn exactly like an enabled one.
  bool Enabled() const { return enabled_; }
  void setButtonEnabled(bool on);

  bool isPressed() const { return state_.pressed; }
  bool isLampOn() const { return state_.lampOn; }

  ClickEvent onClick;
  ClickEvent onDblClick;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool ignoredWhileDisabled(QMouseEvent* e);
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  template <typename T>
  void setShown(T& field, const T& value);
  void fire(const MouseEvent& handler, QMouseEvent* e, bool doubleClick);
  void leftPress(QMouseEvent* e);
  void leftRelease(QMouseEvent* e);
  void redrawNow();

  FreeButtonState state_;
  QImage canvas_;            // the last composed picture
  bool canvasStale_ = true;  // state_ changed since canvas_ was composed
  bool clickArmed_ = false;  // a single left press awaits its release
  bool enabled_ = true;
  std::int32_t tag_ = 0;
};

}  // namespace zant

#pragma once
// TFreeButton: the lit push button of the console window.
#include <QWidget>
#include <QFont>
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
  using ClickEvent = std::function<void(TFreeButton* sender)>;
  using MouseEvent = std::function<void(TFreeButton* sender, Qt::MouseButton button,
                                        ShiftState shift, QPoint pos)>;

  explicit TFreeButton(QWidget* parent = nullptr);

  // Colours are 0x00BBGGRR values; 0xFF000000 + k names system colour k.
  std::uint32_t DrawColor() const { return drawColor_; }
  void setDrawColor(std::uint32_t c);
  std::uint32_t BackColor() const { return backColor_; }
  void setBackColor(std::uint32_t c);
  std::uint32_t LightColor() const { return lightColor_; }
  void setLightColor(std::uint32_t c);
  bool AutoLightColor() const { return autoLightColor_; }
  void setAutoLightColor(bool on);
  bool DrawLight() const { return drawLight_; }
  void setDrawLight(bool on);
  int LightSize() const { return lightSize_; }
  void setLightSize(int s);
  bool DrawDropShadow() const { return drawDropShadow_; }
  void setDrawDropShadow(bool on);
  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  QFont Font() const { return font_; }
  void setButtonFont(const QFont& f);
  std::int32_t Tag() const { return tag_; }
  void setTag(std::int32_t t) { tag_ = t; }
  bool Enabled() const { return isEnabled(); }
  void setButtonEnabled(bool on);

  bool isPressed() const { return pressed_; }
  bool isLampOn() const { return lampOn_; }

  ClickEvent onClick;
  ClickEvent onDblClick;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  std::uint32_t drawColor_ = 0x444444;
  std::uint32_t backColor_ = 0;       // clBtnFace, resolved in the constructor
  std::uint32_t lightColor_ = 0x88FF88;
  bool autoLightColor_ = true;
  bool drawLight_ = true;
  int lightSize_ = 8;
  bool drawDropShadow_ = true;
  QString caption_;
  QFont font_;
  std::int32_t tag_ = 0;
  bool pressed_ = false;
  bool lampOn_ = false;
};

}  // namespace zant

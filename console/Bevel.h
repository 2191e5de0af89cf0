#pragma once
// TBevel: an etched frame (lowered groove), no fill. A highlight outline at
// (1, 1)..(W − 1, H − 1) with a shadow outline at (0, 0)..(W − 2, H − 2) over it.
#include <QWidget>

#include <cstdint>

namespace zant {

class TBevel : public QWidget {
 public:
  TBevel(QWidget* parent, std::uint32_t highlight, std::uint32_t shadow);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor highlight_;
  QColor shadow_;
};

}  // namespace zant

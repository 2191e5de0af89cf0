// minimal_scope: the least a Qt window can do to show a moving waveform, as
// a yardstick for the console's own cost: a 300 x 167 window that redraws a
// red 1024-point polyline of fresh data ten times a second. No sound.
#include "ScopeWindow.h"

#include <QApplication>

#include <cmath>

namespace {

class MinimalScope : public ScopeWindow {
 public:
  MinimalScope() : ScopeWindow("minimal-scope") {}

 private:
  // A new block of 1024 points spread over the width, like a view of the
  // newest 46 ms of a 1 kHz tone.
  void next() override {
    phase_ += 0.7;
    QPolygonF& pts = line();
    const double w = width() - 1, mid = height() / 2.0, amp = height() * 0.4;
    for (int i = 0; i < pts.size(); ++i)
      pts[i] = QPointF(w * i / (pts.size() - 1), mid - amp * std::sin(phase_ + i * 0.285));
    update();
  }

  double phase_ = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  MinimalScope scope;
  scope.show();
  return app.exec();
}

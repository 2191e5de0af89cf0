// minimal_scope: the least a Qt window can do to show a moving waveform, as
// a yardstick for the console's own cost: a 300 x 167 window that redraws a
// red 1024-point polyline of fresh data ten times a second. No sound.
#include <QApplication>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

class MinimalScope : public QWidget {
 public:
  MinimalScope() {
    setWindowTitle("minimal-scope");
    setFixedSize(300, 167);
    setAttribute(Qt::WA_OpaquePaintEvent);
    line_.resize(1024);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { next(); });
    timer_.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 220, 192));
    p.setPen(QColor(255, 0, 0));
    p.drawPolyline(line_);
  }

 private:
  // A new block of 1024 points spread over the width, like a view of the
  // newest 46 ms of a 1 kHz tone.
  void next() {
    phase_ += 0.7;
    const double w = width() - 1, mid = height() / 2.0, amp = height() * 0.4;
    for (int i = 0; i < line_.size(); ++i)
      line_[i] = QPointF(w * i / (line_.size() - 1), mid - amp * std::sin(phase_ + i * 0.285));
    update();
  }

  QPolygonF line_;
  QTimer timer_;
  double phase_ = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  MinimalScope scope;
  scope.show();
  return app.exec();
}

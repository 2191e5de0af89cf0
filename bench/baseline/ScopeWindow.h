#pragma once
// The window of the scope yardsticks: 300 x 167, a red polyline of 1024
// points on a plain background, offered a new line ten times a second.
// A subclass fills line() in next() and calls update() when it changed.
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <QWidget>

class ScopeWindow : public QWidget {
 public:
  explicit ScopeWindow(const char* title) {
    setWindowTitle(title);
    setFixedSize(300, 167);
    setAttribute(Qt::WA_OpaquePaintEvent);
    line_.resize(kPoints);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { next(); });
    timer_.start();
  }

 protected:
  static constexpr int kPoints = 1024;

  virtual void next() = 0;
  QPolygonF& line() { return line_; }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 220, 192));
    p.setPen(QColor(255, 0, 0));
    p.drawPolyline(line_);
  }

 private:
  QPolygonF line_;
  QTimer timer_;
};

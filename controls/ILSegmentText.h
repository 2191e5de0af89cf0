#pragma once
// TILSegmentText: text shown as sixteen- or seven-segment LED characters.
#include <QWidget>

namespace zant {

class TILSegmentText : public QWidget {
  Q_OBJECT
 public:
  enum SegmentsType { stSixteen, stSeven };

  explicit TILSegmentText(QWidget* parent = nullptr);

  QString Text() const { return text_; }
  void setText(const QString& t);  // repaints only when the text changes
  int Cols() const { return cols_; }
  void setCols(int c);
  int Rows() const { return rows_; }
  void setRows(int r);
  SegmentsType segmentsType() const { return type_; }
  void setSegmentsType(SegmentsType t);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  int cols_ = 1;
  int rows_ = 1;
  SegmentsType type_ = stSixteen;
};

}  // namespace zant

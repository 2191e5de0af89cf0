// The console window at its creation: every control with its position,
// size, colours, font, caption and tag, the components and their wiring,
// and the event bindings. Creation order is stacking order.
#include "console/Bevel.h"
#include "console/Buttons.h"
#include "console/Unit4.h"
#include "controls/ColorValue.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "controls/SystemColors.h"
#include "monitor/ALAudioIn.h"
#include "monitor/ALSpectrum.h"
#include "monitor/SLScope.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALChannelMerger.h"
#include "pilot/ALSignalGen.h"

#include <QLabel>

#include <cmath>

namespace zant {

namespace {

constexpr int kClientWidth = 621, kClientHeight = 537;
constexpr QPoint kWindowPos(535, 202);
constexpr std::uint32_t kButtonBack = 16578804u;  // (244, 248, 252)
constexpr std::uint32_t kChannelLayoutColor = 8411200u;
constexpr int kColumnLeft[5] = {36, 158, 280, 400, 520};
constexpr int kRowTop[6] = {288, 320, 352, 384, 416, 448};
constexpr int kLabelLeft[5] = {8, 131, 251, 371, 491};
constexpr int kLabelTop[6] = {293, 326, 358, 390, 422, 454};

struct BevelSpec {
  int n, x, y, w, h;
};
struct ButtonSpec {
  int n;
  const char* caption;
  int x, y, w, h;
  std::uint32_t color;
  int lightSize;
  int tag;
};

// The lit buttons other than the channel buttons. Receive and clear keep
// the default face colour 4473924.
constexpr ButtonSpec kOtherButtons[] = {
    {button::kClear, "О Т Б О Й", 406, 496, 209, 33, 4473924u, 8, 0},
    {button::kTalk, "ТАНГ.", 10, 496, 69, 33, 669890u, 8, 0},
    {button::kFirstService, "ДСП", 190, 496, 49, 33, 3438629u, 3, 1},
    {button::kFirstService + 1, "ДНЦ", 241, 496, 49, 33, 12799242u, 3, 2},
    {button::kFirstService + 2, "ЛОК", 293, 496, 49, 33, 24767u, 3, 3},
    {button::kLastService, "РЕМ", 344, 496, 49, 33, 4210816u, 3, 4},
    {button::mode(0), ModeCaptions[0], 36, 240, 181, 33, 8411200u, 8, 0},
    {button::mode(1), ModeCaptions[1], 232, 240, 181, 33, 271603776u, 8, 0},
    {button::mode(2), ModeCaptions[2], 428, 240, 181, 33, 19089010u, 8, 0},
    {button::kTransmit, "ПРД", 80, 496, 49, 33, 4342527u, 3, 0},
    {button::kReceive, "ПРМ", 128, 496, 49, 33, 4473924u, 3, 0},
};

const ButtonSpec& otherButton(int n) {
  for (const ButtonSpec& s : kOtherButtons)
    if (s.n == n) return s;
  return kOtherButtons[0];
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  createLayout();
  createComponents();
  bindEvents();
}

TForm1::~TForm1() {
  FormDestroy();
  // Components go in reverse order of their creation: the pilot chain, then
  // the capture (which stops before its consumers go).
  delete ALSignalGen1;
  delete ALChannelMerger1;
  delete ALAudioOut1;
  delete ALAudioIn1;
  delete ALSpectrum1;
}

void TForm1::createLayout() {
  // The window: a fixed-size dialog with only a close button, at (535, 202).
  setWindowTitle(QStringLiteral("ЗАНТ"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  move(kWindowPos);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, toQColor(resolveColor(clInactiveCaption)));
  setPalette(pal);
  QFont windowFont("MS Sans Serif");
  windowFont.setPixelSize(11);
  setFont(windowFont);

  const std::uint32_t highlight = resolveColor(clBtnHighlight), shadow = resolveColor(clBtnShadow);
  auto bevel = [&](BevelSpec s) {
    bevels_[s.n] = new TBevel(this, highlight, shadow);
    bevels_[s.n]->setGeometry(s.x, s.y, s.w, s.h);
  };
  QFont buttonFont("Verdana");
  buttonFont.setPixelSize(13);
  auto button = [&](int n, int x, int y, int w, int h, std::uint32_t color, int lightSize, const char* caption,
                    int tag) {
    auto* b = new TFreeButton(this);
    b->setObjectName(QString("FreeButton%1").arg(n));
    b->setGeometry(x, y, w, h);
    b->setBackColor(kButtonBack);
    b->setButtonFont(buttonFont);
    b->setDrawColor(color);
    b->setLightSize(lightSize);
    b->setCaption(QString::fromUtf8(caption));
    b->setTag(tag);
    freeButtons_[n] = b;
  };
  auto other = [&](int n) {
    const ButtonSpec& s = otherButton(n);
    button(n, s.x, s.y, s.w, s.h, s.color, s.lightSize, s.caption, s.tag);
  };

  // 1. Frames of the bottom row and the console frame.
  bevel({5, 2, 490, 178, 44});
  bevel({4, 184, 490, 213, 44});
  bevel({3, 400, 490, 219, 44});
  bevel({1, 2, 232, 617, 254});
  // 2. Channel buttons: numbers run down each column; the layout numbers
  //    only channels 1 to 14 (FormCreate numbers them all).
  for (int n = button::kFirstChannel; n <= button::kLastChannel; ++n) {
    const int c = (n - 1) / 6, r = (n - 1) % 6;
    button(n, kColumnLeft[c], kRowTop[r], 89, 33, n == 2 ? clMoneyGreen : kChannelLayoutColor, 8, "", n <= 14 ? n : 0);
  }
  // 3. Clear, press-to-talk, service calls, modes; then the status frame,
  //    transmit and receive ("ПРМ" over "ПРД"), the frequency frame.
  for (int n = button::kClear; n <= button::kLastMode; ++n) other(n);
  bevel({2, 2, 168, 311, 57});
  other(button::kTransmit);
  other(button::kReceive);
  bevel({6, 316, 168, 300, 57});
  // 4. Number labels, then the displays and views (above the frames and buttons).
  QFont labelFont("Arial");
  labelFont.setPixelSize(19);
  labelFont.setBold(true);
  for (int n = 1; n <= kChannelCount; ++n) {
    auto* label = new QLabel(QString("%1").arg(n, 2, 10, QChar('0')), this);
    label->setObjectName(QString("StaticText%1").arg(n));
    label->setFont(labelFont);
    label->setStyleSheet("color: black; background: transparent;");
    label->setContentsMargins(2, 2, 2, 2);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text extent in whole pixels: a partly covered pixel counts (22 × 22
    // for these texts, so the labels are 26 × 26).
    const QFontMetricsF fm(labelFont);
    label->setGeometry(kLabelLeft[(n - 1) / 6], kLabelTop[(n - 1) % 6],
                       int(std::ceil(fm.horizontalAdvance(label->text()))) + 4, int(std::ceil(fm.height())) + 4);
    staticTexts_[n] = label;
  }
  ILSegmentText1 = new TILSegmentText(this);
  ILSegmentText1->setGeometry(16, 176, 281, 40);
  ILSegmentText1->setCols(13);
  ILSegmentText1->setRows(1);
  ILSegmentText1->setText("2-1071 1-1240");
  SLScope1 = new TSLScope(TSLScope::Waveform, this);
  SLScope1->setGeometry(316, 2, 300, 167);
  SLScope2 = new TSLScope(TSLScope::Spectrum, this);
  SLScope2->setGeometry(2, 0, 311, 169);
  ILSegmentText2 = new TILSegmentText(this);
  ILSegmentText2->setGeometry(326, 176, 108, 40);
  ILSegmentText2->setCols(5);
  ILSegmentText2->setRows(1);
  ILSegmentText2->setSegmentsType(TILSegmentText::stSeven);
  ILSegmentText2->setText("00000");
}

void TForm1::createComponents() {
  ALAudioIn1 = new TALAudioIn();
  ALSpectrum1 = new TALSpectrum();
  ALAudioOut1 = new TALAudioOut();
  ALChannelMerger1 = new TALChannelMerger();
  ALSignalGen1 = new TALSignalGen();
  // Wiring: capture to the waveform view and the analyser; analyser to the
  // spectrum view; generator through the merger to the stream output.
  ALAudioIn1->addOutput(SLScope1);
  ALAudioIn1->addOutput(ALSpectrum1);
  ALSpectrum1->setOutput(SLScope2);
  ALSignalGen1->setOutput(ALChannelMerger1);
  ALChannelMerger1->setOutput(ALAudioOut1);
  frequencyTimer_.setInterval(TSLScope::kRefreshMs);
  connect(&frequencyTimer_, &QTimer::timeout, this, [this] { showFrequency(); });
  frequencyTimer_.start();
}

void TForm1::bindEvents() {
  // Every click runs its handler guarded; one handler serves a family of
  // like buttons and tells them apart by the sender's tag.
  using Click = void (TForm1::*)(TFreeButton*);
  struct ClickBinding {
    int first, last;  // button numbers
    Click handler;
  };
  static constexpr ClickBinding kClicks[] = {
      {button::kFirstChannel, button::kLastChannel, &TForm1::FreeButton1Click},
      {button::kClear, button::kClear, &TForm1::FreeButton31Click},
      {button::kFirstService, button::kLastService, &TForm1::FreeButton33Click},
      {button::mode(0), button::mode(0), &TForm1::FreeButton37Click},
      {button::mode(1), button::mode(1), &TForm1::FreeButton38Click},
      {button::mode(2), button::mode(2), &TForm1::FreeButton39Click},
      {button::kTransmit, button::kTransmit, &TForm1::FreeButton40Click},
      {button::kReceive, button::kReceive, &TForm1::FreeButton41Click},
  };
  for (const ClickBinding& b : kClicks) {
    for (int n = b.first; n <= b.last; ++n)
      FreeButton(n)->onClick = [this, h = b.handler](TFreeButton* s) { guarded([&] { (this->*h)(s); }); };
  }
  // The buttons whose action sends (all but the mode buttons): the pointer
  // coming to one readies the tone output (eventFilter).
  for (int n = button::kFirstChannel; n <= button::kLastService; ++n) FreeButton(n)->installEventFilter(this);
  for (int n : {button::kTransmit, button::kReceive}) FreeButton(n)->installEventFilter(this);
  // Press-to-talk acts on press and on release instead of on a click.
  FreeButton(button::kTalk)->OnMouseDown = [this](TFreeButton* s, Qt::MouseButton b, ShiftState sh, QPoint p) {
    guarded([&] { FreeButton32MouseDown(s, b, sh, p); });
  };
  FreeButton(button::kTalk)->OnMouseUp = [this](TFreeButton* s, Qt::MouseButton b, ShiftState sh, QPoint p) {
    guarded([&] { FreeButton32MouseUp(s, b, sh, p); });
  };
  ALSpectrum1->OnFrequencyResult = [this](TALSpectrum* s, std::int32_t ch, double f, double maxF) {
    ALSpectrum1FrequencyResult(s, ch, f, maxF);
  };
}

}  // namespace zant

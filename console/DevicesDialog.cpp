/*
 * Lists the server's outputs and inputs and saves the pair the user picks. Listings come by
 * callback: ask() sends the request, the answer is posted through posts_ to the user-interface
 * thread, and showListing() fills both lists from it; a device event posts another ask(). Since a
 * fill rebuilds the lists, shown_ carries the selection across it. An item's identity is the
 * server's name kept under Qt::UserRole, with an empty name for the default.
 */
#include "console/DevicesDialog.h"

#include "audio/PulseContext.h"
#include "audio/Result.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace zant {

namespace {

const QString kDefaultText = QStringLiteral("По умолчанию (как у звукового сервера)");

QListWidgetItem* deviceItem(const QString& text, const QString& name) {
  auto* item = new QListWidgetItem(text);
  item->setData(Qt::UserRole, name);
  item->setToolTip(name.isEmpty() ? kDefaultText : name);
  return item;
}

// The default first, then the devices by description; a chosen device the
// server lacks stays in the list, marked, so that the choice is not lost
// without a word. Selects `chosen`.
void fill(QListWidget& list, const std::vector<sound::SoundDevice>& devices, const QString& chosen,
          const std::vector<sound::SoundDevice>& sinks) {
  list.clear();
  list.addItem(deviceItem(kDefaultText, {}));
  // An empty choice is the default item just added, so it counts as found and no missing-device
  // item is made for it.
  bool found = chosen.isEmpty();
  for (const sound::SoundDevice& d : devices) {
    QString text = QString::fromStdString(d.description.empty() ? d.name : d.description);
    if (!d.monitorOf.empty()) {
      QString of = QString::fromStdString(d.monitorOf);
      // The name stays as the fallback when no listed output matches.
      for (const sound::SoundDevice& s : sinks)
        if (s.name == d.monitorOf) of = QString::fromStdString(s.description);
      text += QStringLiteral(" — звук выхода «%1»").arg(of);
    }
    const QString name = QString::fromStdString(d.name);
    list.addItem(deviceItem(text, name));
    found = found || name == chosen;
  }
  if (!found) list.addItem(deviceItem(QStringLiteral("%1 (сейчас нет на сервере)").arg(chosen), chosen));
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->data(Qt::UserRole).toString() == chosen) list.setCurrentRow(i);
}

QString selectedName(const QListWidget& list) {
  const QListWidgetItem* item = list.currentItem();
  // No current item reads as the default.
  return item ? item->data(Qt::UserRole).toString() : QString();
}

}  // namespace

DevicesDialog::DevicesDialog(QWidget* parent)
    : QDialog(parent), outputs_(new QListWidget(this)), inputs_(new QListWidget(this)), state_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Звуковые устройства"));
  resize(520, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Выход (вызовы и пилот-сигнал):"), this));
  layout->addWidget(outputs_);
  layout->addWidget(new QLabel(QStringLiteral("Вход (осциллограмма, спектр, приём, запись):"), this));
  layout->addWidget(inputs_);
  auto* when = new QLabel(QStringLiteral("Выбор сохраняется и действует со следующего запуска.\n"
                                         "Ключи --sink и --source важнее него."),
                          this);
  when->setWordWrap(true);
  layout->addWidget(when);
  state_->setWordWrap(true);
  layout->addWidget(state_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    save();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Has to be set before the first listing is shown, which selects from it.
  shown_ = rememberedDevices();
  // The devices are captured by copy, since the posted call runs later, when this callback's
  // reference may be gone.
  list_ = std::make_unique<sound::DeviceList>([this](int rc, const sound::SoundDevices& devices) {
    posts_.post([this, rc, devices] { showListing(rc, devices); });
  });
  // Every output or input that comes, goes or changes: the lists again.
  deviceListener_ = sound::PulseContext::instance().addDeviceListener(
      [this](const sound::PulseContext::DeviceEvent&) { posts_.post([this] { ask(); }); });
  ask();
}

// Runs while posts_ and list_, which the listener uses, still exist: members are destroyed after
// this body.
DevicesDialog::~DevicesDialog() { sound::PulseContext::instance().removeDeviceListener(deviceListener_); }

void DevicesDialog::ask() {
  // Success here means that the request went out; the listing or its failure comes later in
  // showListing().
  if (const int rc = list_->request(); rc != sound::kOk)
    state_->setText(
        QStringLiteral("Звуковой сервер не отвечает: %1").arg(QString::fromStdString(sound::resultText(rc))));
}

void DevicesDialog::showListing(int rc, const sound::SoundDevices& devices) {
  if (rc != sound::kOk) {
    state_->setText(
        QStringLiteral("Список устройств не получен: %1").arg(QString::fromStdString(sound::resultText(rc))));
    // The lists keep what they last showed, and listings_ does not count the failure.
    return;
  }
  // What the operator picked so far stays picked.
  if (listings_ > 0) shown_ = selected();
  fill(*outputs_, devices.sinks, shown_.sink, devices.sinks);
  // Needs the sinks as well, to name the output that a monitor input records.
  fill(*inputs_, devices.sources, shown_.source, devices.sinks);
  state_->clear();
  ++listings_;
}

DeviceChoice DevicesDialog::selected() const { return {selectedName(*outputs_), selectedName(*inputs_)}; }

void DevicesDialog::save() { rememberDevices(selected()); }

void addDevicesAction(QToolBar& bar) {
  QAction* open = bar.addAction(QStringLiteral("Устройства…"));
  QObject::connect(open, &QAction::triggered, &bar, [&bar] {
    auto* dialog = new DevicesDialog(bar.window());
    // open() returns at once, so the dialog has to outlive this handler; closing it deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
  });
}

}  // namespace zant

#pragma once
// DevicesDialog: "Звуковые устройства", opened from the journal window's
// tool bar. It lists the sound server's outputs and inputs by description
// (an input that records an output says which), follows devices that come
// and go while it is open, and saves the choice for the next start
// (DeviceChoice). The lists come from the server's callbacks: nothing on
// the user-interface thread waits for the server.
#include "audio/DeviceList.h"
#include "console/DeviceChoice.h"
#include "threads/CrossThreadCall.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QToolBar;

namespace zant {

class DevicesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DevicesDialog(QWidget* parent = nullptr);
  ~DevicesDialog() override;

  QListWidget* outputs() const { return outputs_; }
  QListWidget* inputs() const { return inputs_; }
  // The choice as the lists show it now (an item's name, "" for the
  // default).
  DeviceChoice selected() const;
  // How many answers of the server the lists have shown so far.
  int listings() const { return listings_; }
  // Saves the selected choice (the dialog's OK does this, then closes).
  void save();

 private:
  void ask();
  void showListing(int rc, const sound::SoundDevices& devices);

  QListWidget* outputs_;
  QListWidget* inputs_;
  QLabel* state_;
  DeviceChoice shown_;  // what the lists select after each listing
  int listings_ = 0;
  int deviceListener_ = 0;
  // Written by the sound thread (post), run on the user-interface thread;
  // one element: a new listing to ask for, or one to show.
  threads::CrossThreadCall posts_;
  // After posts_, so that it goes first: no answer comes once it is gone.
  std::unique_ptr<sound::DeviceList> list_;
};

// Puts "Устройства…" on the journal window's tool bar; it opens the dialog.
void addDevicesAction(QToolBar& bar);

}  // namespace zant

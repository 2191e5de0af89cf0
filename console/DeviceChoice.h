#pragma once
// DeviceChoice: the sound server's output and input the console uses. The
// devices dialog remembers one per user (Qt's settings, "zant/zant");
// --sink and --source win over it; without either, the server's defaults.
#include <QString>

namespace zant {

struct ConsoleOptions;

struct DeviceChoice {
  QString sink;    // empty: the server's default output
  QString source;  // empty: the server's default input
  bool operator==(const DeviceChoice&) const = default;
};

// The choice the devices dialog saved last, and saving one.
DeviceChoice rememberedDevices();
void rememberDevices(const DeviceChoice& choice);

// At start-up, before any stream opens: the options' devices, else the
// remembered ones, checked against what the server has and handed to the
// sound layer. A device an option names that the server lacks: a message
// on standard error naming it and listing what there is, and false (the
// program ends with 1). A remembered one that is gone: a warning, and the
// default instead. Without a server the choice is handed on unchecked (the
// capture's open says what is wrong). Waits for the server, bounded.
bool applyDeviceChoice(const ConsoleOptions& options);

}  // namespace zant

/*
 * Settles at start-up which output and input the console uses: each from its option, else from the
 * user's saved settings, checked against the server's list and handed to PulseContext. The check
 * does not change the settings, so a remembered device that is absent today is tried again at the
 * next start.
 */
#include "console/DeviceChoice.h"

#include "audio/DeviceList.h"
#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "console/Options.h"

#include <QSettings>

#include <cstdio>
#include <string>

namespace zant {

namespace {
constexpr const char* kSinkKey = "devices/sink";
constexpr const char* kSourceKey = "devices/source";

}  // namespace

DeviceChoice rememberedDevices() {
  // A key that was never saved reads as an empty string, which means the server's default.
  const QSettings s(QSettings::NativeFormat, QSettings::UserScope, "zant", "zant");
  return {s.value(kSinkKey).toString(), s.value(kSourceKey).toString()};
}

void rememberDevices(const DeviceChoice& choice) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, "zant", "zant");
  s.setValue(kSinkKey, choice.sink);
  s.setValue(kSourceKey, choice.source);
  // Writes now rather than later, so that status() can tell of a failed save.
  s.sync();
  if (s.status() != QSettings::NoError)
    std::fprintf(stderr, "zant: the chosen devices were not saved in %s\n", qPrintable(s.fileName()));
}

bool applyDeviceChoice(const ConsoleOptions& options) {
  const DeviceChoice remembered = rememberedDevices();
  // Decided for each device apart: --sink with a remembered source uses both.
  DeviceChoice choice{options.sink.isEmpty() ? remembered.sink : options.sink,
                      options.source.isEmpty() ? remembered.source : options.source};
  if (choice.sink.isEmpty() && choice.source.isEmpty()) return true;
  sound::SoundDevices devices;
  if (const int rc = sound::DeviceList::listNow(&devices); rc != sound::kOk) {
    // No server, or none that answers: the capture's open reports it.
    sound::PulseContext::instance().chooseDevices(choice.sink.toStdString(), choice.source.toStdString());
    return true;
  }
  struct Check {
    QString* name;
    bool fromOption;
    const char* option;
    const char* what;
    bool sink;
  };
  bool ok = true;
  // Goes on after a missing device, so that two wrong options are both named before the list is
  // printed. The checks point into choice, so clearing a name here changes what is handed on
  // below.
  for (const Check& c : {Check{&choice.sink, !options.sink.isEmpty(), "--sink", "output", true},
                         Check{&choice.source, !options.source.isEmpty(), "--source", "input", false}}) {
    const std::string name = c.name->toStdString();
    if (name.empty() || (c.sink ? devices.findSink(name) : devices.findSource(name))) continue;
    if (c.fromOption) {
      std::fprintf(stderr, "zant: %s %s: the sound server has no such %s\n", c.option, name.c_str(), c.what);
      ok = false;
    } else {
      std::fprintf(stderr, "zant: the remembered %s %s is not on the sound server; the default %s is used\n", c.what,
                   name.c_str(), c.what);
      c.name->clear();
    }
  }
  if (!ok) {
    std::fputs(sound::deviceListText(devices).c_str(), stderr);
    return false;
  }
  sound::PulseContext::instance().chooseDevices(choice.sink.toStdString(), choice.source.toStdString());
  return true;
}

}  // namespace zant

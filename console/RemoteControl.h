#pragma once
// RemoteControl: the console driven over SCPI (zant --scpi): the server on
// the user-interface thread, and the console window as the instrument its
// commands act on. Every action goes through the window's own button, as
// a mouse press and release at its centre, so the handler, the sound, the
// status text, the down look and the lamp are those of a click.
#include "scpi/Limits.h"
#include "scpi/ListenAddress.h"
#include "scpi/RecordQueue.h"

#include <cstdint>
#include <memory>

namespace zant {

class TForm1;
class PlanRuns;
class Recording;

namespace scpi {
class Instrument;
class Server;
}  // namespace scpi

class RemoteControl {
 public:
  // Listens at the address (every address of a host name); nothing, after
  // one line on standard error, when it cannot. A listener other machines
  // can reach is said on standard error too, and so is each client turned
  // away because maxClients are connected. DECode:NEXT? reads the
  // recognised calls from records, which CallRecords fills (user-interface
  // thread). MMEMory:RECord starts and stops recordings in the recording
  // folder (refused without a recording). CHECk runs plans through `runs`
  // (refused without). The window, the queue, the recording and the runs
  // must outlive the remote control.
  static std::unique_ptr<RemoteControl> start(TForm1& form, scpi::RecordQueue& records, Recording* recording,
                                              const scpi::ListenAddress& where,
                                              int maxClients = scpi::kDefaultMaxClients, PlanRuns* runs = nullptr);
  ~RemoteControl();

  std::uint16_t port() const;

 private:
  RemoteControl(TForm1& form, scpi::RecordQueue& records, Recording* recording, PlanRuns* runs);

  // Its own instrument, when there are no plan runs to share theirs.
  std::unique_ptr<scpi::Instrument> instrument_;
  std::unique_ptr<scpi::Server> server_;
};

}  // namespace zant

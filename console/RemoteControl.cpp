/*
 * Sets up the SCPI server on an instrument and hands the pair back only once it listens. start
 * builds the object, sets the client limit and the refusal message, and listens last, so the first
 * client already meets both; a failed listen destroys what was made so far.
 */
#include "console/RemoteControl.h"

#include "console/ConsoleInstrument.h"
#include "console/PlanRuns.h"
#include "scpi/Instrument.h"
#include "scpi/Server.h"

#include <cstdio>

namespace zant {

// With plan runs, their instrument is the one the commands act on: an
// action's sound not heard is counted once, whoever started it.
RemoteControl::RemoteControl(TForm1& form, scpi::RecordQueue& records, Recording* recording, PlanRuns* runs)
    : instrument_(runs ? nullptr : makeConsoleInstrument(form, recording)),
      server_(std::make_unique<scpi::Server>(runs ? runs->instrument() : *instrument_, records)) {}

// Defaulted here because the header only declares Instrument and Server, and unique_ptr needs the
// whole types to delete them. The server, as the later member, goes first, while an instrument
// owned here still lives.
RemoteControl::~RemoteControl() = default;

std::unique_ptr<RemoteControl> RemoteControl::start(TForm1& form, scpi::RecordQueue& records, Recording* recording,
                                                    const scpi::ListenAddress& where, int maxClients, PlanRuns* runs) {
  // Plain new, since make_unique cannot reach the private constructor.
  std::unique_ptr<RemoteControl> remote(new RemoteControl(form, records, recording, runs));
  remote->server_->setMaxClients(maxClients);
  QObject::connect(remote->server_.get(), &scpi::Server::clientRefused, [](const QString& peer, int most) {
    std::fprintf(stderr,
                 "zant: SCPI client %s turned away: %d clients are connected, as many as --scpi-clients allows\n",
                 qPrintable(peer), most);
  });
  QString why;
  if (!remote->server_->listen(where, &why)) {
    std::fprintf(stderr, "zant: cannot listen for SCPI clients on %s: %s\n", qPrintable(where.toString()),
                 qPrintable(why));
    return nullptr;
  }
  if (remote->server_->reachableFromOutside()) {
    std::fprintf(stderr, "zant: warning: SCPI server on %s: whoever reaches this port can make the console transmit\n",
                 qPrintable(where.toString()));
  }
  return remote;
}

std::uint16_t RemoteControl::port() const { return server_->port(); }

}  // namespace zant

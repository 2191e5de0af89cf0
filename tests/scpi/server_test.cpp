// The server on a loopback port with plain socket clients and a console
// stand-in: the client limit, replies nobody reads, clients that close
// or half-close right after sending, a client flooding beside others, a
// held client beside others, waits for records, the idle notice from
// another thread, and the listen address option.
#include "scpi/Server.h"

#include "scpi/FakeInstrument.h"
#include "scpi/Limits.h"
#include "scpi/ListenAddress.h"
#include "scpi/RecordQueue.h"
#include "scpi/StatusModel.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zant::test {
namespace {

using Clock = std::chrono::steady_clock;

// The server runs on this thread's event loop: a wait keeps it going.
bool serverWait(const std::function<bool()>& done, int ms = 5000) {
  return waitUntil(done, std::chrono::milliseconds(ms), Events::Run);
}

// A plain non-blocking TCP client of the server.
class RawClient {
 public:
  // A small receive buffer keeps what the system holds for a client that
  // does not read small.
  explicit RawClient(std::uint16_t port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The system completes a loopback connect while the server is still
    // to accept it.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~RawClient() { close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // What the system takes now of the bytes; -1 once the server closed.
  long sendSome(std::string_view bytes) {
    const long n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN ? 0 : -1;
    return n;
  }
  bool sendAll(std::string_view bytes) {
    return serverWait([&] {
             const long n = sendSome(bytes);
             if (n < 0) return true;
             bytes.remove_prefix(std::size_t(n));
             return bytes.empty();
           }) &&
           bytes.empty();
  }
  // Reads what has come; whether the server has closed.
  bool poll() {
    char buf[65536];
    for (;;) {
      const long n = ::recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        in_.append(buf, std::size_t(n));
        continue;
      }
      if (n == 0 || errno != EAGAIN) closedByServer_ = true;
      return closedByServer_;
    }
  }
  // The next line that comes, without its line feed; nothing on timeout.
  std::optional<std::string> line(int ms = 5000) {
    std::size_t lf = std::string::npos;
    if (!serverWait(
            [&] {
              poll();
              lf = in_.find('\n');
              return lf != std::string::npos;
            },
            ms))
      return std::nullopt;
    std::string l = in_.substr(0, lf);
    in_.erase(0, lf + 1);
    return l;
  }
  std::optional<std::string> ask(const std::string& query) {
    if (!sendAll(query + "\n")) return std::nullopt;
    return line();
  }
  bool waitClosedByServer(int ms = 5000) {
    return serverWait([&] { return poll(); }, ms);
  }
  // Sends its end of stream and goes on reading (a half-close).
  void shutdownSend() { ::shutdown(fd_, SHUT_WR); }
  // Every line until the server closes; nothing if it does not in time.
  std::optional<std::vector<std::string>> linesToEnd(int ms = 10000) {
    if (!waitClosedByServer(ms)) return std::nullopt;
    std::vector<std::string> lines;
    for (std::size_t lf; (lf = in_.find('\n')) != std::string::npos; in_.erase(0, lf + 1))
      lines.push_back(in_.substr(0, lf));
    return lines;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closedByServer_ = false;
  std::string in_;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(server.listen({QHostAddress(QHostAddress::LocalHost), 0}, &why)) << why.toStdString();
  }
  std::unique_ptr<RawClient> client() {
    auto c = std::make_unique<RawClient>(server.port());
    EXPECT_TRUE(c->connected());
    return c;
  }

  FakeInstrument instrument;
  scpi::RecordQueue records;
  scpi::Server server{instrument, records};
};

// The instrument hears once when the first client comes and once when the
// last one has gone, not for every client between.
TEST_F(ServerTest, InstrumentHearsWhetherAnyClientIsConnected) {
  auto a = client();
  ASSERT_EQ(a->ask("*OPC?"), "1");
  auto b = client();
  ASSERT_EQ(b->ask("*OPC?"), "1");
  EXPECT_EQ(instrument.clientsSaid, std::vector<bool>{true});
  a->close();
  ASSERT_TRUE(serverWait([&] { return server.clientCount() == 1; }));
  EXPECT_EQ(instrument.clientsSaid, std::vector<bool>{true});
  b->close();
  ASSERT_TRUE(serverWait([&] { return instrument.clientsSaid.size() == 2; }));
  EXPECT_EQ(instrument.clientsSaid, (std::vector<bool>{true, false}));
  auto c = client();
  ASSERT_EQ(c->ask("*OPC?"), "1");
  EXPECT_EQ(instrument.clientsSaid, (std::vector<bool>{true, false, true}));
}

std::string identity() { return std::string(scpi::kIdentityPrefix) + ZANT_VERSION; }

// What a client that sends its end of stream right after its commands (nc
// -N, a script's shutdown) is answered: every reply, then the close. Each
// case many times over, for the client's end may come with its commands
// or a moment later.
TEST_F(ServerTest, HalfClosedClientGetsEveryAnswerThenTheClose) {
  struct Case {
    const char* sent;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"*IDN?\n", {identity()}},
      {"MODE 2\nMODE?\n", {"2"}},
      {"MODE 1;MODE?", {"1"}},  // the last message without its line feed
      {"*RST;SYST:ERR?;*OPC?\r\n", {"0,\"No error\"", "1"}},
      {"DEC:NEXT? 0.05;*IDN?\n", {"", identity()}},
      {"", {}},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(c.sent) + " round " + std::to_string(round));
      auto client = this->client();
      ASSERT_TRUE(client->sendAll(c.sent));
      client->shutdownSend();
      EXPECT_EQ(client->linesToEnd(), c.answers);
    }
  }
  EXPECT_TRUE(serverWait([&] { return server.clientCount() == 0; }));
}

TEST_F(ServerTest, HalfClosedClientIsAnsweredAfterItsHoldAndAFlood) {
  auto client = this->client();
  instrument.startOutput();
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "*IDN?;MODE?\n";
  ASSERT_TRUE(client->sendAll("SERV 4;*OPC?;MODE 2\n" + many));
  client->shutdownSend();
  EXPECT_EQ(client->line(200), std::nullopt);
  std::thread([&] { instrument.endOutput(); }).join();
  const auto lines = client->linesToEnd(30000);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u + 2 * 5000);
  EXPECT_EQ(lines->front(), "1");
  EXPECT_EQ(lines->back(), "2");
}

// A client whose one line of commands takes seconds to run does not keep
// another waiting that long: the other is answered while the line still
// runs, and the line runs whole and in order.
TEST_F(ServerTest, FloodingClientLeavesOthersTheirTurn) {
  constexpr int kUnits = 8000;
  // Each mode change costs about what a click on the real window does.
  instrument.duringAction = [] {
    const auto end = Clock::now() + std::chrono::microseconds(100);
    while (Clock::now() < end) {
    }
  };
  auto flooder = client();
  auto other = client();
  std::string line;
  for (int i = 0; i < kUnits; ++i) line += i % 2 ? "MODE 0;" : "MODE 1;";
  ASSERT_TRUE(flooder->sendAll(line + "MODE?\n"));
  ASSERT_TRUE(serverWait([&] { return !instrument.actions.empty(); }));
  const auto asked = Clock::now();
  EXPECT_EQ(other->ask("*IDN?"), identity());
  const auto waited = Clock::now() - asked;
  EXPECT_LT(instrument.actions.size(), std::size_t(kUnits)) << "answered only after the whole line";
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  EXPECT_EQ(flooder->line(30000), "0");
  ASSERT_EQ(instrument.actions.size(), std::size_t(kUnits));
  for (int i = 0; i < kUnits; ++i) ASSERT_EQ(instrument.actions[i], i % 2 ? "MODE 0" : "MODE 1") << i;
}

// A client that closes while it floods leaves no warnings behind.
TEST_F(ServerTest, ClientClosingWhileFloodingLeavesNoWarnings) {
  testing::internal::CaptureStderr();
  {
    auto flooder = std::make_unique<RawClient>(server.port(), 4096);
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "*IDN?;*IDN?;*IDN?\n";
    std::string_view rest = many;
    // Until the server has begun to answer: then the close finds replies
    // unread on both sides.
    ASSERT_TRUE(serverWait([&] {
      const long n = flooder->sendSome(rest);
      if (n > 0) rest.remove_prefix(std::size_t(n));
      return n < 0 || rest.size() < many.size() / 2 || flooder->poll();
    }));
  }
  const bool gone = serverWait([&] { return server.clientCount() == 0; }, 30000);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(gone);
  EXPECT_EQ(err, "");
}

class ClientLimitTest : public ServerTest, public ::testing::WithParamInterface<int> {};

// The limit is what the server was told; each client beyond it is closed
// at once and said with its address; a place that comes free is taken.
TEST_P(ClientLimitTest, ClientsBeyondTheLimitAreClosedAndSaid) {
  const int most = GetParam();
  server.setMaxClients(most);
  std::vector<QString> refused;
  QObject::connect(&server, &scpi::Server::clientRefused, [&](const QString& peer, int limit) {
    EXPECT_EQ(limit, most);
    refused.push_back(peer);
  });
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < most; ++i) clients.push_back(client());
  ASSERT_TRUE(serverWait([&] { return server.clientCount() == most; }));
  for (int extra = 1; extra <= 2; ++extra) {
    auto one = client();
    EXPECT_TRUE(one->waitClosedByServer());
    ASSERT_EQ(refused.size(), std::size_t(extra));
    EXPECT_TRUE(refused.back().startsWith("127.0.0.1:")) << refused.back().toStdString();
  }
  for (auto& c : clients) EXPECT_EQ(c->ask("MODE?"), "0");
  clients.front()->close();
  ASSERT_TRUE(serverWait([&] { return server.clientCount() == most - 1; }));
  auto another = client();
  EXPECT_EQ(another->ask("*OPC?"), "1");
  EXPECT_EQ(refused.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Limits, ClientLimitTest, ::testing::Values(1, 3, scpi::kDefaultMaxClients),
                         [](const ::testing::TestParamInfo<int>& info) { return "Most" + std::to_string(info.param); });

// DECode:NEXT? with a time holds its client until a record comes or the
// time is up, and nobody else.
TEST_F(ServerTest, NextRecordWaitsForOneWithoutHoldingOthers) {
  auto waiter = client();
  auto other = client();
  ASSERT_TRUE(waiter->sendAll("DEC:NEXT? 30;:MODE?\n"));
  EXPECT_EQ(other->ask("*IDN?"), identity());
  EXPECT_EQ(waiter->line(200), std::nullopt);
  records.push(R"({"kind":"channel","channel":12})");
  EXPECT_EQ(waiter->line(), R"({"kind":"channel","channel":12})");
  EXPECT_EQ(waiter->line(), "0");
  // Up to its time: an empty line then.
  const auto asked = Clock::now();
  ASSERT_TRUE(waiter->sendAll("DEC:NEXT? 0.3;:MODE?\n"));
  EXPECT_EQ(waiter->line(), "");
  EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(300));
  EXPECT_EQ(waiter->line(), "0");
}

// Records past the queue's length drop the oldest, which is an error of the
// instrument's: said once until the records are read again.
TEST_F(ServerTest, RecordsDroppedUnreadAreAQueueOverflow) {
  auto c = client();
  for (std::size_t i = 0; i < scpi::RecordQueue::kCapacity + 3; ++i) records.push(std::to_string(i));
  const std::string overflow =
      "-350,\"Queue overflow;DECode: records unread past the queue's length, the oldest dropped\"";
  EXPECT_EQ(c->ask("SYST:ERR?"), overflow);
  EXPECT_EQ(c->ask("SYST:ERR?"), "0,\"No error\"");
  EXPECT_EQ(c->ask("*ESR?"), std::to_string(scpi::StatusModel::kDeviceError));
  EXPECT_EQ(c->ask("DEC:COUN?"), std::to_string(scpi::RecordQueue::kCapacity));
  EXPECT_EQ(c->ask("DEC:NEXT?"), "3");
  records.push("fills the place read");
  EXPECT_EQ(c->ask("SYST:ERR?"), "0,\"No error\"");
  records.push("drops again");
  EXPECT_EQ(c->ask("SYST:ERR?"), overflow);
}

TEST_F(ServerTest, NinthClientIsClosedAtOnceTheOthersAreServed) {
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < scpi::kDefaultMaxClients; ++i) clients.push_back(client());
  ASSERT_TRUE(serverWait([&] { return server.clientCount() == scpi::kDefaultMaxClients; }));
  auto ninth = client();
  EXPECT_TRUE(ninth->waitClosedByServer());
  for (auto& c : clients) EXPECT_EQ(c->ask("MODE?"), "0");
  // A place that comes free is taken again.
  clients.front()->close();
  ASSERT_TRUE(serverWait([&] { return server.clientCount() == scpi::kDefaultMaxClients - 1; }));
  auto another = client();
  EXPECT_EQ(another->ask("*OPC?"), "1");
}

TEST_F(ServerTest, ClientLeavingRepliesUnreadIsClosedOthersGoOn) {
  auto reader = client();
  auto sleeper = std::make_unique<RawClient>(server.port(), 4096);
  // Far more replies than the limit and the system's buffers hold (a
  // few megabytes on loopback).
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?;*IDN?\n";
  std::string_view rest = many;
  const bool closed = serverWait(
      [&] {
        const long n = sleeper->sendSome(rest);
        if (n < 0) return true;
        rest.remove_prefix(std::size_t(n));
        return server.clientCount() == 1;
      },
      30000);
  EXPECT_TRUE(closed);
  EXPECT_EQ(reader->ask("MODE?"), "0");
}

TEST_F(ServerTest, ClientThatClosesRightAfterSendingIsExecuted) {
  {
    auto c = client();
    ASSERT_TRUE(c->sendAll("MODE 1;CHAN 5\nCHAN 6"));
  }
  ASSERT_TRUE(serverWait([&] { return instrument.actions.size() == 3; }));
  EXPECT_EQ(instrument.actions, (std::vector<std::string>{"MODE 1", "CHAN 5", "CHAN 6"}));
  EXPECT_TRUE(serverWait([&] { return server.clientCount() == 0; }));
}

TEST_F(ServerTest, HeldClientWaitsWithoutHoldingOthers) {
  auto held = client();
  auto other = client();
  instrument.startOutput();
  ASSERT_TRUE(held->sendAll("SERV 4;*OPC?;MODE 2\nMODE?\n"));
  EXPECT_EQ(other->ask("*IDN?").value_or("").rfind(scpi::kIdentityPrefix, 0), 0u);
  EXPECT_EQ(other->ask("MODE?"), "0");
  // Proves the hold: no reply comes while the output plays.
  EXPECT_EQ(held->line(200), std::nullopt);
  // The notice comes from the sound thread in the console.
  std::thread([&] { instrument.endOutput(); }).join();
  EXPECT_EQ(held->line(), "1");
  EXPECT_EQ(held->line(), "2");
}

// What a held client keeps sending stays in the system, which stops
// taking it: the console buffers one chunk, not all of it.
TEST_F(ServerTest, HeldClientIsHeldBackNotBuffered) {
  auto c = client();
  instrument.startOutput();
  ASSERT_TRUE(c->sendAll("*WAI;MODE 1\n"));
  const std::string empties(1 << 20, '\n');
  std::size_t taken = 0;
  auto lastTaken = Clock::now();
  // Proves that nothing more is taken: 300 ms without progress.
  ASSERT_TRUE(serverWait(
      [&] {
        const long n = c->sendSome(empties);
        if (n > 0) {
          taken += std::size_t(n);
          lastTaken = Clock::now();
        }
        return Clock::now() - lastTaken > std::chrono::milliseconds(300);
      },
      20000));
  EXPECT_LT(taken, std::size_t(32) << 20);
  EXPECT_EQ(instrument.actions, std::vector<std::string>{});
  instrument.endOutput();
  EXPECT_TRUE(c->sendAll(empties));
  // Behind the query wait the megabytes of empty messages held back in the
  // system's buffers: a slow (sanitized) build takes seconds for them.
  ASSERT_TRUE(c->sendAll("MODE?\n"));
  EXPECT_EQ(c->line(60000), "1");
  EXPECT_EQ(instrument.actions, std::vector<std::string>{"MODE 1"});
}

TEST_F(ServerTest, HeldClientThatClosedIsExecutedWhenTheOutputEnds) {
  instrument.startOutput();
  {
    auto c = client();
    ASSERT_TRUE(c->sendAll("*WAI;CHAN 7\nCHAN 8\n"));
  }
  ASSERT_TRUE(serverWait([&] { return server.clientCount() == 0; }));
  EXPECT_EQ(instrument.actions, std::vector<std::string>{});
  instrument.endOutput();
  EXPECT_TRUE(serverWait([&] { return instrument.actions.size() == 2; }));
  EXPECT_EQ(instrument.actions, (std::vector<std::string>{"CHAN 7", "CHAN 8"}));
}

TEST_F(ServerTest, MessageAvailableWhileAnEarlierReplyWaits) {
  auto c = client();
  ASSERT_TRUE(c->sendAll("*IDN?;*STB?\n"));
  ASSERT_TRUE(c->line().has_value());
  EXPECT_EQ(c->line(), "16");
  EXPECT_EQ(c->ask("*STB?"), "0");
}

TEST_F(ServerTest, ErrorsAreTheInstrumentsNotTheConnections) {
  {
    auto first = client();
    ASSERT_TRUE(first->sendAll("CHAN 31\n"));
  }
  auto second = client();
  EXPECT_EQ(second->ask("SYST:ERR?"), "-222,\"Data out of range\"");
}

TEST(ServerLifeTest, RemovesItsIdleNoticeWhenItGoes) {
  FakeInstrument instrument;
  scpi::RecordQueue records;
  {
    scpi::Server server(instrument, records);
    EXPECT_TRUE(instrument.watched());
  }
  EXPECT_FALSE(instrument.watched());
}

TEST(ListenAddressTest, ParsesAddressOrNameAndPort) {
  struct Case {
    const char* text;
    bool valid;
    const char* address;  // as written, or what the name has here
    int port;
    bool outside;
    const char* name;  // the host name to look up, if one was written
  };
  const Case cases[] = {
      {"127.0.0.1:5025", true, "127.0.0.1", 5025, false, ""},
      {"127.0.0.1:1", true, "127.0.0.1", 1, false, ""},
      {"0.0.0.0:65535", true, "0.0.0.0", 65535, true, ""},
      {"192.0.2.7:6000", true, "192.0.2.7", 6000, true, ""},
      {"[::1]:5025", true, "::1", 5025, false, ""},
      {"[::]:5025", true, "::", 5025, true, ""},
      {"localhost:5025", true, "127.0.0.1", 5025, false, "localhost"},
      {"LocalHost:5027", true, "127.0.0.1", 5027, false, "LocalHost"},
      {"::1:5025", false, "", 0, false, ""},
      {"127.0.0.1:0", false, "", 0, false, ""},
      {"127.0.0.1:65536", false, "", 0, false, ""},
      {"127.0.0.1:+80", false, "", 0, false, ""},
      {"127.0.0.1:port", false, "", 0, false, ""},
      {"127.0.0.1", false, "", 0, false, ""},
      {":5025", false, "", 0, false, ""},
      {"localhost:0", false, "", 0, false, ""},
      {"[127.0.0.1]:5025", false, "", 0, false, ""},
      {"[localhost]:5025", false, "", 0, false, ""},
      // no host names: a mistyped address, stray characters
      {"300.1.2.3:5025", false, "", 0, false, ""},
      {"-host:5025", false, "", 0, false, ""},
      {"host-:5025", false, "", 0, false, ""},
      {"a..b:5025", false, "", 0, false, ""},
      {"under_score:5025", false, "", 0, false, ""},
      {"sp ace:5025", false, "", 0, false, ""},
      {"", false, "", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = scpi::ListenAddress::parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!parsed) continue;
    EXPECT_EQ(parsed->hostName, QString(c.name));
    EXPECT_EQ(parsed->port, c.port);
    QString why;
    const auto addresses = parsed->resolve(&why);
    ASSERT_TRUE(addresses) << why.toStdString();
    ASSERT_EQ(addresses->size(), 1u);
    EXPECT_EQ(addresses->front(), QHostAddress(c.address));
    EXPECT_EQ(scpi::reachableFromOutside(addresses->front()), c.outside);
    EXPECT_EQ(parsed->toString(), QString(c.text));
  }
  EXPECT_EQ(scpi::ListenAddress::standard().toString(), "127.0.0.1:5025");
  EXPECT_EQ(scpi::ListenAddress::parse("[::1]:7")->toString(), "[::1]:7");
}

TEST(ServerListenTest, ListensOnTheAddressesOfAHostName) {
  FakeInstrument instrument;
  scpi::RecordQueue records;
  QString why;
  scpi::Server named(instrument, records);
  ASSERT_TRUE(named.listen({QString("localhost"), 0}, &why)) << why.toStdString();
  EXPECT_FALSE(named.reachableFromOutside());
  RawClient client(named.port());
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.ask("MODE?"), "0");
  scpi::Server nowhere(instrument, records);
  EXPECT_FALSE(nowhere.listen({QString("no-such-host.invalid"), 5025}, &why));
  EXPECT_FALSE(why.isEmpty());
}

}  // namespace
}  // namespace zant::test

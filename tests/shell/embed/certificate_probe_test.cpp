/*
 * Checks that the certificate probe gives up on a server that holds a TLS handshake open. A
 * loopback server thread sends a record header that announces a large handshake and then one byte
 * a second, so no single read times out. The test drives the GLib main context until the probe's
 * callback runs, then checks that no certificate came back and that the total time stayed near a
 * ten-second overall limit.
 */
#include "shell/embed/certificate_probe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace shell {
namespace {

using namespace std::chrono_literals;

// A loopback server that opens a TLS record that never ends: after its
// header, one byte every second, each within the client's wait for data.
struct TricklingServer {
  int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::uint16_t port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;

  TricklingServer() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the kernel choose a free port, which getsockname then reports for the
    // probe to connect to.
    bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    listen(listening, 4);
    thread = std::thread([this] {
      int conn = accept(listening, nullptr, nullptr);
      const char header[] = {0x16, 0x03, 0x03, 0x40, 0x00};  // a handshake record of 16 KiB
      (void)!send(conn, header, sizeof header, MSG_NOSIGNAL);
      // The loop wakes every 20 ms so it sees stop quickly, but sends only once a second; next
      // advances by exactly one second, which keeps the sends on a fixed schedule.
      for (auto next = std::chrono::steady_clock::now(); !stop;) {
        if (std::chrono::steady_clock::now() >= next) {
          // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
          // end the test process.
          if (send(conn, "", 1, MSG_NOSIGNAL) != 1) break;  // the client hung up
          next += 1s;
        }
        std::this_thread::sleep_for(20ms);
      }
      close(conn);
    });
  }
  ~TricklingServer() {
    stop = true;
    // On Linux, shutting down the listening socket wakes an accept that is still waiting, so join
    // cannot hang if no client ever connected.
    shutdown(listening, SHUT_RDWR);
    thread.join();
    close(listening);
  }
};

TEST(CertificateProbeTest, AServerThatTricklesEndsTheProbeAfterTenSecondsInAll) {
  TricklingServer server;
  bool done = false;
  GTlsCertificate* seen = nullptr;
  const auto started = std::chrono::steady_clock::now();
  probe_certificate("127.0.0.1", server.port, [&](GTlsCertificate* certificate) {
    done = true;
    seen = certificate;
  });
  // The callback is delivered through the default main context, so the test has to iterate it; the
  // 25 s bound stops the loop if no answer ever comes.
  while (!done && std::chrono::steady_clock::now() - started < 25s) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(5ms);
  }
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(done);
  EXPECT_EQ(seen, nullptr);
  // At least 9 s shows the trickle kept the probe reading past any single wait; under 14 s shows a
  // deadline near ten seconds ended it.
  EXPECT_GE(took, 9s);
  EXPECT_LT(took, 14s);
}

}  // namespace
}  // namespace shell

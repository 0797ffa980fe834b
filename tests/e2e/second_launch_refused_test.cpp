// A later copy whose launch the running copy does not take, or cannot
// take as it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "program.h"
#include "private_bus.h"
#include "support/https_server.h"
#include "support/unix_connections.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

TEST(SecondLaunchRefusedTest, AnOversizedLaunchEndsTheLaterCopyWithAnErrorLine) {
  Program first;
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix Assistant", nullptr)) << first.stderr_text();
  // Three arguments of 100,000 bytes: more than the running copy reads.
  const std::string big(100'000, 'x');
  Program again({.args = {big, big, big}, .env = {}, .root = first.root(), .unset = {"DISPLAY", "WAYLAND_DISPLAY"}});
  auto code = again.wait_exit(20s);
  ASSERT_TRUE(code) << again.stderr_text();
  EXPECT_EQ(*code, 101);  // a start-up failure
  const std::string text = again.stderr_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.find("xxxx"), std::string::npos) << text;
  EXPECT_TRUE(first.alive());
}

TEST(SecondLaunchRefusedTest, ALaunchThePausedCopyAnswersTooLateFailsAndIsNotActedOn) {
  Program first;
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }))
      << first.stderr_text();
  // Paused past the later copy's patience, then resumed.
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  auto late = launch_later_copy(first, {"--show-pet"});
  ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
  ASSERT_TRUE(late.exit_code) << late.stderr_text;
  EXPECT_EQ(*late.exit_code, 101) << late.stderr_text;
  EXPECT_NE(late.stderr_text.find("did not answer"), std::string::npos) << late.stderr_text;
  // The running copy takes the next launch, read after the failed one, and
  // the pet that the failed one asked for stays hidden.
  auto next = launch_later_copy(first, {});
  EXPECT_EQ(next.exit_code, 0) << next.stderr_text;
  EXPECT_FALSE(windows_of(first.pid(), "Veltrix Assistant").at(0).mapped);
  EXPECT_TRUE(first.alive());
}

std::string socket_of(const Program& program) { return program.root() + "/runtime/org.veltrix.desktop.sock"; }

TEST(SecondLaunchRefusedTest, APausedCopyEndsEachLaterCopyWithinItsDeadline) {
  Program first;
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }))
      << first.stderr_text();
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  // A launch larger than the socket's buffer, then one behind a listen
  // queue full of connections whose copies gave up.
  const std::string big(120'000, 'x');
  std::vector<int> queued;
  for (bool fill_queue : {false, true}) {
    SCOPED_TRACE(fill_queue ? "a full listen queue" : "a launch larger than the socket's buffer");
    while (fill_queue) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_of(first).c_str());
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        break;
      }
      queued.push_back(fd);
    }
    auto started = std::chrono::steady_clock::now();
    auto late = launch_later_copy(first, fill_queue ? std::vector<std::string>{"--show-pet"}
                                                    : std::vector<std::string>{big, big});
    ASSERT_TRUE(late.exit_code) << late.stderr_text;
    EXPECT_EQ(*late.exit_code, 101) << late.stderr_text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_NE(late.stderr_text.find("did not answer"), std::string::npos) << late.stderr_text;
    EXPECT_EQ(std::count(late.stderr_text.begin(), late.stderr_text.end(), '\n'), 1) << late.stderr_text;
    EXPECT_EQ(late.stderr_text.find("xxxx"), std::string::npos);
  }
  EXPECT_FALSE(queued.empty());
  for (int fd : queued) close(fd);
  ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
  // Resumed, the running copy takes the next launch and acts on none of the failed ones.
  auto next = launch_later_copy(first, {});
  EXPECT_EQ(next.exit_code, 0) << next.stderr_text;
  EXPECT_FALSE(windows_of(first.pid(), "Veltrix Assistant").at(0).mapped);
  EXPECT_TRUE(first.alive());
}

TEST(SecondLaunchRefusedTest, ALaterCopyWhoseRunningCopyIsKilledMidWayRunsInItsPlace) {
  Program first;
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }))
      << first.stderr_text();
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  // On this display, so that it can run as the first copy.
  Program later({.args = {}, .env = {}, .root = first.root()});
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (testsupport::unix_connections_to(socket_of(first)) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(testsupport::unix_connections_to(socket_of(first)), 0) << later.stderr_text();
  ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
  (void)first.wait_exit(10s);
  ASSERT_FALSE(first.alive());
  EXPECT_TRUE(wait_for_window(later.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }, 30s))
      << later.stderr_text();
  // It is the running copy now: the next copy hands over to it.
  auto next = launch_later_copy(later, {});
  EXPECT_EQ(next.exit_code, 0) << next.stderr_text;
  EXPECT_TRUE(later.alive()) << later.stderr_text();
}

// The access tokens of the sign-in links that reached the backend, sorted.
std::vector<std::string> tokens_checked(const testsupport::HttpsServer& backend) {
  std::vector<std::string> out;
  for (const auto& r : backend.requests()) {
    if (r.path == "/auth/v1/user") out.push_back(r.header("Authorization"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SecondLaunchRefusedTest, LaterCopiesWhoseRunningCopyIsKilledHandTheirLaunchesToTheNextOne) {
  // Each launch is a sign-in link with a token of its own: its check at
  // the backend tells that a running copy acted on it.
  testsupport::HttpsServer backend;
  testsupport::Reply refused;
  refused.status = 401;
  refused.body = R"({"msg":"invalid token"})";
  refused.content_type = "application/json";
  backend.on("GET", "/auth/v1/user", refused);
  PrivateBus bus;
  bus.start_keyring();
  const std::vector<std::pair<std::string, std::string>> env = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                                                {"VELTRIX_TEST_BACKEND_ORIGIN", backend.origin()},
                                                                {"VELTRIX_TEST_EXTRA_CA_FILE", backend.ca_file()}};
  auto link = [](int n) {
    return "veltrix-desktop://auth/callback#access_token=t" + std::to_string(n) + "&refresh_token=r";
  };
  Program first({.args = {}, .env = env});
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }))
      << first.stderr_text();
  ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
  // On this display, so that whichever takes the lock can run as the first copy.
  std::vector<std::unique_ptr<Program>> later;
  for (int n = 1; n <= 3; ++n) {
    later.push_back(std::make_unique<Program>(ProgramOptions{.args = {link(n)}, .env = env, .root = first.root()}));
  }
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (testsupport::unix_connections_to(socket_of(first)) < 3 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(testsupport::unix_connections_to(socket_of(first)), 3);
  ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
  (void)first.wait_exit(10s);
  ASSERT_FALSE(first.alive());

  // One takes the lock and routes its own link as it starts; the other two
  // hand theirs to it and end with exit code 0 within their 10 s.
  auto ended = [&later] {
    return std::count_if(later.begin(), later.end(), [](const auto& copy) { return !copy->alive(); });
  };
  for (const auto wait_until = std::chrono::steady_clock::now() + 12s;
       ended() < 2 && std::chrono::steady_clock::now() < wait_until;) {
    std::this_thread::sleep_for(20ms);
  }
  Program* running = nullptr;
  std::vector<int> codes;
  for (auto& copy : later) {
    if (copy->alive()) {
      EXPECT_FALSE(running) << "two copies run";
      running = copy.get();
    } else {
      codes.push_back(copy->wait_exit(0ms).value_or(-1));
      EXPECT_EQ(copy->stderr_text(), "");
    }
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));
  ASSERT_TRUE(running);
  ASSERT_TRUE(backend.wait_for_requests(3, 30s)) << running->stderr_text();
  // It is the running copy now; the next launch after those three comes
  // once each of them was acted on exactly once.
  auto next = launch_later_copy(*running, {link(4)});
  EXPECT_EQ(next.exit_code, 0) << next.stderr_text;
  ASSERT_TRUE(backend.wait_for_requests(4, 30s)) << running->stderr_text();
  EXPECT_EQ(tokens_checked(backend), (std::vector<std::string>{"Bearer t1", "Bearer t2", "Bearer t3", "Bearer t4"}));
  EXPECT_TRUE(running->alive()) << running->stderr_text();
}

}  // namespace
}  // namespace e2e

// A load of the main window's page that fails (the service cannot be
// reached) brings back the local main view, never the engine's error page
// with the address it failed on.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "framed_workspace.h"
#include "page_actions.h"
#include "screenshots.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* CARD_AFTER_FAILURE = "app://localhost/index.html?view=main&unreachable=1";
constexpr const char* UNREACHABLE_NOTICE = "无法连接 Veltrix 工作台，请检查网络后点击“重新打开”重试。";

// A service that takes each connection and closes it without an answer.
class ClosingService {
 public:
  ClosingService() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        ++connections_;
        close(client);
      }
    });
  }
  ~ClosingService() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string origin() const { return "https://localhost:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// With the driver on the main window: its page is the main view in place of
// the failed load, loaded afresh.
testing::AssertionResult main_view_after_failure(WebDriver& d, const std::string& main) {
  if (auto switched = d.switch_to(main); !switched) return testing::AssertionFailure() << switched.error();
  if (!wait_until(d, std::string("return location.href === '") + CARD_AFTER_FAILURE +
                         "' && document.readyState === 'complete' && window.__before === undefined;",
                  Json::array(), 30s)) {
    return testing::AssertionFailure() << "the window shows " << current_url(d);
  }
  return testing::AssertionSuccess();
}

// Signed in, each hand-off to the service fails: the card shows the error
// and waits for "重新打开", which hands off once more; no address with the
// session's tokens stays in the window.
TEST(FailedLoadTest, AHandOffThatCannotReachTheServiceBringsBackTheCardWithItsError) {
  ClosingService service;
  testsupport::HttpsServer backend;
  serve_workspace(backend, "/widget");
  auto r = start_with_workspace(backend, service.origin());
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  // The session's own view would lie over the main window.
  ASSERT_TRUE(d.close_window());
  const std::string main = main_window(d);
  ASSERT_TRUE(d.switch_to(main));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-topbar');"));
  ASSERT_TRUE(d.execute("window.__before = true; return true;"));
  // Signed in on the main view, which hands off at once.
  ASSERT_TRUE(sign_in(d, FRAMED_EMAIL));
  ASSERT_TRUE(main_view_after_failure(d, main));
  const int tried = service.connections();
  EXPECT_GE(tried, 1);
  const std::string notice = ".main-workspace-handoff [role=alert]";
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector(arguments[0]);", Json::array({notice}), 15s));
  EXPECT_EQ(text_of(d, notice), UNREACHABLE_NOTICE);
  shoot(d, "handoff-card-after-failed-load");
  EXPECT_EQ(service.connections(), tried) << "the card handed off by itself";

  ASSERT_TRUE(d.execute("window.__before = true; return true;"));
  ASSERT_TRUE(click_by_script(d, ".main-workspace-handoff button"));
  ASSERT_TRUE(main_view_after_failure(d, main));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector(arguments[0]);", Json::array({notice}), 15s));
  EXPECT_EQ(text_of(d, notice), UNREACHABLE_NOTICE);
  EXPECT_GT(service.connections(), tried);
  EXPECT_EQ(current_url(d).find("access_token"), std::string::npos);
  EXPECT_TRUE(signed_in_as(d, FRAMED_EMAIL));
}

// Signed out, a load of the service that fails brings back the guest page.
TEST(FailedLoadTest, SignedOutAFailedLoadBringsBackTheGuestPage) {
  ClosingService service;
  testsupport::HttpsServer backend;
  auto r = start_with_workspace(backend, service.origin());
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  auto& d = *r.driver;
  const std::string main = main_window(d);
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-topbar');"));
  ASSERT_TRUE(d.execute("window.__before = true; window.location.assign(arguments[0]); return true;",
                        Json::array({service.origin() + "/dashboard"})));
  ASSERT_TRUE(main_view_after_failure(d, main));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-topbar .main-account');"));
  EXPECT_EQ(text_of(d, ".main-workspace-handoff"), "");
  EXPECT_GE(service.connections(), 1);
}

}  // namespace
}  // namespace e2e

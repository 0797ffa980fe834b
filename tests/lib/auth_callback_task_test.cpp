/*
 * Tests auth_callback_task against a recording main-window fake and the fake auth server of the
 * SessionTest fixture. Each test sets the server's reply for GET /auth/v1/user and runs one
 * callback link through the task. The hand-off function notes how many events had gone out and
 * whether a session was stored when it was called. The test then compares the emitted events, the
 * hand-off notes and the stored session. A good sign-in emits auth-changed before the hand-off,
 * and any failure emits auth-error and brings the main window forward.
 */
#include "lib/auth_callback_task.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "auth/session_test_fixture.h"
#include "main_window/recording_app.h"
#include "platform/json/value.h"

namespace sessiontest {
namespace {

constexpr const char* kUser = R"({"id":"u-9","email":"g@example.com","user_metadata":null})";
constexpr const char* kSignedIn = R"({"authenticated":true,"email":"g@example.com","displayName":"g"})";

class AuthCallbackTask : public SessionTest {
 protected:
  // The app handle and its recording backend, with one main window labelled "veltrix". The helpers
  // below read the backend's emitted events and recorded calls.
  std::pair<shell::AppHandle, std::shared_ptr<testsupport::MainWindowBackend>> fake =
      testsupport::main_window_app({"veltrix"});
  // One note per hand-off call, written by the function that run passes in. It stays empty when
  // the task never hands off.
  std::vector<std::string> hand_offs;

  // The events as "name payload".
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    // Payloads are dumped as JSON, so a string payload keeps its quotes. That is why the expected
    // auth-error lines carry escaped quotes.
    for (const auto& [name, payload] : fake.second->emitted) out.push_back(name + " " + platform::json::dump(payload));
    return out;
  }

  // Whether the main window was raised and focused after the last event went out.
  bool brought_forward() const {
    auto calls = fake.second->recorded();
    // The reverse find plus base() points just past the last "emit". For calls {emit,
    // raise_and_activate veltrix, set_focus veltrix}, after points at index 1. With no "emit" it
    // equals begin, which the next lines reject.
    auto after = std::find(calls.rbegin(), calls.rend(), "emit").base();
    auto done = [&](const char* call) { return std::find(after, calls.end(), call) != calls.end(); };
    return after != calls.begin() && done("raise_and_activate veltrix") && done("set_focus veltrix");
  }

  // An unparsable link fails the test at the ASSERT. The default hand_off_result is a success.
  void run(std::string_view link, Outcome<void> hand_off_result = {}) {
    auto url = platform::url::parse(link);
    ASSERT_TRUE(url);
    auth_callback_task(fake.first, *url, auth_endpoint(), [&](const shell::AppHandle&) -> Outcome<void> {
      // By the time of the hand-off the session is stored and the windows know.
      hand_offs.push_back(std::to_string(fake.second->emitted.size()) + " events, stored: " +
                          (stored() ? "yes" : "no"));
      return hand_off_result;
    });
  }
};

TEST_F(AuthCallbackTask, AGoodCallbackSignsInThenHandsOff) {
  server.on("GET", "/auth/v1/user", reply(200, kUser));
  run("veltrix-desktop://auth/callback#access_token=a&refresh_token=r&expires_in=3600");
  EXPECT_EQ(events(), std::vector<std::string>{std::string("veltrix://auth-changed ") + kSignedIn});
  EXPECT_EQ(hand_offs, std::vector<std::string>{"1 events, stored: yes"});
  ASSERT_TRUE(stored());
  // expires_at is the fixture's kNow plus expires_in, so 3600 here.
  EXPECT_EQ(stored()->expires_at, kNow + 3600);
}

TEST_F(AuthCallbackTask, AFailedHandOffReportsItsTextBringsTheMainWindowForwardAndKeepsTheSession) {
  server.on("GET", "/auth/v1/user", reply(200, kUser));
  // The tokens come in the query and there is no expires_in. Sign-in still succeeds, and the
  // hand-off's failure text follows auth-changed as a second event.
  run("veltrix-desktop://auth/callback?access_token=a&refresh_token=r", fail("无法打开 Veltrix 主窗口。"));
  EXPECT_EQ(events(), (std::vector<std::string>{std::string("veltrix://auth-changed ") + kSignedIn,
                                                "veltrix://auth-error \"无法打开 Veltrix 主窗口。\""}));
  EXPECT_TRUE(brought_forward());
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->access_token, "a");
}

TEST_F(AuthCallbackTask, AFailedSignInIsOneAuthErrorBringsTheMainWindowForwardAndNoHandOff) {
  server.on("GET", "/auth/v1/user", reply(403, "{}"));
  // The first link has a trailing slash after callback and the second is well formed but meets the
  // server's 403. Each link must give exactly its own error text.
  for (const auto& [link, text] : std::vector<std::pair<std::string, std::string>>{
           {"veltrix-desktop://auth/callback/#access_token=a&refresh_token=r", "已忽略无法识别的桌面登录回调。"},
           {"veltrix-desktop://auth/callback#access_token=a&refresh_token=r", "Google 登录会话无效，请重新登录。"}}) {
    // These lists are cleared per case, so events() and brought_forward() judge only this run.
    fake.second->emitted.clear();
    fake.second->calls.clear();
    run(link);
    EXPECT_EQ(events(), std::vector<std::string>{"veltrix://auth-error \"" + text + "\""}) << link;
    EXPECT_TRUE(brought_forward()) << link;
  }
  EXPECT_TRUE(hand_offs.empty());
  EXPECT_FALSE(stored());
}

}  // namespace
}  // namespace sessiontest

// The service's web pages: the desktop hand-off into the workspace, the
// desktop sign-in page ending in the callback link, the account page; and
// the data folder that keeps everything across restarts.
#include <gtest/gtest.h>

#include "auth/valid_session.h"
#include "demo_fixture.h"
#include "platform/clock/clock.h"
#include "platform/url/url.h"
#include <fstream>
#include <sstream>

namespace demotest {
namespace {

// Checks the service's web pages over raw HTTPS: the hand-off that turns desktop tokens into a
// workspace cookie, the form sign-in that ends in the desktop callback link, the account-page
// sign-in, and a restart on the same data folder. cookie_of keeps the name=value part of
// Set-Cookie so that it can be sent back. unescape_html undoes &amp;, so the callback link's
// fragment parses as a form. The callback's tokens are then tried against the backend with the
// program's own auth requests.
std::string cookie_of(const httplib::Result& res) {
  const std::string set = res->get_header_value("Set-Cookie");
  // res must hold a response; every caller asserts that first.
  return set.substr(0, set.find(';'));
}

std::string unescape_html(std::string s) {
  // The search resumes one past the replacement, so an ampersand just written is not rescanned:
  // "&amp;amp;" becomes "&amp;", not "&".
  for (std::size_t at = s.find("&amp;"); at != std::string::npos; at = s.find("&amp;", at + 1)) s.replace(at, 5, "&");
  return s;
}

TEST_F(DemoTest, DesktopSessionOpensTheWorkspace) {
  const StoredSession s = signed_in(MEI);
  auto w = web();
  // expires_at travels as decimal text of the stored seconds value.
  const std::string handoff =
      "/desktop-session?" + platform::url::serialize_form({{"access_token", s.access_token},
                                                           {"refresh_token", s.refresh_token},
                                                           {"expires_at", std::to_string(s.expires_at)}});
  auto res = w->Get(handoff);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 303);
  EXPECT_EQ(res->get_header_value("Location"), "/dashboard");
  const std::string cookie = cookie_of(res);
  ASSERT_FALSE(cookie.empty());
  // The session cookie must carry HttpOnly and Secure, written together in that order.
  EXPECT_NE(res->get_header_value("Set-Cookie").find("HttpOnly; Secure"), std::string::npos);

  auto page = w->Get("/dashboard", {{"Cookie", cookie}});
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  // port is the text from the last colon onward, such as ":8443", so the expected help link uses
  // the port the service is actually running on.
  const std::string port = service->service_origin().substr(service->service_origin().rfind(':'));
  for (const std::string& expected : std::vector<std::string>{
           "href=\"veltrix-desktop://assistant/settings\"", "href=\"veltrix-desktop://auth/signout\"",
        "href=\"https://127.0.0.1" + port + "/help\"", std::string(MOVING_CASE), std::string("陈美 Mei Chen")}) {
    EXPECT_NE(page->body.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(page->body.find("IOE0923456789"), std::string::npos);  // Daniel's
  // The page must not echo the access token, and its Content-Security-Policy must start from
  // default-src 'none'.
  EXPECT_EQ(page->body.find(s.access_token), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);

  auto signed_out = w->Get("/dashboard");
  ASSERT_TRUE(signed_out);
  EXPECT_EQ(signed_out->status, 401);

  // No parameters, a missing expires_at and a non-numeric expires_at give 400; an altered access
  // token gives 401. None of these may set a cookie.
  const std::pair<std::string, int> refusals[] = {
      {"/desktop-session", 400},
      {"/desktop-session?access_token=a&refresh_token=b", 400},
      {"/desktop-session?" + platform::url::serialize_form({{"access_token", s.access_token},
                                                            {"refresh_token", s.refresh_token},
                                                            {"expires_at", "12a"}}),
       400},
      {"/desktop-session?" + platform::url::serialize_form({{"access_token", s.access_token + "x"},
                                                            {"refresh_token", s.refresh_token},
                                                            {"expires_at", "1"}}),
       401},
  };
  for (const auto& [target, status] : refusals) {
    auto r = w->Get(target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << target;
    EXPECT_TRUE(r->get_header_value("Set-Cookie").empty()) << target;
  }
}

TEST_F(DemoTest, DesktopSignInEndsInTheCallbackLink) {
  auto w = web();
  auto form = w->Get("/desktop-auth");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("<form method=\"post\" action=\"/desktop-auth\">"), std::string::npos);

  auto wrong = w->Post("/desktop-auth", "email=mei.chen%40demo.veltrix.test&password=nope",
                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  // A failed sign-in must not hand out a callback link.
  EXPECT_EQ(wrong->body.find("veltrix-desktop://auth/callback"), std::string::npos);

  auto done = w->Post("/desktop-auth", "email=mei.chen%40demo.veltrix.test&password=demo-mei-2026",
                      "application/x-www-form-urlencoded");
  ASSERT_TRUE(done);
  ASSERT_EQ(done->status, 200);
  const std::string prefix = "href=\"veltrix-desktop://auth/callback#";
  const auto at = done->body.find(prefix);
  ASSERT_NE(at, std::string::npos) << done->body;
  // The fragment runs from the end of the prefix to the next double quote; it is HTML-escaped in
  // the page, so &amp; is undone before parse_form splits it.
  const auto end = done->body.find('"', at + prefix.size());
  std::map<std::string, std::string> pairs;
  for (auto& [k, v] : platform::url::parse_form(unescape_html(done->body.substr(at + prefix.size(), end - at - prefix.size())))) {
    pairs.emplace(k, v);
  }
  ASSERT_TRUE(pairs.contains("access_token") && pairs.contains("refresh_token") && pairs.contains("expires_at"));
  // expires_in must be exactly 300.
  EXPECT_EQ(pairs["expires_in"], "300");

  // The callback's tokens are a session of the backend.
  auto client = auth_http_client(auth());
  ASSERT_TRUE(client);
  // A 200 carrying MEI's email shows the access token is live, and a parsed refresh response shows
  // the refresh token works.
  auto user = send_current_user_request(*client, auth().backend, pairs["access_token"]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->status, 200);
  EXPECT_EQ(read_auth_user(user->body.value())->email, MEI.email);
  auto refreshed = send_refresh_grant(*client, auth().backend, pairs["refresh_token"]);
  ASSERT_TRUE(refreshed);
  EXPECT_TRUE(read_auth_response(*refreshed));
}

TEST_F(DemoTest, AccountPageSignsIntoTheWorkspace) {
  auto w = web();
  auto page = w->Get("/auth?desktop=1");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  auto in = w->Post("/auth?desktop=1", "email=daniel.ruiz%40demo.veltrix.test&password=demo-daniel-2026",
                    "application/x-www-form-urlencoded");
  ASSERT_TRUE(in);
  // The account page answers 303, and its cookie must open a dashboard that shows DANIEL's case.
  ASSERT_EQ(in->status, 303);
  auto dashboard = w->Get("/dashboard", {{"Cookie", cookie_of(in)}});
  ASSERT_TRUE(dashboard);
  EXPECT_EQ(dashboard->status, 200);
  EXPECT_NE(dashboard->body.find("IOE0923456789"), std::string::npos);
}

TEST_F(DemoTest, TheDataFolderKeepsKeysCertificatesAndSessions) {
  StoredSession s = signed_in(MEI);
  const std::string key = service->key();
  const std::string folder = service->data_dir();
  // ca reads the whole CA file, so its contents before and after the restart can be compared.
  auto ca = [&] {
    std::ifstream in(service->ca_file());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string ca_before = ca();
  // The first service must stop before a second one starts on the same folder.
  ASSERT_TRUE(service->stop());

  // A second service on the same folder: other ports, the same key, CA and accounts.
  auto again = std::make_unique<testsupport::DemoService>(VELTRIX_DEMO_SERVICE_PATH, std::vector<std::string>{}, folder);
  std::swap(service, again);  // the old one owns (and removes) the folder
  EXPECT_EQ(service->key(), key);
  EXPECT_EQ(ca(), ca_before);
  // Setting expires_at to now makes valid_session refresh the session against the restarted
  // service; success shows that the session was kept across the restart.
  s.expires_at = platform::clock::unix_now_secs();
  ASSERT_TRUE(save_stored_session(s));
  auto refreshed = valid_session(auth());
  EXPECT_TRUE(refreshed) << refreshed.error();
  service.reset();  // before the folder goes
}

}  // namespace
}  // namespace demotest

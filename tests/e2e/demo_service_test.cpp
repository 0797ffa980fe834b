// The real program against the local demo service, used as a person would:
// a guest lookup, a sign-in through the main window's dialog that ends in
// the service's workspace, the pet's sync seeing the moving case change, a
// question asked on the chat page and stored in the backend's tables, and
// the Google sign-in through the service's page and the link back.
// With VELTRIX_SHOTS_DIR set it also writes screenshots there.
#include <gtest/gtest.h>

#include <memory>

#include "page_actions.h"
#include "platform/http/client.h"
#include "platform/url/url.h"
#include "private_bus.h"
#include "screenshots.h"
#include "program.h"
#include "recording_browser.h"
#include "support/demo_service.h"
#include "webdriver.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct Account {
  const char* email;
  const char* password;
};
constexpr Account MEI{"mei.chen@demo.veltrix.test", "demo-mei-2026"};
constexpr Account DANIEL{"daniel.ruiz@demo.veltrix.test", "demo-daniel-2026"};
constexpr const char* MOVING_CASE = "MSC2490012345";
const Json MEI_SIGNED_IN{{"authenticated", true}, {"email", MEI.email}, {"displayName", "陈美 Mei Chen"}};

bool mapped(const XWindow& w) { return w.mapped; }

// The program under test, built against the demo service, on a bus and
// keyring of the test's own.
struct DemoProgram {
  testsupport::DemoService& service;
  PrivateBus bus;
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;

  explicit DemoProgram(testsupport::DemoService& s) : service(s) {
    bus.start_keyring();
    const int port = free_port();
    program = std::make_unique<Program>(ProgramOptions{
        .args = {"--automation"},
        .env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
                {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                {"VELTRIX_TEST_SERVICE_ORIGIN", service.service_origin()},
                {"VELTRIX_TEST_BACKEND_ORIGIN", service.backend_origin()},
                {"VELTRIX_TEST_BACKEND_KEY", service.key()},
                {"VELTRIX_TEST_EXTRA_CA_FILE", service.ca_file()},
                {"VELTRIX_TEST_TRUST_CERT", service.server_cert_file()},
                {"VELTRIX_TEST_TRUST_HOST", "localhost"}},
    });
    auto attached = WebDriver::attach(port, "veltrix-desktop");
    if (!attached) return;
    driver = std::move(*attached);
    // The session's own blank window is no window of the program's.
    if (!driver->close_window()) driver.reset();
  }

  // A later copy started with these arguments, as the desktop starts it for
  // a link: it shares the first copy's folders and bus, and hands over.
  std::optional<int> launch_again(std::vector<std::string> args) {
    auto again = launch_later_copy(*program, std::move(args), {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    EXPECT_EQ(again.stderr_text, "");
    return again.exit_code;
  }
};

// HTTPS requests of the test itself, as a browser or another client of the
// service would send them (trusting the service's CA only).
platform::http::Response fetch(const testsupport::DemoService& service, platform::http::Request request) {
  auto client = platform::http::make_client({.timeout_secs = 10, .user_agent = "", .extra_ca_file = service.ca_file(),
                                             .trust_only_extra_ca = true});
  if (!client) throw std::runtime_error(client.error());
  auto response = platform::http::send(*client, request);
  if (!response) throw std::runtime_error(request.url + ": " + response.error().description);
  if (!response->body) throw std::runtime_error(request.url + ": " + response->body.error().description);
  return *response;
}

// The backend as the user's own client: a password grant, then REST reads with the user's token.
struct BackendUser {
  std::string id;
  std::string token;
};

BackendUser backend_sign_in(const testsupport::DemoService& service, const Account& account) {
  auto r = fetch(service, {.method = platform::http::Method::post,
                           .url = service.backend_origin() + "/auth/v1/token?grant_type=password",
                           .headers = {{"apikey", service.key()}},
                           .body = Json{{"email", account.email}, {"password", account.password}}.dump(),
                           .content_type = "application/json",
                           .on_body_chunk = {}});
  const Json body = Json::parse(*r.body);
  return {body["user"]["id"], body["access_token"]};
}

Json rest_rows(const testsupport::DemoService& service, const BackendUser& user, const std::string& table_and_query) {
  auto r = fetch(service, {.method = platform::http::Method::get,
                           .url = service.backend_origin() + "/rest/v1/" + table_and_query,
                           .headers = {{"apikey", service.key()}, {"Authorization", "Bearer " + user.token}},
                           .body = "",
                           .content_type = "",
                           .on_body_chunk = {}});
  EXPECT_EQ(r.status, 200) << table_and_query << ": " << *r.body;
  return Json::parse(*r.body);
}

std::string unescape_html(std::string s) {
  for (std::size_t at = s.find("&amp;"); at != std::string::npos; at = s.find("&amp;", at + 1)) s.replace(at, 5, "&");
  return s;
}

// In the main window: answers the first start's question about the pet,
// then opens the sign-in dialog from the top bar.
void open_sign_in_dialog(DemoProgram& p, bool enable_pet) {
  WebDriver& d = *p.driver;
  auto answered = answer_pet_question(d, enable_pet);
  ASSERT_TRUE(answered) << answered.error() << p.program->stderr_text();
  ASSERT_TRUE(click(d, ".main-account .main-button--primary"));
  ASSERT_TRUE(wait_until(d, "return !!document.querySelector('.main-login-card');"));
}

TEST(DemoServiceTest, TheProgramWorksAgainstTheDemoService) {
  // The moving case moves when the test says, so everything after the move
  // (the pet's notice, the workspace, the assistant) tells of the same status.
  testsupport::DemoService service(VELTRIX_DEMO_SERVICE_PATH);
  DemoProgram p(service);
  ASSERT_TRUE(p.driver) << p.program->stderr_text();
  WebDriver& d = *p.driver;
  auto pet = d.window_with_label("pet");
  ASSERT_TRUE(pet) << pet.error();

  // A guest: not signed in, and the public lookup works.
  EXPECT_EQ(d.invoke("get_auth_status"),
            (Json{{"ok", {{"authenticated", false}, {"email", nullptr}, {"displayName", nullptr}}}}));
  auto lookup = d.invoke("lookup_public_case", {{"receiptNumber", "eac-249-009-9999"}});
  ASSERT_TRUE(lookup.contains("ok")) << lookup;
  EXPECT_EQ(lookup["ok"]["receiptNumber"], "EAC2490099999");
  EXPECT_EQ(lookup["ok"]["statusText"], "New Card Is Being Produced");
  EXPECT_EQ(d.invoke("lookup_public_case", {{"receiptNumber", "EAC2490000000"}}),
            (Json{{"error", "USCIS 没有返回此回执号的有效案件状态。请检查号码，或稍后重试。"}}));

  // The main window: the pet switched on in the first start's question, then the sign-in dialog.
  ASSERT_NO_FATAL_FAILURE(open_sign_in_dialog(p, true));
  const std::string email_field = ".main-login-form input[inputmode=email]";
  const std::string password_field = ".main-login-form input[type=password]";
  const std::string submit = ".main-login-form button[type=submit]";
  ASSERT_TRUE(type_into(d, email_field, MEI.email));
  ASSERT_TRUE(type_into(d, password_field, "not-the-password"));
  ASSERT_TRUE(click(d, submit));
  auto refused = wait_for(d, "return document.querySelector('.main-login-card .main-error')?.textContent;");
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_TRUE(refused->get<std::string>().starts_with("邮箱或密码不正确。")) << *refused;
  EXPECT_EQ(*d.execute("return [document.querySelector(arguments[0]).value, document.querySelector(arguments[1]).value,"
                       " document.querySelector(arguments[2]).disabled];",
                       Json::array({email_field, password_field, submit})),
            Json::array({MEI.email, "", true}));
  ASSERT_TRUE(type_into(d, password_field, MEI.password));
  ASSERT_TRUE(click_by_script(d, submit));

  // The hand-off: the main window leaves its page for the service's workspace of this account.
  auto workspace = d.window_with_url(service.service_origin() + "/dashboard");
  ASSERT_TRUE(workspace) << workspace.error() << current_url(d) << text_of(d, ".main-error");
  ASSERT_TRUE(wait_until(d, "return document.readyState === 'complete';"));
  EXPECT_EQ(text_of(d, "h2"), "你好，陈美 Mei Chen");
  EXPECT_NE(text_of(d, "table").find(MOVING_CASE), std::string::npos) << text_of(d, "table");
  auto links = d.execute("return [...document.querySelectorAll('a')].map((a) => a.getAttribute('href'));");
  ASSERT_TRUE(links) << links.error();
  EXPECT_NE(links->dump().find("veltrix-desktop://auth/signout"), std::string::npos) << *links;
  shoot(d, "main-window");
  ASSERT_TRUE(d.switch_to(*pet));
  EXPECT_EQ(d.invoke("get_auth_status"), (Json{{"ok", MEI_SIGNED_IN}}));

  // The sync and the full list see the account's cases, and the moving one moves.
  auto sync = d.invoke("sync_cases");
  ASSERT_TRUE(sync.contains("ok")) << sync;
  EXPECT_EQ(sync["ok"]["caseCount"], 5);
  EXPECT_EQ(sync["ok"]["cases"].size(), 5u);
  EXPECT_EQ(sync["ok"]["limitReached"], false);
  service.move_case();
  ASSERT_TRUE(wait_until(d, "const before = " + sync["ok"]["cases"].dump() +
                                "; return window.__APP_SHELL__.invoke('sync_cases', {})"
                                ".then((s) => s.cases.some((c, i) => c.fingerprint !== before[i].fingerprint));"));
  auto later = d.invoke("sync_cases");
  ASSERT_TRUE(later.contains("ok")) << later;
  int changed = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(later["ok"]["cases"][i]["key"], sync["ok"]["cases"][i]["key"]);
    changed += later["ok"]["cases"][i]["fingerprint"] != sync["ok"]["cases"][i]["fingerprint"];
  }
  EXPECT_EQ(changed, 1);
  auto list = d.invoke("list_cases");
  ASSERT_TRUE(list.contains("ok")) << list;
  EXPECT_EQ(list["ok"]["cases"][0]["receiptNumber"], MOVING_CASE);

  // The pet, switched on in the onboarding, took its snapshot at the sign-in;
  // loaded again, it syncs at once and sees the moving case's new status.
  ASSERT_TRUE(wait_until(d, R"JS(
    const snapshot = localStorage.getItem('veltrix.desktop.syncSnapshot.v1');
    return !!snapshot && window.__APP_SHELL__.invoke('sync_cases', {})
      .then((s) => s.cases.some((c, i) => c.fingerprint !== JSON.parse(snapshot).cases[i]?.fingerprint));
  )JS"));
  // The mark tells the reloaded page from the one before.
  ASSERT_TRUE(d.execute("window.__before_reload = true; location.reload(); return true;"));
  auto notice =
      wait_for(d, "return !window.__before_reload && document.querySelector('.transient-notice')?.textContent;", 15s);
  ASSERT_TRUE(notice) << notice.error();
  EXPECT_EQ(*notice, "1 个案件状态更新");
  EXPECT_EQ(text_of(d, ".unread-pill"), "1");
  EXPECT_EQ(*d.execute("return document.visibilityState;"), "visible");
  shoot_as_seen(d, "pet");

  // A question typed on the chat page gets an answer built from the account's cases.
  ASSERT_EQ(d.invoke("show_assistant_chat"), (Json{{"ok", nullptr}}));
  auto chat = d.window_with_label("assistant-chat");
  ASSERT_TRUE(chat) << chat.error();
  ASSERT_TRUE(d.switch_to(*chat));
  ASSERT_TRUE(wait_until(d, "const box = document.querySelector('textarea'); return !!box && !box.disabled;"));
  const std::string question = "我的案件现在怎么样？";
  ASSERT_TRUE(type_into(d, "textarea", question));
  ASSERT_TRUE(click(d, "button[aria-label=\"发送\"]"));
  auto cells = wait_for(d, R"JS(
    if (document.querySelector('.assistant-chat__thinking')) return null;
    const cells = [...document.querySelectorAll('.assistant-chat__message--assistant td')];
    return cells.length ? cells.map((c) => c.textContent) : null;
  )JS");
  ASSERT_TRUE(cells) << cells.error() << text_of(d, ".assistant-chat__error");
  EXPECT_NE(cells->dump().find(MOVING_CASE), std::string::npos) << *cells;
  EXPECT_EQ(text_of(d, ".assistant-chat__message--user .assistant-chat__markdown"), question);
  // The answer gives the moving case the status that the workspace behind the chat shows by now.
  std::string told;
  for (std::size_t i = 0; i + 3 < cells->size(); ++i) {
    if ((*cells)[i] == MOVING_CASE) told = (*cells)[i + 3].get<std::string>();
  }
  EXPECT_NE(told.find("已收到指纹费"), std::string::npos) << *cells;
  ASSERT_TRUE(d.switch_to(*workspace));
  EXPECT_TRUE(wait_until(d, R"JS(
    const row = [...document.querySelectorAll('#cases tr')].find((r) => r.cells[0]?.textContent === arguments[0]);
    return !!row && row.cells[3].querySelector('.zh').textContent + '（' + row.cells[3].querySelector('.en').textContent
      + '）' === arguments[1];
  )JS", Json::array({MOVING_CASE, told}), 30s)) << text_of(d, "#cases");
  ASSERT_TRUE(d.switch_to(*chat));
  // The question and the start of its answer in view, as the user scrolls back to them.
  ASSERT_TRUE(d.execute("document.querySelector('.assistant-chat__message--user').scrollIntoView({ behavior: 'instant' });"
                        " return true;"));
  shoot(d, "chat");

  // Both messages are rows of the account's one conversation in the backend ...
  const BackendUser mei = backend_sign_in(service, MEI);
  const Json threads = rest_rows(service, mei, "ai_threads?select=id,owner_user_id,title");
  ASSERT_EQ(threads.size(), 1u) << threads;
  EXPECT_EQ(threads[0]["owner_user_id"], mei.id);
  const std::string thread = threads[0]["id"];
  const Json messages =
      rest_rows(service, mei, "ai_messages?select=thread_id,owner_user_id,role,content&order=created_at.asc");
  ASSERT_EQ(messages.size(), 2u) << messages;
  for (const auto& row : messages) {
    EXPECT_EQ(row["thread_id"], thread);
    EXPECT_EQ(row["owner_user_id"], mei.id);
  }
  EXPECT_EQ(messages[0]["role"], "user");
  EXPECT_EQ(messages[0]["content"]["parts"][0]["text"], question);
  EXPECT_EQ(messages[1]["role"], "assistant");
  const std::string answer = messages[1]["content"]["parts"][0]["text"];
  EXPECT_NE(answer.find("| 回执号 |"), std::string::npos) << answer;
  EXPECT_NE(answer.find(MOVING_CASE), std::string::npos) << answer;
  EXPECT_NE(answer.find("你共有 5 个案件，其中 4 个仍在办理中"), std::string::npos) << answer;

  // ... and the other account sees none of them.
  const BackendUser daniel = backend_sign_in(service, DANIEL);
  EXPECT_EQ(rest_rows(service, daniel, "ai_threads?select=id"), Json::array());
  EXPECT_EQ(rest_rows(service, daniel, "ai_messages?select=id"), Json::array());
  EXPECT_EQ(rest_rows(service, daniel, "ai_messages?select=id&thread_id=eq." + thread), Json::array());
}

TEST(DemoServiceTest, GoogleSignInGoesThroughTheServicesPageAndTheLinkBack) {
  testsupport::DemoService service(VELTRIX_DEMO_SERVICE_PATH);
  DemoProgram p(service);
  ASSERT_TRUE(p.driver) << p.program->stderr_text();
  WebDriver& d = *p.driver;
  RecordingBrowser browser(*p.program);

  // The sign-in dialog's Google button opens the service's page in the system browser.
  ASSERT_NO_FATAL_FAILURE(open_sign_in_dialog(p, false));
  ASSERT_TRUE(click_by_script(d, ".main-google-button"));
  const auto opened = browser.opened(1);
  ASSERT_EQ(opened, std::vector<std::string>{service.service_origin() + "/desktop-auth"});
  EXPECT_TRUE(wait_until(d, "return !document.querySelector('.main-google-button').disabled;"));

  // The browser's part: the page asks for the account, and its button holds the link back.
  auto page = fetch(service, {.method = platform::http::Method::get, .url = opened[0], .headers = {}, .body = "",
                              .content_type = "", .on_body_chunk = {}});
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body->find("<form method=\"post\" action=\"/desktop-auth\">"), std::string::npos) << *page.body;
  auto signed_in = fetch(service, {.method = platform::http::Method::post,
                                   .url = opened[0],
                                   .headers = {},
                                   .body = platform::url::serialize_form({{"email", MEI.email}, {"password", MEI.password}}),
                                   .content_type = "application/x-www-form-urlencoded",
                                   .on_body_chunk = {}});
  ASSERT_EQ(signed_in.status, 200) << *signed_in.body;
  const std::string prefix = "href=\"veltrix-desktop://auth/callback#";
  const auto at = signed_in.body->find(prefix);
  ASSERT_NE(at, std::string::npos) << *signed_in.body;
  const auto end = signed_in.body->find('"', at + prefix.size());
  const std::string link = unescape_html(signed_in.body->substr(at + 6, end - at - 6));
  EXPECT_EQ(d.invoke("get_auth_status")["ok"]["authenticated"], false);

  // The user had closed the main window meanwhile. The system hands the link
  // to a second copy, which gives it to this one: signed in, and the main
  // window comes back with the workspace.
  auto window = wait_for_window(p.program->pid(), "Veltrix", mapped, 10s);
  ASSERT_TRUE(window);
  request_close(window->id);
  ASSERT_TRUE(wait_for_window(p.program->pid(), "Veltrix", [](const XWindow& w) { return !w.mapped; }, 10s));
  EXPECT_EQ(p.launch_again({link}), 0);
  EXPECT_TRUE(wait_for_window(p.program->pid(), "Veltrix", mapped, 15s));
  auto workspace = d.window_with_url(service.service_origin() + "/dashboard");
  ASSERT_TRUE(workspace) << workspace.error() << current_url(d) << p.program->stderr_text();
  ASSERT_TRUE(wait_until(d, "return document.readyState === 'complete';"));
  EXPECT_EQ(text_of(d, "h2"), "你好，陈美 Mei Chen");
  auto pet = d.window_with_label("pet");
  ASSERT_TRUE(pet) << pet.error();
  EXPECT_EQ(d.invoke("get_auth_status"), (Json{{"ok", MEI_SIGNED_IN}}));
}

}  // namespace
}  // namespace e2e

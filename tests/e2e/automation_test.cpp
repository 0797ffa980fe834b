// The program driven through WebKitWebDriver: windows, commands, framework
// operations, permissions, events, link opening and the local pages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "page_actions.h"
#include "program.h"
#include "support/https_server.h"
#include "support/test_pki.h"
#include "webdriver.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A local JSON resource: a page that runs no page code, so a window moved there has only the
// shell's injected objects.
constexpr const char* PET_JSON = "app://localhost/pet/pet.json";

// The driver is null when attaching failed, so tests assert on it first and print the program's
// stderr.
struct Automated {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;
};

// The environment is taken by value and extended with the inspector address; a failed attach
// leaves driver empty instead of ending the test, so the caller can report why.
Automated start(std::vector<std::pair<std::string, std::string>> env = {}) {
  Automated a;
  int port = free_port();
  env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
  ProgramOptions options;
  options.args.push_back("--automation");
  options.env = std::move(env);
  a.program = std::make_unique<Program>(options);
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  if (driver) a.driver = std::move(*driver);
  return a;
}

// Test windows on a local page that runs no page code of its own.
std::string test_windows(const std::vector<std::string>& labels, const std::string& url = "pet/pet.json") {
  // The title of each window equals its label, which makes windows easy to tell apart when listing
  // them.
  Json list = Json::array();
  for (const auto& label : labels) list.push_back({{"label", label}, {"url", url}, {"title", label}});
  return list.dump();
}

// Switches to the window of the label, moved to a page without page code.
void use_window(WebDriver& driver, const std::string& label, bool quiet_page = true) {
  // ASSERT_* inside this void helper ends only the helper; the calling test goes on with whatever
  // window is current.
  auto handle = driver.window_with_label(label);
  ASSERT_TRUE(handle) << handle.error();
  ASSERT_TRUE(driver.switch_to(*handle));
  if (quiet_page) {
    // Navigates only when the current URL is not already the quiet page or cannot be read, so a
    // second call does not reload and wipe page state.
    auto url = driver.request("GET", "/url");
    if (!url || *url != PET_JSON) {
      ASSERT_TRUE(driver.navigate(PET_JSON));
    }
    // Looks the label up again to confirm the window is still known under its label after
    // navigating.
    auto again = driver.window_with_label(label);
    ASSERT_TRUE(again) << again.error();
  }
}

// The answer shapes invoke returns: {"ok": value} on success and {"error": text} on refusal.
Json ok(const Json& value) { return Json{{"ok", value}}; }
Json error(const std::string& text) { return Json{{"error", text}}; }

TEST(AutomationTest, WebDriverListsTheProgramsWindows) {
  auto a = start();
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  // At least two handles: the pet and the session's own view.
  EXPECT_GE(a.driver->handles().size(), 2u);  // the pet and the session's own view
  auto pet = a.driver->window_with_label("pet");
  ASSERT_TRUE(pet) << pet.error();
  // The window the session starts on is index.html, and it is not visible.
  EXPECT_EQ(*a.driver->request("GET", "/url"), "app://localhost/index.html");
  EXPECT_EQ(*a.driver->execute("return document.visibilityState;"), "hidden");
}

TEST(AutomationTest, WithoutTheFlagAutomationIsOff) {
  const int port = free_port();
  ProgramOptions options;
  options.env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)}};
  // No --automation argument; only the inspector server is enabled.
  Program program(options);
  // Fully started: the main window is shown at the end of set-up.
  ASSERT_TRUE(wait_for_window(program.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }))
      << program.stderr_text();
  // The inspector server answers, but a web context without automation
  // names no browser for a session, so the driver refuses it at once (with
  // the flag, this same request opens one).
  auto refusal = WebDriver::refused_session(port, "veltrix-desktop");
  // refused_session returns the driver's error body when a session cannot be created.
  ASSERT_TRUE(refusal) << refusal.error();
  EXPECT_EQ((*refusal)["error"], "session not created") << *refusal;
  EXPECT_EQ((*refusal)["message"], "Failed to match capabilities") << *refusal;
  // Refusing the session leaves the program running.
  EXPECT_TRUE(program.alive());
}

// Command names match exactly: case differs or a trailing space is enough for "not found", and the
// space is kept in the message, giving two spaces before "not found".
TEST(AutomationTest, CommandsAnswerByTheAnswerRules) {
  auto a = start();
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  use_window(*a.driver, "pet");
  struct Case {
    std::string name;
    Json args;
    Json expected;
  } cases[] = {
      {"pet_heartbeat", Json::object(), ok(nullptr)},
      // A record: its JSON form (no session is stored in this test's keyring).
      {"get_auth_status", Json::object(), ok({{"authenticated", false}, {"email", nullptr}, {"displayName", nullptr}})},
      {"nope", Json::object(), error("Command nope not found")},
      {"Pet_heartbeat", Json::object(), error("Command Pet_heartbeat not found")},
      {"pet_heartbeat ", Json::object(), error("Command pet_heartbeat  not found")},
      {"sign_in_with_password", {{"email", "a@example.org"}},
       error("command sign_in_with_password missing required key password")},
      {"sign_in_with_password", {{"email", 5}, {"password", "x"}},
       error("invalid args `email` for command `sign_in_with_password`: invalid type: integer `5`, expected a string")},
  };
  // Each case is named in the failure output, since two cases share the name
  // sign_in_with_password.
  for (const auto& c : cases) EXPECT_EQ(a.driver->invoke(c.name, c.args), c.expected) << c.name;
}

// The pet window may call a fixed set of shell operations; the probe window may call none of them.
TEST(AutomationTest, FrameworkOperationsFollowThePermissionSet) {
  auto a = start({{"VELTRIX_TEST_WINDOWS", test_windows({"probe"})}});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  use_window(*a.driver, "pet");
  auto& d = *a.driver;
  // The pet window starts at 360 x 170.
  EXPECT_EQ(d.invoke("shell:window|outer_size"), ok({{"width", 360}, {"height", 170}}));
  EXPECT_EQ(d.invoke("shell:window|scale_factor"), ok(1.0));
  auto monitor = d.invoke("shell:window|current_monitor");
  ASSERT_TRUE(monitor.contains("ok")) << monitor;
  // The test display is a single 1920 x 1080 monitor at the origin with scale 1.
  EXPECT_EQ(monitor["ok"]["size"], (Json{{"width", 1920}, {"height", 1080}}));
  EXPECT_EQ(monitor["ok"]["position"], (Json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(monitor["ok"]["scaleFactor"], 1.0);
  EXPECT_TRUE(monitor["ok"].contains("workArea"));
  EXPECT_EQ(d.invoke("shell:window|set_position", {{"x", 100}, {"y", 50}}), ok(nullptr));
  EXPECT_EQ(d.invoke("shell:window|outer_position"), ok({{"x", 100}, {"y", 50}}));
  // The minimum inner size holds: 320 x 128.
  EXPECT_EQ(d.invoke("shell:window|set_size", {{"width", 100}, {"height", 50}}), ok(nullptr));
  EXPECT_EQ(d.invoke("shell:window|outer_size"), ok({{"width", 320}, {"height", 128}}));
  // Restores the starting size for the checks that follow.
  EXPECT_EQ(d.invoke("shell:window|set_size", {{"width", 360}, {"height", 170}}), ok(nullptr));
  // Positions are integers: 1.5 is refused with a type error rather than rounded.
  EXPECT_EQ(d.invoke("shell:window|set_position", {{"x", 1.5}, {"y", 0}}),
            error("invalid args `x` for command `shell:window|set_position`: invalid type: floating point `1.5`, "
                  "expected i64"));
  // listen answers with an id; unlisten of an id that was never issued still answers ok.
  EXPECT_EQ(d.invoke("shell:event|listen", {{"event", "test:x"}, {"handler", 1}}).contains("ok"), true);
  EXPECT_EQ(d.invoke("shell:event|unlisten", {{"event", "test:x"}, {"id", 999999}}), ok(nullptr));
  EXPECT_EQ(d.invoke("shell:event|emit", {{"event", "test:x"}, {"payload", 1}}), ok(nullptr));
  EXPECT_EQ(d.invoke("shell:event|emit_to", {{"target", "probe"}, {"event", "test:x"}, {"payload", 1}}), ok(nullptr));
  // Hide is allowed for the pet; show, focus and the others in the next list are refused.
  EXPECT_EQ(d.invoke("shell:window|hide"), ok(nullptr));
  for (const char* refused : {"shell:window|show", "shell:window|set_focus", "shell:window|set_ignore_cursor_events",
                              "shell:window|close", "shell:window|fly"}) {
    // An operation the shell does not have, fly, gets the same "not allowed" answer as a real
    // operation outside the set.
    EXPECT_EQ(d.invoke(refused, {{"ignore", true}}), error(std::string(refused) + " not allowed on window \"pet\""));
  }

  // A window with another label can call none of the thirteen; commands are not in the permission set.
  use_window(d, "probe");
  for (const char* op :
       {"shell:event|emit", "shell:event|emit_to", "shell:event|listen", "shell:event|unlisten", "shell:opener|open_url",
        "shell:opener|reveal", "shell:window|current_monitor", "shell:window|hide", "shell:window|outer_position",
        "shell:window|outer_size", "shell:window|scale_factor", "shell:window|set_position", "shell:window|set_size"}) {
    // The arguments include both an event and a URL, so each refusal cannot come from a missing
    // argument.
    EXPECT_EQ(d.invoke(op, {{"event", "test:x"}, {"url", "https://example.org/"}}),
              error(std::string(op) + " not allowed on window \"probe\""));
  }
  // Plain commands are not limited by the window's permission set, so the probe can still call
  // one.
  EXPECT_EQ(d.invoke("pet_heartbeat"), ok(nullptr));
}

TEST(AutomationTest, APageOfAnotherOriginReachesNothing) {
  testsupport::HttpsServer server;
  // Fields in order: status, body, content type, then three empty members.
  server.on("GET", "/remote.html",
            testsupport::Reply{200, "<!doctype html><title>Remote</title><p>remote</p>", "text/html", {}, {}, {}});
  Json windows = Json::array({{{"label", "veltrix"}, {"url", server.origin() + "/remote.html"}, {"title", "Remote"}}});
  auto a = start({{"VELTRIX_TEST_WINDOWS", windows.dump()},
                  {"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
                  {"VELTRIX_TEST_TRUST_CERT", testsupport::test_pki().server_cert_file},
                  {"VELTRIX_TEST_TRUST_HOST", "127.0.0.1"}});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  // Picks the window by its URL's origin, since the remote page is not a local page.
  auto handle = a.driver->window_with_url(server.origin());
  ASSERT_TRUE(handle) << handle.error() << a.program->stderr_text();
  auto& d = *a.driver;
  EXPECT_EQ(*d.execute("return document.title;"), "Remote");
  // No shell object is given to a page of another origin.
  EXPECT_EQ(*d.execute("return typeof window.__APP_SHELL__;"), "undefined");
  // The message channel exists in every page of the view; the native side refuses remote pages.
  const char* direct = R"JS(
    const [name] = arguments;
    return window.webkit.messageHandlers.__app_shell.postMessage(JSON.stringify({ name, args: { event: "test:x" } }))
      .then((v) => ({ ok: v }), (e) => ({ error: String(e.message) }));
  )JS";
  // Each of these, command or framework operation, gets the same refusal when posted straight on
  // the channel.
  for (const char* name : {"pet_heartbeat", "get_auth_status", "shell:event|emit", "shell:event|listen",
                           "shell:window|hide", "shell:opener|open_url"}) {
    EXPECT_EQ(*d.execute(direct, Json::array({name})), error("this page may not call the application")) << name;
  }
}

TEST(AutomationTest, OnlyTheShellObjectOfALocalPageOpensTheChannel) {
  // A remote page can still send on the channel while its view already
  // names the next, local address; so a call must carry the key that only
  // the shell object of a local page holds.
  auto a = start();
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  use_window(*a.driver, "pet");
  auto& d = *a.driver;
  const char* direct = R"JS(
    const [message] = arguments;
    return window.webkit.messageHandlers.__app_shell.postMessage(message)
      .then((v) => ({ ok: v }), (e) => ({ error: String(e.message) }));
  )JS";
  // A message with no key, a guessed key, a null key or not an object at all is refused in the
  // same words.
  for (const Json& message : {Json(R"({"name":"pet_heartbeat","args":{}})"),
                              Json(R"({"name":"pet_heartbeat","args":{},"key":"guess"})"),
                              Json(R"({"name":"shell:window|hide","key":null})"), Json(5)}) {
    EXPECT_EQ(*d.execute(direct, Json::array({message})), error("this page may not call the application")) << message;
  }
  // The key held by the shell object is not one of its own property names; sorted, they are the
  // four listed.
  EXPECT_EQ(*d.execute("return Object.getOwnPropertyNames(window.__APP_SHELL__).sort();"),
            (Json{"__dispatch", "invoke", "label", "onEvent"}));
  // The same command through the shell object's own invoke succeeds.
  EXPECT_EQ(d.invoke("pet_heartbeat"), ok(nullptr));
}

TEST(AutomationTest, OpeningUrlsFollowsTheUrlScopeAndTheLinkClickRules) {
  // mkdtemp replaces the six X characters in place, so folder_pattern becomes the created folder's
  // path.
  char folder_pattern[] = "/tmp/veltrix-opener.XXXXXX";
  ASSERT_TRUE(mkdtemp(folder_pattern));
  const std::string folder = folder_pattern;
  const std::string log = folder + "/opened.txt";
  const std::string handler = folder + "/open-url";
  // The handler appends its first argument and a newline to the log, so each launch leaves one
  // line.
  write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
  // The desktop entry's Exec runs this file, so it must be executable.
  chmod(handler.c_str(), 0755);

  auto a = start();
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  // A fake default handler for the four schemes, in the program's own XDG folders.
  write_file(a.program->data_home() + "/applications/veltrix-test-opener.desktop",
             "[Desktop Entry]\nType=Application\nName=Test opener\nExec=" + handler +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
                 "x-scheme-handler/tel;\nNoDisplay=true\n");
  // Makes the test opener the default for all four allowed schemes in the program's config folder.
  write_file(a.program->config_home() + "/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=veltrix-test-opener.desktop\n"
             "x-scheme-handler/https=veltrix-test-opener.desktop\nx-scheme-handler/mailto=veltrix-test-opener.desktop\n"
             "x-scheme-handler/tel=veltrix-test-opener.desktop\n");
  use_window(*a.driver, "pet");
  auto& d = *a.driver;
  std::vector<std::string> opened;
  // The allowed schemes: each answers ok and is expected once in the log.
  for (const char* url : {"mailto:help@example.org", "tel:+15550100", "http://example.org/a", "https://example.org/b"}) {
    EXPECT_EQ(d.invoke("shell:opener|open_url", {{"url", url}}), ok(nullptr)) << url;
    opened.emplace_back(url);
  }
  // Every other scheme is refused with the URL in the message, and nothing is launched.
  for (const char* url : {"ftp://example.org/", "file:///etc/passwd", "javascript:alert(1)",
                          "veltrix-desktop://auth/signout", "data:text/html,hi"}) {
    EXPECT_EQ(d.invoke("shell:opener|open_url", {{"url", url}}),
              error(std::string("shell:opener|open_url not allowed for the URL ") + url))
        << url;
  }
  // Showing a file is held to the same scope: one refusal whether or not the file exists.
  struct Reveal {
    std::string path;
    std::string refused_as;
  } reveals[] = {
      {handler, "file://" + handler},
      {folder + "/missing", "file://" + folder + "/missing"},
      {"open-url", "open-url"},
  };
  for (const auto& r : reveals) {
    EXPECT_EQ(d.invoke("shell:opener|reveal", {{"path", r.path}}),
              error("shell:opener|reveal not allowed for the URL " + r.refused_as))
        << r.path;
  }

  // Link clicks: the page script opens exactly the links its rules name.
  const char* click = R"JS(
    const [href, target, init, cancelFirst] = arguments;
    const a = document.createElement('a');
    a.href = href;
    if (target) a.target = target;
    a.textContent = 'link';
    const span = document.createElement('span');
    a.appendChild(span);
    document.body.appendChild(a);
    if (cancelFirst) a.addEventListener('click', (e) => e.preventDefault(), { once: true });
    const event = new MouseEvent('click', Object.assign({ bubbles: true, cancelable: true, composed: true }, init));
    span.dispatchEvent(event);
    a.remove();
    return true;
  )JS";
  // The test's own listener runs after the shell's; it only stops navigation.
  ASSERT_TRUE(d.execute("window.addEventListener('click', (e) => e.preventDefault()); return true;"));
  // init adds MouseEvent fields to the click; cancelled_first adds a one-time listener that
  // cancels the click before the shell's listener sees it; opens says whether the link must reach
  // the handler.
  struct Click {
    const char* href;
    const char* target;
    Json init;
    bool cancelled_first;
    bool opens;
  } clicks[] = {
      {"https://example.org/blank", "_blank", {{"button", 0}}, false, true},
      {"http://example.org/ctrl", "", {{"button", 0}, {"ctrlKey", true}}, false, true},
      {"mailto:shift@example.org", "", {{"button", 0}, {"shiftKey", true}}, false, true},
      {"tel:+15550199", "_blank", {{"button", 0}}, false, true},
      {"https://example.org/plain", "", {{"button", 0}}, false, false},
      {"https://example.org/self", "_self", {{"button", 0}}, false, false},
      {"https://example.org/meta", "_blank", {{"button", 0}, {"metaKey", true}}, false, false},
      {"https://example.org/alt", "_blank", {{"button", 0}, {"altKey", true}}, false, false},
      {"https://example.org/middle", "_blank", {{"button", 1}}, false, false},
      {"https://example.org/cancelled", "_blank", {{"button", 0}}, true, false},
      {"ftp://example.org/scheme", "_blank", {{"button", 0}}, false, false},
      // Opened after all the others: once it is, every one before it was decided.
      {"https://example.org/last", "_blank", {{"button", 0}}, false, true},
  };
  // The click is sent on a span inside the link, so the shell has to find the enclosing link; each
  // link that must open is added to the expected list.
  for (const auto& c : clicks) {
    ASSERT_TRUE(d.execute(click, Json::array({c.href, c.target, c.init, c.cancelled_first}))) << c.href;
    if (c.opens) opened.emplace_back(c.href);
  }

  // One line per expected URL, each ending in a newline, in the same form as the log.
  std::string expected;
  for (const auto& url : opened) expected += url + "\n";
  std::string seen;
  // Polls the log up to 20 s for the last link's line; its presence means every earlier click was
  // already decided.
  for (auto until = std::chrono::steady_clock::now() + 20s;
       (seen = read_file(log)).find("https://example.org/last\n") == std::string::npos &&
       std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
  }
  // Every handler started before it has written its line once none runs.
  EXPECT_TRUE(wait_until_none_runs(handler, 10s));
  // Read again after no handler runs, so late writers are included.
  seen = read_file(log);
  // Launches are asynchronous; compare as sets of lines.
  auto lines = [](const std::string& text) {
    // A multiset keeps duplicates, so a URL opened twice shows up as a difference.
    std::multiset<std::string> out;
    std::size_t start = 0, end;
    // Splits on newlines; text after the last newline is dropped, so "a\nb\n" gives {a, b}.
    while ((end = text.find('\n', start)) != std::string::npos) {
      out.insert(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  };
  EXPECT_EQ(lines(seen), lines(expected));
  std::error_code ec;
  // Removal errors go to ec rather than throwing, so cleanup never fails the test.
  std::filesystem::remove_all(folder, ec);
}

TEST(AutomationTest, EventsReachEveryWindowThatListens) {
  // The chat window is the program's own, built at set-up.
  auto a = start({{"VELTRIX_TEST_WINDOWS", test_windows({"veltrix"})}});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  auto& d = *a.driver;
  // Replaces onEvent with a recorder that keeps every message the window receives in window.__got.
  const char* receive = R"JS(
    window.__got = [];
    window.__APP_SHELL__.onEvent = (m) => window.__got.push(m);
    return true;
  )JS";
  // The listener id each window got for test:ping; it appears in every message that window
  // receives.
  std::map<std::string, std::uint64_t> ids;
  // Each window listens for test:ping with handler 7 and test:done with handler 9.
  for (const char* label : {"pet", "veltrix", "assistant-chat"}) {
    use_window(d, label);
    ASSERT_TRUE(d.execute(receive));
    auto id = d.invoke("shell:event|listen", {{"event", "test:ping"}, {"handler", 7}});
    ASSERT_TRUE(id.contains("ok") && id["ok"].is_number()) << id;
    ids[label] = id["ok"].get<std::uint64_t>();
    ASSERT_TRUE(d.invoke("shell:event|listen", {{"event", "test:done"}, {"handler", 9}}).contains("ok"));
  }
  // An event name with a space is refused.
  EXPECT_EQ(d.invoke("shell:event|listen", {{"event", "bad name"}, {"handler", 8}}).contains("error"), true);

  // Not navigated, so the pet's recorder and listeners stay in place.
  use_window(d, "pet", false);
  // Sent to every listener, the sending pet included.
  EXPECT_EQ(d.invoke("shell:event|emit", {{"event", "test:ping"}, {"payload", {{"n", 1}}}}), ok(nullptr));
  // Reaches only assistant-chat, which therefore gets two pings.
  EXPECT_EQ(d.invoke("shell:event|emit_to", {{"target", "assistant-chat"}, {"event", "test:ping"}, {"payload", 2}}),
            ok(nullptr));
  // No window listens for test:other, so it must appear nowhere.
  EXPECT_EQ(d.invoke("shell:event|emit", {{"event", "test:other"}, {"payload", 3}}), ok(nullptr));
  // Each window hears "test:done" after what was sent to it before.
  const Json done = {{"event", "test:done"}, {"payload", nullptr}};
  // Sent last, so a window that has test:done has already received everything sent before it.
  EXPECT_EQ(d.invoke("shell:event|emit", done), ok(nullptr));

  // The window's messages before its `dones`-th "test:done".
  auto received = [&](const std::string& label, int dones = 1) {
    // Not navigated, which would reload the page and clear window.__got.
    use_window(d, label, false);
    // Stays null until the window has at least `dones` test:done messages, then returns every
    // other message in arrival order.
    auto got = wait_for(d, "const got = window.__got; return got.filter((m) => m.event === 'test:done').length >= " +
                               std::to_string(dones) + " ? got.filter((m) => m.event !== 'test:done') : null;");
    // On timeout the error text becomes the value, so the failed comparison shows why.
    return got ? *got : Json(got.error());
  };
  auto message = [&](const std::string& label, const Json& payload) {
    // The listener id and handler number are added to the emitted event and payload.
    return Json{{"event", "test:ping"}, {"id", ids[label]}, {"handler", 7}, {"payload", payload}};
  };
  // The pet is hidden and is also the sender, yet still receives its own emit.
  EXPECT_EQ(received("pet"), Json::array({message("pet", {{"n", 1}})}));  // hidden, and the sender itself
  EXPECT_EQ(received("veltrix"), Json::array({message("veltrix", {{"n", 1}})}));
  EXPECT_EQ(received("assistant-chat"), Json::array({message("assistant-chat", {{"n", 1}}), message("assistant-chat", 2)}));

  // After unlisten nothing more arrives there.
  EXPECT_EQ(d.invoke("shell:event|unlisten", {{"event", "test:ping"}, {"id", ids["assistant-chat"]}}), ok(nullptr));
  // After unlisten this reaches pet and veltrix but not assistant-chat.
  EXPECT_EQ(d.invoke("shell:event|emit", {{"event", "test:ping"}, {"payload", 4}}), ok(nullptr));
  // A second test:done marks the end of the second round.
  EXPECT_EQ(d.invoke("shell:event|emit", done), ok(nullptr));
  // assistant-chat still holds only the two pings from the first round, while veltrix has {"n":1}
  // and 4.
  EXPECT_EQ(received("assistant-chat", 2).size(), 2u);
  EXPECT_EQ(received("veltrix", 2).size(), 2u);
}

TEST(AutomationTest, TheLocalOriginServesThePagesUnderTheirPolicy) {
  auto a = start();
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  use_window(*a.driver, "pet", false);
  auto& d = *a.driver;
  // index.html runs under the local origin's own policy, unlike the quiet JSON page.
  ASSERT_TRUE(d.navigate("app://localhost/index.html"));
  // Loads three image paths and appends an inline script, then waits 200 ms after the images for a
  // policy violation event to arrive.
  const char* probe = R"JS(
    const load = (src) => new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(image.naturalWidth > 0 ? 'loaded' : 'empty');
      image.onerror = () => resolve('failed');
      image.src = src;
    });
    return new Promise((resolve) => {
      let violation = null;
      document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
      const s = document.createElement('script');
      s.textContent = 'window.__inline = 1;';
      document.head.appendChild(s);
      Promise.all([load('/pet/zodod.webp?v=anything'), load('/PET/ZODOD.WEBP'), load('/pet/Zodod.webp')]).then(
        (images) => setTimeout(() => resolve({ images, inline: window.__inline === 1, violation }), 200));
    });
  )JS";
  auto r = d.execute(probe);
  ASSERT_TRUE(r) << r.error();
  // The query string is ignored, but the path is matched case-sensitively: both other spellings
  // fail.
  EXPECT_EQ((*r)["images"], Json::array({"loaded", "failed", "failed"}));
  // The inline script never runs under the page's policy.
  EXPECT_EQ((*r)["inline"], false);
  ASSERT_TRUE((*r)["violation"].is_string()) << *r;
  // The violated directive reported is script-src or a more specific form of it.
  EXPECT_TRUE((*r)["violation"].get<std::string>().starts_with("script-src")) << *r;
}

}  // namespace
}  // namespace e2e

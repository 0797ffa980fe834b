// The main window under the window manager: start-up, bringing it forward,
// its navigation rule, its program links, the workspace hand-off and the
// web views' trust of the configured CA.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "page_actions.h"
#include "program.h"
#include "support/https_server.h"
#include "support/test_pki.h"
#include "webdriver.h"
#include "x11_input.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Veltrix";
constexpr const char* MAIN_VIEW = "app://localhost/index.html?view=main";
constexpr const char* BACKEND_KEY = "sb_publishable_e2e_key";

testsupport::Reply html(const std::string& title, const std::string& body = "") {
  return testsupport::Reply{200, "<!doctype html><title>" + title + "</title><body>" + body + "</body>", "text/html",
                            {}, {}, {}};
}

// The test service and backend, on one loopback server.
struct Service {
  testsupport::HttpsServer server;
  std::string origin() const { return server.origin(); }
};

struct Running {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;
  std::string opened_log;  // what the fake system browser was asked to open
  std::string folder;
  ~Running() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

// The program with automation, pointed at the service, with a recording
// system browser for http and https in its XDG folders.
std::unique_ptr<Running> start(const Service& service, std::vector<std::pair<std::string, std::string>> env = {},
                               bool trust_ca = true, std::string service_origin = "") {
  auto r = std::make_unique<Running>();
  char pattern[] = "/tmp/veltrix-browser.XXXXXX";
  if (mkdtemp(pattern)) r->folder = pattern;
  r->opened_log = r->folder + "/opened.txt";
  const std::string handler = r->folder + "/browser";
  write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + r->opened_log + "'\n");
  chmod(handler.c_str(), 0755);

  int port = free_port();
  env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
  env.emplace_back("VELTRIX_TEST_SERVICE_ORIGIN", service_origin.empty() ? service.origin() : service_origin);
  env.emplace_back("VELTRIX_TEST_BACKEND_ORIGIN", service.server.origin());
  env.emplace_back("VELTRIX_TEST_BACKEND_KEY", BACKEND_KEY);
  if (trust_ca) env.emplace_back("VELTRIX_TEST_EXTRA_CA_FILE", testsupport::test_ca_file());
  r->program = std::make_unique<Program>(ProgramOptions{{"--automation"}, env});
  write_file(r->program->data_home() + "/applications/veltrix-test-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + handler +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n");
  write_file(r->program->config_home() + "/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=veltrix-test-browser.desktop\n"
             "x-scheme-handler/https=veltrix-test-browser.desktop\n");
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  if (driver) r->driver = std::move(*driver);
  return r;
}

// The lines the fake browser recorded once `count` have arrived (or after the wait).
std::vector<std::string> opened(const Running& r, std::size_t count, std::chrono::milliseconds wait = 20s) {
  std::vector<std::string> lines;
  for (auto i = wait / 100ms; i >= 0; --i) {
    lines.clear();
    std::string text = read_file(r.opened_log);
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(100ms);
  }
  return lines;
}

// Waits until the current window shows a loaded document whose address
// starts with the prefix (the window's address changes before its new
// document is there).
bool wait_for_url(WebDriver& d, const std::string& prefix, std::chrono::milliseconds timeout = 30s) {
  return wait_until(d, "return location.href.startsWith(arguments[0]) && document.readyState === 'complete';",
                    Json::array({prefix}), timeout);
}

// Waits until the current page's title is `title`.
bool wait_for_title(WebDriver& d, const std::string& title, std::chrono::milliseconds timeout = 20s) {
  for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    auto t = d.execute("return document.title;");
    if (t && *t == title) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Navigates the current page by script, as a page of the window would.
Outcome<Json> go_to(WebDriver& d, const std::string& url) {
  return d.execute("window.location.assign(arguments[0]); return true;", Json::array({url}));
}

// Puts a link (or, with `open`, a button that calls window.open) at the
// top of the current page of the main window and clicks it. What opens a
// window (a link with a target, the button, a click with a key held) is
// clicked with the pointer, since only a user's click may open one; a
// plain link through its own click() (the driver's click command waits for
// the navigation it starts, and that can hang).
Outcome<Json> click_link(Running& r, const std::string& href, const std::string& target = "", bool open = false,
                         unsigned long held_key = 0) {
  auto& d = *r.driver;
  const bool pointer = open || !target.empty() || held_key;
  auto made = d.execute(R"JS(
    const [href, target, open, pointer] = arguments;
    const e = document.createElement(open ? 'button' : 'a');
    if (!open) e.href = href;
    if (target) e.target = target;
    if (pointer) {
      window.__overButton = false;
      sessionStorage.setItem('buttonClicks', '0');
      e.addEventListener('pointermove', () => { window.__overButton = true; });
      e.addEventListener('click', () => {
        sessionStorage.setItem('buttonClicks', String(Number(sessionStorage.getItem('buttonClicks')) + 1));
        if (open) window.open(href);
      });
    }
    e.textContent = 'link';
    e.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;display:block;font-size:48px;background:#fff';
    document.documentElement.appendChild(e);
    if (!pointer) setTimeout(() => e.click(), 0);
    const box = e.getBoundingClientRect();
    return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
  )JS",
                        Json::array({href, target, open, pointer}));
  if (!made || !pointer) return made;
  auto window = wait_for_window(r.program->pid(), MAIN_TITLE, [](const XWindow& w) { return w.mapped; });
  if (!window) return fail("the main window is not shown");
  const int x = window->x + (*made)[0].get<int>(), y = window->y + (*made)[1].get<int>();
  // The page has seen the pointer on the button before it is pressed there.
  move_pointer(x - 1, y);
  move_pointer(x, y);
  if (!wait_until(d, "return window.__overButton === true;")) return fail("the pointer did not reach the button");
  if (held_key) hold_key(held_key, true);
  click_at(x, y);
  if (held_key) hold_key(held_key, false);
  // Counted in session storage, which the page the click may load still reads.
  if (!wait_until(d, "return sessionStorage.getItem('buttonClicks') === '1';")) {
    return fail("the click did not reach the button");
  }
  return made;
}

// click_link for ASSERT_TRUE, with the driver's error in the message.
testing::AssertionResult clicks_link(Running& r, const std::string& href, const std::string& target = "",
                                     bool open = false, unsigned long held_key = 0) {
  auto clicked = click_link(r, href, target, open, held_key);
  if (clicked) return testing::AssertionSuccess();
  return testing::AssertionFailure() << href << ": " << clicked.error();
}

// Clicks a link of the current local page and then calls the native side
// from that page: the window's decision on the link comes before the
// call's answer, so a link that the window follows is loading by then.
Outcome<Json> click_link_then_call(WebDriver& d, const std::string& href) {
  return d.execute(R"JS(
    const a = document.createElement('a');
    a.href = arguments[0];
    document.body.appendChild(a);
    a.click();
    return window.__APP_SHELL__.invoke('shell:window|scale_factor', {}).then(() => true);
  )JS",
                   Json::array({href}));
}

// The main window on a page of the test server, driven by WebDriver.
void open_page(Running& r, const std::string& origin, const std::string& path) {
  auto& d = *r.driver;
  auto handle = d.window_with_label("veltrix");
  ASSERT_TRUE(handle) << handle.error() << r.program->stderr_text();
  ASSERT_TRUE(go_to(d, origin + path));
  ASSERT_TRUE(wait_for_title(d, path.substr(1))) << current_url(d);
  ASSERT_EQ(current_url(d), origin + path);
}

// X11: the root's _NET_ACTIVE_WINDOW and _NET_CLIENT_LIST_STACKING, iconifying.
struct X {
  Display* d = XOpenDisplay(nullptr);
  ~X() {
    if (d) XCloseDisplay(d);
  }
  std::vector<unsigned long> root_list(const char* name) {
    std::vector<unsigned long> out;
    Atom atom = XInternAtom(d, name, False), type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      for (unsigned long i = 0; i < count; ++i) out.push_back(reinterpret_cast<unsigned long*>(data)[i]);
    }
    if (data) XFree(data);
    return out;
  }
  unsigned long active() {
    auto list = root_list("_NET_ACTIVE_WINDOW");
    return list.empty() ? 0 : list[0];
  }
  unsigned long topmost() {
    auto list = root_list("_NET_CLIENT_LIST_STACKING");
    return list.empty() ? 0 : list.back();
  }
  void iconify(unsigned long id) {
    XIconifyWindow(d, id, DefaultScreen(d));
    XFlush(d);
  }
};

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(MainWindowTest, StartUpShowsTheMainWindowOnTheLocalMainView) {
  Service s;
  auto r = start(s);
  ASSERT_TRUE(r->driver) << r->program->stderr_text();
  auto main = wait_for_window(r->program->pid(), MAIN_TITLE, [](const XWindow& w) { return w.mapped; });
  ASSERT_TRUE(main) << r->program->stderr_text();
  EXPECT_EQ(main->width, 1280);
  EXPECT_EQ(main->height, 820);
  ASSERT_TRUE(main->min_size);
  EXPECT_EQ(*main->min_size, (std::pair{960, 640}));
  EXPECT_NE(main->motif_decorations, std::optional<long>(0));  // framed
  // Centred on the 1920 x 1080 screen (the frame adds a little).
  EXPECT_NEAR(main->x + main->width / 2, 1920 / 2, 20);
  EXPECT_NEAR(main->y + main->height / 2, 1080 / 2, 40);
  auto handle = r->driver->window_with_label("veltrix");
  ASSERT_TRUE(handle) << handle.error();
  EXPECT_EQ(current_url(*r->driver), MAIN_VIEW);
}

TEST(MainWindowTest, AMinimisedMainWindowIsRestoredOnTopAndActive) {
  Service s;
  auto r = start(s, {{"VELTRIX_TEST_WINDOWS", R"([{"label":"probe","url":"pet/pet.json","title":"Probe"}])"}});
  ASSERT_TRUE(r->driver) << r->program->stderr_text();
  auto mapped = [](const XWindow& w) { return w.mapped; };
  auto main = wait_for_window(r->program->pid(), MAIN_TITLE, mapped);
  auto probe = wait_for_window(r->program->pid(), "Probe", mapped);
  ASSERT_TRUE(main && probe) << r->program->stderr_text();
  X x;
  ASSERT_TRUE(x.d);
  x.iconify(main->id);
  auto hidden = wait_for_window(r->program->pid(), MAIN_TITLE, [](const XWindow& w) {
    return !w.mapped && has(w.net_wm_state, "_NET_WM_STATE_HIDDEN");
  });
  ASSERT_TRUE(hidden);
  EXPECT_NE(x.active(), main->id);

  auto handle = r->driver->window_with_label("probe");
  ASSERT_TRUE(handle) << handle.error();
  EXPECT_EQ(r->driver->invoke("open_veltrix"), (Json{{"ok", nullptr}}));
  auto restored = wait_for_window(r->program->pid(), MAIN_TITLE, [](const XWindow& w) {
    return w.mapped && !has(w.net_wm_state, "_NET_WM_STATE_HIDDEN");
  });
  ASSERT_TRUE(restored);
  for (int i = 0; i < 50 && x.active() != main->id; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(x.active(), main->id);
  EXPECT_EQ(x.topmost(), main->id);
}

TEST(MainWindowTest, OtherHostsOpenInTheSystemBrowserAndTheWindowStays) {
  // The service lives at service.invalid (never loaded here); the links
  // page is on "localhost", which the main window always loads.
  Service s;
  s.server.on("GET", "/links", html("links"));
  s.server.on("GET", "/next", html("next"));
  auto r = start(s, {}, true, "https://service.invalid");
  ASSERT_TRUE(r->driver) << r->program->stderr_text();
  auto& d = *r->driver;
  // The session's own view would lie over the main window, where the pointer clicks.
  ASSERT_TRUE(d.close_window());
  const std::string local_host = "https://localhost:" + std::to_string(s.server.port());
  open_page(*r, local_host, "/links");
  auto views = d.handles().size();
  // A plain link, a subdomain of the service's host, and new-window
  // requests (target "_blank", window.open), which open nothing of ours.
  // One at a time: the window's next navigation would cut one short whose
  // decision is still to come.
  struct Click {
    std::string href, target;
    bool open;
  } clicks[] = {{"https://elsewhere.invalid/plain?q=1", "", false},
                {"https://app.service.invalid/sub", "", false},
                {"https://elsewhere.invalid/blank", "_blank", false},
                {"https://elsewhere.invalid/opened", "", true}};
  std::size_t count = 0;
  for (const auto& c : clicks) {
    ASSERT_TRUE(clicks_link(*r, c.href, c.target, c.open));
    ASSERT_EQ(opened(*r, ++count).size(), count) << c.href;
  }
  // Ctrl held on a plain link: the page script hands it to the window's rule.
  ASSERT_TRUE(clicks_link(*r, "https://elsewhere.invalid/ctrl", "", false, XK_Control_L));
  auto seen = opened(*r, 5);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"https://app.service.invalid/sub", "https://elsewhere.invalid/blank",
                                            "https://elsewhere.invalid/ctrl", "https://elsewhere.invalid/opened",
                                            "https://elsewhere.invalid/plain?q=1"}));
  EXPECT_EQ(current_url(d), local_host + "/links");
  EXPECT_EQ(d.handles().size(), views);  // no new window

  // Without the user's click the page opens nothing, not even through the
  // page script of links that target a window.
  ASSERT_TRUE(d.execute(R"JS(
    const a = document.createElement('a');
    a.href = 'https://elsewhere.invalid/scripted';
    a.target = '_blank';
    document.body.appendChild(a);
    a.click();
    a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ctrlKey: true }));
    window.open('https://elsewhere.invalid/scripted-open');
    return true;
  )JS"));

  // A "_blank" link to an allowed host loads in place, as does window.open.
  ASSERT_TRUE(clicks_link(*r, local_host + "/next", "_blank"));
  EXPECT_TRUE(wait_for_title(d, "next")) << current_url(d);
  ASSERT_TRUE(clicks_link(*r, local_host + "/links", "", true));
  EXPECT_TRUE(wait_for_title(d, "links")) << current_url(d);
  // Neither went to the browser too: the next link that does goes there
  // after them, and once the browser has been asked it is the only one more.
  ASSERT_TRUE(clicks_link(*r, "https://elsewhere.invalid/last"));
  seen = opened(*r, 6);
  EXPECT_TRUE(has(seen, "https://elsewhere.invalid/last")) << testing::PrintToString(seen);
  EXPECT_TRUE(wait_until_none_runs(r->folder + "/browser", 10s));
  EXPECT_EQ(opened(*r, 0, 0ms).size(), 6u);
  EXPECT_EQ(d.handles().size(), views);

  // Two new-window links clicked 10 ms apart are each decided for
  // themselves: the second does not cut the first one short.
  auto placed = d.execute(R"JS(
    window.__over = [];
    return ['https://elsewhere.invalid/first', 'https://elsewhere.invalid/second'].map((href, i) => {
      const a = document.createElement('a');
      a.href = href;
      a.target = '_blank';
      a.textContent = 'link ' + i;
      a.style.cssText = 'position:fixed;left:0;z-index:2147483647;display:block;font-size:48px;background:#fff;top:' +
        (i * 100) + 'px';
      a.addEventListener('pointermove', () => window.__over.push(i));
      document.documentElement.appendChild(a);
      const box = a.getBoundingClientRect();
      return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
    });
  )JS");
  ASSERT_TRUE(placed);
  auto window = wait_for_window(r->program->pid(), MAIN_TITLE, [](const XWindow& w) { return w.mapped; });
  ASSERT_TRUE(window);
  auto at = [&](int i) { return std::pair{window->x + (*placed)[i][0].get<int>(), window->y + (*placed)[i][1].get<int>()}; };
  for (int i : {0, 1}) {
    move_pointer(at(i).first - 1, at(i).second);
    move_pointer(at(i).first, at(i).second);
    ASSERT_TRUE(wait_until(d, "return window.__over.includes(" + std::to_string(i) + ");"));
  }
  click_at(at(0).first, at(0).second);
  std::this_thread::sleep_for(10ms);  // the user's pace, not a wait for the program
  click_at(at(1).first, at(1).second);
  seen = opened(*r, 8);
  EXPECT_TRUE(has(seen, "https://elsewhere.invalid/first")) << testing::PrintToString(seen);
  EXPECT_TRUE(has(seen, "https://elsewhere.invalid/second")) << testing::PrintToString(seen);
  EXPECT_EQ(current_url(d), local_host + "/links");
}

TEST(MainWindowTest, ProgramLinksOpenTheSettingsAndGoBack) {
  Service s;
  s.server.on("GET", "/dashboard", html("dashboard"));
  auto r = start(s);
  ASSERT_TRUE(r->driver) << r->program->stderr_text();
  auto& d = *r->driver;
  ASSERT_TRUE(d.window_with_label("veltrix"));
  ASSERT_TRUE(wait_for_url(d, MAIN_VIEW));
  ASSERT_TRUE(clicks_link(*r, "veltrix-desktop://assistant/settings"));
  EXPECT_TRUE(wait_for_url(d, "app://localhost/index.html?view=settings&v=0.6.20&return=local")) << current_url(d);

  ASSERT_TRUE(clicks_link(*r, "veltrix-desktop://assistant/back?target=web"));
  ASSERT_TRUE(wait_for_title(d, "dashboard")) << current_url(d);
  EXPECT_EQ(current_url(d), s.origin() + "/dashboard");
  // From a page of the service, the settings return to it.
  ASSERT_TRUE(clicks_link(*r, "veltrix-desktop://assistant/settings"));
  EXPECT_TRUE(wait_for_url(d, "app://localhost/index.html?view=settings&v=0.6.20&return=web")) << current_url(d);
  ASSERT_TRUE(clicks_link(*r, "veltrix-desktop://assistant/back?target=local"));
  EXPECT_TRUE(wait_for_url(d, MAIN_VIEW)) << current_url(d);
  // Links that act only from outside are neither followed nor loaded: the
  // page they were clicked on is still there.
  ASSERT_TRUE(d.execute("window.__clickedHere = true; return true;"));
  ASSERT_TRUE(click_link_then_call(d, "veltrix-desktop://auth/refresh"));
  EXPECT_EQ(*d.execute("return window.__clickedHere === true;"), true);
  EXPECT_EQ(current_url(d), MAIN_VIEW);
}

TEST(MainWindowTest, TheHandOffRefreshesASessionAboutToExpireAndLoadsTheDesktopSession) {
  Service s;
  s.server.on("POST", "/auth/v1/token", [](const testsupport::RecordedRequest& req, testsupport::Reply& reply) {
    bool refresh = req.target.ends_with("grant_type=refresh_token");
    reply.body = std::string(R"({"access_token":")") + (refresh ? "acc+2" : "acc-1") + R"(","refresh_token":")" +
                 (refresh ? "ref/2" : "ref-1") + R"(","expires_in":)" + (refresh ? "3600" : "60") +
                 R"(,"user":{"id":"u-1","email":"e2e@example.org","user_metadata":{}}})";
  });
  s.server.on("GET", "/desktop-session", html("desktop-session"));
  auto r = start(s);
  ASSERT_TRUE(r->driver) << r->program->stderr_text();
  auto& d = *r->driver;
  ASSERT_TRUE(d.window_with_label("pet"));
  // The keyring outlives the program: sign out again whatever happens.
  struct SignOut {
    WebDriver& d;
    ~SignOut() {
      if (d.window_with_label("pet")) d.invoke("sign_out");
    }
  } sign_out{d};
  auto signed_in = d.invoke("sign_in_with_password", {{"email", "e2e@example.org"}, {"password", "pw"}});
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in;
  EXPECT_EQ(d.invoke("open_full_veltrix"), (Json{{"ok", nullptr}}));

  ASSERT_TRUE(d.window_with_url(s.origin() + "/desktop-session"));
  ASSERT_TRUE(wait_for_title(d, "desktop-session"))  // the page came from the server
      << d.execute("return document.body ? document.body.textContent : '';").value_or(Json());
  std::vector<std::string> targets, grants;
  for (const auto& req : s.server.requests()) {
    if (req.path == "/desktop-session") targets.push_back(req.target);
    if (req.path == "/auth/v1/token") grants.push_back(req.target);
  }
  EXPECT_EQ(grants, (std::vector<std::string>{"/auth/v1/token?grant_type=password",
                                              "/auth/v1/token?grant_type=refresh_token"}));
  ASSERT_FALSE(targets.empty());
  const std::string prefix = "/desktop-session?access_token=acc%2B2&refresh_token=ref%2F2&expires_at=";
  EXPECT_TRUE(targets.back().starts_with(prefix)) << targets.back();
  std::string expiry = targets.back().substr(std::min(prefix.size(), targets.back().size()));
  EXPECT_FALSE(expiry.empty());
  EXPECT_EQ(expiry.find_first_not_of("0123456789"), std::string::npos) << expiry;
  EXPECT_EQ(*d.execute("return document.title;"), "desktop-session");
}

TEST(MainWindowTest, WebViewsTrustOnlyTheConfiguredCa) {
  struct Case {
    const char* name;
    std::string ca;
    bool loads;
  } cases[] = {
      {"the configured CA", testsupport::test_ca_file(), true},
      {"another CA", testsupport::wrong_ca_file(), false},
  };
  for (const auto& c : cases) {
    Service s;
    s.server.on("GET", "/page", html("page"));
    auto r = start(s, {{"VELTRIX_TEST_EXTRA_CA_FILE", c.ca}}, false);
    ASSERT_TRUE(r->driver) << r->program->stderr_text();
    auto& d = *r->driver;
    ASSERT_TRUE(d.window_with_label("veltrix"));
    ASSERT_TRUE(d.execute("window.__before = true; return true;"));
    ASSERT_TRUE(go_to(d, s.origin() + "/page"));
    if (c.loads) {
      EXPECT_TRUE(wait_for_title(d, "page")) << c.name;
      EXPECT_EQ(current_url(d), s.origin() + "/page");
    } else {
      // The failed load ends on a page of its own in place of the one before.
      EXPECT_TRUE(wait_until(d, "return !window.__before && document.readyState === 'complete';")) << c.name;
      auto title = d.execute("return document.title;");
      EXPECT_NE(title ? *title : Json(), "page") << c.name;
    }
    EXPECT_EQ(s.server.request_count(), c.loads ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace e2e

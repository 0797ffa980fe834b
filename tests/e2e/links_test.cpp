// The notification-area item on a bus of the test's own, second launches
// and the Google sign-in through the browser and a link back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "lib/tray_menu.h"
#include "page_actions.h"
#include "private_bus.h"
#include "status_watcher.h"
#include "tray_client.h"
#include "program.h"
#include "screenshots.h"
#include "support/https_server.h"
#include "support/test_pki.h"
#include "webdriver.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* PET_TITLE = "Veltrix Assistant";
constexpr const char* MAIN_TITLE = "Veltrix";

bool mapped(const XWindow& w) { return w.mapped; }

testsupport::Reply reply(int status, std::string body, std::string type = "application/json") {
  testsupport::Reply r;
  r.status = status;
  r.body = std::move(body);
  r.content_type = std::move(type);
  return r;
}

struct Automated {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;
};

// The program with automation; its hidden chat window serves as the probe
// whose page records the events it listens to.
Automated start(std::vector<std::pair<std::string, std::string>> env, std::vector<std::string> args = {}) {
  Automated a;
  int port = free_port();
  env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
  args.insert(args.begin(), "--automation");
  a.program = std::make_unique<Program>(ProgramOptions{.args = std::move(args), .env = std::move(env), .root = {}, .unset = {}});
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  if (driver) a.driver = std::move(*driver);
  return a;
}

void listen_in_probe(WebDriver& d, const std::vector<std::string>& events) {
  auto probe = d.window_with_label("assistant-chat");
  ASSERT_TRUE(probe) << probe.error();
  ASSERT_TRUE(d.switch_to(*probe));
  // A page without page code of its own.
  ASSERT_TRUE(d.navigate("app://localhost/pet/pet.json"));
  ASSERT_TRUE(d.execute(R"JS(
    window.__got = [];
    window.__APP_SHELL__.onEvent = (m) => window.__got.push([m.event, m.payload]);
    return true;)JS"));
  for (const auto& event : events) {
    ASSERT_TRUE(d.invoke("shell:event|listen", {{"event", event}, {"handler", 1}}).contains("ok")) << event;
  }
}

// The probe's events so far, once there are at least n (or after the time-out).
Json probe_events(WebDriver& d, std::size_t n, std::chrono::milliseconds timeout = 15s) {
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto got = d.execute("return window.__got;");
    if (got && got->size() >= n) return *got;
    if (std::chrono::steady_clock::now() > until) return got ? *got : Json::array();
    std::this_thread::sleep_for(100ms);
  }
}

// The probe's events once at least n have come, without the main view's
// own note, sent each time it loads, that its settings dialog is closed.
Json routed_events(WebDriver& d, std::size_t n, std::chrono::milliseconds timeout = 15s) {
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Json routed = Json::array();
    for (const auto& e : probe_events(d, 0, 0ms)) {
      if (e != Json::array({"veltrix://assistant-settings", false})) routed.push_back(e);
    }
    if (routed.size() >= n || std::chrono::steady_clock::now() > until) return routed;
    std::this_thread::sleep_for(100ms);
  }
}

void item_call(GDBusConnection* bus, const std::string& name, const char* method, GVariant* args) {
  GVariant* reply = call(bus, name, ITEM_PATH, ITEM_INTERFACE, method, args);
  if (reply) g_variant_unref(reply);
}

TEST(TrayTest, TheItemRegistersWithEveryWatcherAndAnswersItsHost) {
  PrivateBus bus;
  auto a = start({{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  auto& d = *a.driver;
  listen_in_probe(d, {"veltrix://tray-command"});

  // The watcher comes after the item: the item registers when it appears.
  auto watcher = std::make_unique<StatusWatcher>(bus.address());
  auto registered = watcher->wait_for(1, 20s);
  ASSERT_EQ(registered.size(), 1u) << a.program->stderr_text();
  const std::string name = registered[0].service;
  EXPECT_EQ(name, "org.kde.StatusNotifierItem-" + std::to_string(a.program->pid()) + "-1");
  GDBusConnection* c = bus.connection();

  GVariant* all = call(c, name, ITEM_PATH, "org.freedesktop.DBus.Properties", "GetAll",
                       g_variant_new("(s)", ITEM_INTERFACE), "(a{sv})");
  ASSERT_TRUE(all);
  GVariant* props = g_variant_get_child_value(all, 0);
  const gchar* id = nullptr;
  ASSERT_TRUE(g_variant_lookup(props, "Id", "&s", &id));
  EXPECT_STREQ(id, "veltrix-tray");
  gboolean is_menu = TRUE;
  ASSERT_TRUE(g_variant_lookup(props, "ItemIsMenu", "b", &is_menu));
  EXPECT_FALSE(is_menu);
  const gchar* menu_path = nullptr;
  ASSERT_TRUE(g_variant_lookup(props, "Menu", "&o", &menu_path));
  const std::string menu = menu_path;
  GVariant* tooltip = g_variant_lookup_value(props, "ToolTip", G_VARIANT_TYPE("(sa(iiay)ss)"));
  ASSERT_TRUE(tooltip);
  const gchar* title = nullptr;
  g_variant_get_child(tooltip, 2, "&s", &title);
  EXPECT_STREQ(title, "Veltrix Desktop");
  g_variant_unref(tooltip);
  GVariant* pixmaps = g_variant_lookup_value(props, "IconPixmap", G_VARIANT_TYPE("a(iiay)"));
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  gint32 w = 0, h = 0;
  GVariant* bytes = nullptr;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, &bytes);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  gsize size = 0;
  const auto* data = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &size, 1));
  ASSERT_EQ(size, 32u * 32u * 4u);
  EXPECT_TRUE(std::any_of(data, data + size, [](guint8 b) { return b != 0; }));
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);
  g_variant_unref(props);
  g_variant_unref(all);

  std::map<std::string, int> ids;
  EXPECT_EQ(menu_layout(c, name, menu, &ids),
            (std::vector<std::string>{"standard:打开 Veltrix", "standard:唤醒宠物", "standard:桌面助手设置",
                                      "standard:切换免打扰", "separator:", "standard:退出程序"}));

  // The other calls of a host wake nothing: a wake sends its "enable" to the
  // pages, and the events that the calls after them send come after it, so
  // the list of events below would hold it.
  item_call(c, name, "SecondaryActivate", g_variant_new("(ii)", 10, 10));
  item_call(c, name, "ContextMenu", g_variant_new("(ii)", 10, 10));
  item_call(c, name, "Scroll", g_variant_new("(is)", 120, "vertical"));

  // Activate is the left button's release: it wakes the pet.
  item_call(c, name, "Activate", g_variant_new("(ii)", 10, 10));
  EXPECT_TRUE(wait_for_window(a.program->pid(), PET_TITLE, mapped, 15s));
  EXPECT_EQ(probe_events(d, 1), Json::array({Json::array({"veltrix://tray-command", "enable"})}));

  click(c, name, menu, ids["切换免打扰"]);
  click(c, name, menu, ids["切换免打扰"]);
  EXPECT_EQ(probe_events(d, 3), (Json::array({Json::array({"veltrix://tray-command", "enable"}),
                                              Json::array({"veltrix://tray-command", "toggle-quiet"}),
                                              Json::array({"veltrix://tray-command", "toggle-quiet"})})));

  click(c, name, menu, ids["打开 Veltrix"]);
  EXPECT_TRUE(wait_for_window(a.program->pid(), MAIN_TITLE, mapped, 15s));

  // A watcher that starts again gets the item again.
  watcher.reset();
  watcher = std::make_unique<StatusWatcher>(bus.address());
  ASSERT_EQ(watcher->wait_for(1, 20s).size(), 1u);

  // Quit: exit code 0, and the item is gone from the bus.
  click(c, name, menu, ids["退出程序"]);
  auto exit = a.program->wait_exit(20s);
  ASSERT_TRUE(exit) << a.program->stderr_text();
  EXPECT_EQ(*exit, 0);
  EXPECT_FALSE(bus.has_owner(name));
}

TEST(TrayTest, WithoutAHostOneLineSaysThatTheIconIsMissingAndHowToQuit) {
  const std::string line = std::string(veltrix::NO_TRAY_HOST_LINE) + "\n";
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "with a host" : "without a host");
    PrivateBus bus;
    std::unique_ptr<StatusWatcher> watcher;
    if (host) watcher = std::make_unique<StatusWatcher>(bus.address());
    Program program({.args = {}, .env = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}});
    if (host) {
      // Registered: the lookup of the host has answered.
      ASSERT_EQ(watcher->wait_for(1, 20s).size(), 1u) << program.stderr_text();
    } else {
      const auto until = std::chrono::steady_clock::now() + 20s;
      while (program.stderr_text().find(line) == std::string::npos && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
      }
    }
    ASSERT_TRUE(wait_for_window(program.pid(), MAIN_TITLE, mapped, 20s)) << program.stderr_text();
    // What the line says quits the program.
    auto quit = launch_later_copy(program, {"--quit"});
    EXPECT_EQ(quit.exit_code, 0) << quit.stderr_text;
    auto exit = program.wait_exit(20s);
    ASSERT_TRUE(exit) << program.stderr_text();
    EXPECT_EQ(*exit, 0);
    const std::string text = program.stderr_text();
    std::size_t lines = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, host ? 0u : 1u) << text;
  }
}

// A later copy's exit code; it writes nothing on its way out.
std::optional<int> launch_again(const Program& first, std::vector<std::string> args) {
  auto again = launch_later_copy(first, std::move(args));
  EXPECT_EQ(again.stderr_text, "");
  return again.exit_code;
}

TEST(SecondLaunchTest, ArgumentsOfALaterCopyReachTheFirst) {
  testsupport::HttpsServer backend;
  backend.on("GET", "/auth/v1/user", reply(200, R"({"id":"u-1"})"));
  auto a = start({{"VELTRIX_TEST_BACKEND_ORIGIN", backend.origin()},
                  {"VELTRIX_TEST_EXTRA_CA_FILE", backend.ca_file()}});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  auto& d = *a.driver;
  ASSERT_TRUE(wait_for_first_start_question(d));
  listen_in_probe(d, {"veltrix://tray-command", "veltrix://auth-changed", "veltrix://auth-error",
                      "veltrix://assistant-settings"});

  // "--show-pet" wakes the pet and the link beside it is not followed.
  EXPECT_EQ(launch_again(*a.program, {"--show-pet", "veltrix-desktop://auth/callback#access_token=a&refresh_token=r"}), 0);
  EXPECT_TRUE(wait_for_window(a.program->pid(), PET_TITLE, mapped, 15s));
  EXPECT_EQ(routed_events(d, 1), Json::array({Json::array({"veltrix://tray-command", "enable"})}));

  // Two links, routed in argument order.
  EXPECT_EQ(launch_again(*a.program, {"veltrix-desktop://assistant/settings", "veltrix-desktop://auth/signout"}), 0);
  EXPECT_EQ(routed_events(d, 3),
            (Json::array({Json::array({"veltrix://tray-command", "enable"}),
                          Json::array({"veltrix://assistant-settings", true}),
                          Json::array({"veltrix://auth-changed",
                                       {{"authenticated", false}, {"email", nullptr}, {"displayName", nullptr}}})})));

  // No argument at all shows the main window again once it was closed.
  auto main = wait_for_window(a.program->pid(), MAIN_TITLE, mapped, 15s);
  ASSERT_TRUE(main);
  request_close(main->id);
  ASSERT_TRUE(wait_for_window(a.program->pid(), MAIN_TITLE, [](const XWindow& w) { return !w.mapped; }, 10s));
  EXPECT_EQ(launch_again(*a.program, {}), 0);
  EXPECT_TRUE(wait_for_window(a.program->pid(), MAIN_TITLE, mapped, 15s));
  EXPECT_TRUE(a.program->alive());
  // The sign-in link beside "--show-pet" started nothing, long ago by now:
  // no check of its tokens reached the backend, and nothing more was heard.
  EXPECT_EQ(backend.request_count(), 0u);
  EXPECT_EQ(routed_events(d, 0, 0ms).size(), 3u) << routed_events(d, 0, 0ms);
}

TEST(GoogleSignInTest, TheBrowserOpensTheSignInPageAndTheLinkBackSignsIn) {
  testsupport::HttpsServer server;
  server.on("GET", "/auth/v1/user",
            reply(200, R"({"id":"u-7","email":"google@example.com","user_metadata":{"full_name":"G User"}})"));
  server.on("GET", "/desktop-session", reply(200, "<p>workspace</p>", "text/html"));
  PrivateBus bus;
  bus.start_keyring();

  auto a = start({{"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                  {"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
                  {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
                  {"VELTRIX_TEST_BACKEND_KEY", "test-key"},
                  {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()},
                  {"VELTRIX_TEST_TRUST_CERT", testsupport::test_pki().server_cert_file},
                  {"VELTRIX_TEST_TRUST_HOST", "127.0.0.1"}});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  auto& d = *a.driver;
  // The system browser: a handler of https links that writes down what it is given.
  const std::string root = a.program->root();
  write_file(root + "/browser.sh", "#!/bin/sh\necho \"$1\" >> " + root + "/opened.txt\n");
  chmod((root + "/browser.sh").c_str(), 0755);
  write_file(a.program->data_home() + "/applications/recorder.desktop",
             "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + root +
                 "/browser.sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  write_file(a.program->config_home() + "/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=recorder.desktop\nx-scheme-handler/https=recorder.desktop\n");
  listen_in_probe(d, {"veltrix://auth-changed", "veltrix://auth-error"});

  EXPECT_EQ(d.invoke("start_google_sign_in"), Json({{"ok", nullptr}}));
  std::string opened;
  for (int i = 0; i < 100 && opened.empty(); ++i) {
    opened = read_file(root + "/opened.txt");
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(opened, server.origin() + "/desktop-auth\n");

  EXPECT_EQ(launch_again(*a.program,
                         {"veltrix-desktop://auth/callback#access_token=tok-1&refresh_token=ref-1&expires_in=3600"}),
            0);
  const Json signed_in = {{"authenticated", true}, {"email", "google@example.com"}, {"displayName", "G User"}};
  EXPECT_EQ(probe_events(d, 1), Json::array({Json::array({"veltrix://auth-changed", signed_in})}));
  auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].path, "/auth/v1/user");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(requests[0].header("apikey"), "test-key");

  // Stored in the keyring: the status reads it from there.
  EXPECT_EQ(d.invoke("get_auth_status"), Json({{"ok", signed_in}}));

  // The main window loads the service's desktop session.
  std::optional<testsupport::RecordedRequest> session_page;
  for (auto until = std::chrono::steady_clock::now() + 20s; !session_page && std::chrono::steady_clock::now() < until;) {
    for (const auto& r : server.requests()) {
      if (r.path == "/desktop-session") session_page = r;
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(session_page) << probe_events(d, 0, 0ms).dump();
  EXPECT_TRUE(session_page->target.starts_with("/desktop-session?access_token=tok-1&refresh_token=ref-1&expires_at="))
      << session_page->target;
  EXPECT_TRUE(wait_for_window(a.program->pid(), MAIN_TITLE, mapped, 10s));
}

// The desktop entry's actions in their order: each one's name and the
// arguments it gives the program.
std::vector<std::pair<std::string, std::vector<std::string>>> entry_actions() {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  const char* source = std::getenv("VELTRIX_SOURCE_DIR");
  EXPECT_TRUE(source);
  if (!source) return out;
  const std::string path = std::string(source) + "/config/desktop/veltrix-desktop.desktop.in";
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  if (!g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error)) {
    ADD_FAILURE() << path << ": " << error->message;
    g_error_free(error);
    g_key_file_free(file);
    return out;
  }
  gchar** ids = g_key_file_get_string_list(file, "Desktop Entry", "Actions", nullptr, nullptr);
  for (gchar** id = ids; id && *id; ++id) {
    const std::string group = std::string("Desktop Action ") + *id;
    gchar* name = g_key_file_get_string(file, group.c_str(), "Name", nullptr);
    gchar* exec = g_key_file_get_string(file, group.c_str(), "Exec", nullptr);
    gchar** argv = nullptr;
    std::vector<std::string> args;
    if (exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
      for (gchar** arg = argv + 1; *arg; ++arg) args.emplace_back(*arg);  // after the program
    }
    out.emplace_back(name ? name : "", std::move(args));
    g_strfreev(argv);
    g_free(exec);
    g_free(name);
  }
  g_strfreev(ids);
  g_key_file_free(file);
  return out;
}

TEST(SecondLaunchTest, EachActionOfTheDesktopEntryDoesWhatItsMenuItemDoes) {
  auto actions = entry_actions();
  std::vector<std::string> names;
  for (const auto& [name, args] : actions) names.push_back(name);
  ASSERT_EQ(names, (std::vector<std::string>{"打开 Veltrix", "唤醒宠物", "桌面助手设置", "切换免打扰", "退出程序"}));
  std::map<std::string, std::vector<std::string>> args_of(actions.begin(), actions.end());
  // Each one an option, no link: a web page cannot ask for any of them.
  for (const auto& [name, args] : actions) {
    ASSERT_EQ(args.size(), 1u) << name;
    EXPECT_TRUE(args[0].starts_with("--")) << name << ": " << args[0];
  }

  auto a = start({});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  auto& d = *a.driver;
  ASSERT_TRUE(wait_for_first_start_question(d));
  listen_in_probe(d, {"veltrix://tray-command", "veltrix://assistant-settings", "veltrix://auth-changed"});

  // "打开 Veltrix" shows the main window again once it was closed.
  auto main = wait_for_window(a.program->pid(), MAIN_TITLE, mapped, 15s);
  ASSERT_TRUE(main);
  request_close(main->id);
  ASSERT_TRUE(wait_for_window(a.program->pid(), MAIN_TITLE, [](const XWindow& w) { return !w.mapped; }, 10s));
  EXPECT_EQ(launch_again(*a.program, args_of["打开 Veltrix"]), 0);
  EXPECT_TRUE(wait_for_window(a.program->pid(), MAIN_TITLE, mapped, 15s));

  // "切换免打扰" twice, the second time beside a link, which it wins over.
  EXPECT_EQ(launch_again(*a.program, args_of["切换免打扰"]), 0);
  auto beside_a_link = args_of["切换免打扰"];
  beside_a_link.push_back("veltrix-desktop://auth/signout");
  EXPECT_EQ(launch_again(*a.program, beside_a_link), 0);
  EXPECT_EQ(launch_again(*a.program, args_of["唤醒宠物"]), 0);
  EXPECT_TRUE(wait_for_window(a.program->pid(), PET_TITLE, mapped, 15s));
  EXPECT_EQ(launch_again(*a.program, args_of["桌面助手设置"]), 0);
  EXPECT_EQ(routed_events(d, 4), (Json::array({Json::array({"veltrix://tray-command", "toggle-quiet"}),
                                               Json::array({"veltrix://tray-command", "toggle-quiet"}),
                                               Json::array({"veltrix://tray-command", "enable"}),
                                               Json::array({"veltrix://assistant-settings", true})})));
  EXPECT_TRUE(d.window_with_url("app://localhost/index.html?view=settings&"));

  // "退出程序" ends the running copy with exit code 0.
  EXPECT_EQ(launch_again(*a.program, args_of["退出程序"]), 0);
  auto exit = a.program->wait_exit(20s);
  ASSERT_TRUE(exit) << a.program->stderr_text();
  EXPECT_EQ(*exit, 0);
}

TEST(FirstLaunchOptionTest, QuitWithNoRunningCopyEndsAtOnceAndSettingsOpensOnceSetUp) {
  // Without a display: a copy that started would end with an error.
  Program quit({.args = {"--quit"}, .env = {}, .root = {}, .unset = {"DISPLAY", "WAYLAND_DISPLAY"}});
  EXPECT_EQ(quit.wait_exit(10s), 0) << quit.stderr_text();
  EXPECT_EQ(quit.stderr_text(), "");

  auto a = start({}, {"--assistant-settings"});
  ASSERT_TRUE(a.driver) << a.program->stderr_text();
  auto& d = *a.driver;
  ASSERT_TRUE(d.window_with_url("app://localhost/index.html?view=settings&")) << a.program->stderr_text();
  EXPECT_TRUE(wait_for_window(a.program->pid(), MAIN_TITLE, mapped, 15s));
  shoot(d, "first-launch-assistant-settings");
}

}  // namespace
}  // namespace e2e

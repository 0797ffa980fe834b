// An attachment in the main window is written only where the user chooses
// in the save dialog, and a frame's download asks only after the user's
// click; the other windows never download.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>

#include "page_actions.h"
#include "save_dialogs.h"
#include "screenshots.h"
#include "framed_workspace.h"
#include "x11_input.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool wait_for_file(const std::string& path, const std::string& text, std::chrono::milliseconds timeout = 20s) {
  for (auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
    if (fs::exists(path) && read_file(path) == text) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The save dialog's own confirmation before a file is replaced: an untitled window over it.
std::optional<XWindow> confirmation_over(const Program& program, unsigned long dialog) {
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    for (const auto& w : windows_of(program.pid(), "")) {
      if (w.mapped && w.transient_for == dialog) return w;
    }
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

// The program signed in on the workspace, with the main window for the pointer to click in.
struct Clickable {
  WorkspaceProgram r;
  std::optional<XWindow> main;
};
Clickable clickable_workspace(const testsupport::HttpsServer& server) {
  const std::string service = local_host_origin(server);
  Clickable c{start_with_workspace(server, service), std::nullopt};
  if (!c.r.driver) {
    ADD_FAILURE() << c.r.program->stderr_text();
  } else {
    c.main = workspace_for_clicks(c.r, service);
  }
  return c;
}

TEST(DownloadTest, AnAttachmentIsWrittenOnlyWhereTheUserChooses) {
  testsupport::HttpsServer server;
  const std::string service = local_host_origin(server), other = server.origin();
  server.on("GET", "/workspace", html_reply(R"(<!doctype html><title>workspace</title><body>
    <iframe id="frame" src="about:blank"></iframe>)"));
  server.on("GET", "/case.pdf", [](const testsupport::RecordedRequest& req, testsupport::Reply& reply) {
    reply = attachment("case.pdf", req.target.ends_with("?replace") ? "the second case" : "the first case");
  });
  // Enough of its body for WebKit to look at before it stalls.
  auto stalled = testsupport::faulty_reply(200, testsupport::BodyFault::stalls, 64000);
  stalled.fault_after_bytes = 16000;
  stalled.content_type = "application/pdf";
  stalled.headers = {{"Content-Disposition", "attachment; filename=\"stalled.pdf\""}};
  server.on("GET", "/stalled.pdf", stalled);
  // The pet window is sent to an attachment as well, before anything else.
  auto r = start_with_workspace(server, service,
                                {{"VELTRIX_TEST_WINDOWS", R"([{"label":"pet","url":")" + other + R"(/case.pdf?pet"}])"}});
  ASSERT_TRUE(r.driver) << r.program->stderr_text();
  const std::string home = r.program->root() + "/home", downloads = home + "/Downloads";
  fs::create_directories(downloads);
  write_file(r.program->config_home() + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  auto& d = *r.driver;
  ASSERT_TRUE(d.close_window());  // the session's own view would take the keys
  ASSERT_TRUE(open_in(d, main_window(d), service + "/workspace", "workspace"));
  auto main = shown(*r.program, "Veltrix");
  ASSERT_TRUE(main);
  // The workspace's own navigation to an attachment: the page stays.
  auto download = [&](const std::string& url) {
    return d.execute("window.location.assign(arguments[0]); return true;", Json::array({url}));
  };

  // The dialog asks, over the main window; nothing is written meanwhile, and
  // nothing once it is cancelled.
  ASSERT_TRUE(download(service + "/case.pdf?cancel"));
  auto dialog = shown(*r.program, "case.pdf");
  ASSERT_TRUE(dialog) << r.program->stderr_text();
  EXPECT_EQ(dialog->transient_for, main->id);
  shoot(d, "save-dialog");
  EXPECT_EQ(windows_of(r.program->pid(), "case.pdf").size(), 1u) << "the pet's attachment asked too";
  EXPECT_TRUE(files_named(r.program->root(), "case").empty());
  ASSERT_TRUE(wait_for_active(dialog->id, 10s));
  press_key(XK_Escape);
  ASSERT_TRUE(wait_until_gone(r.program->pid(), "case.pdf", 10s));
  EXPECT_TRUE(files_named(r.program->root(), "case").empty());

  // Accepted as offered: the suggested name in the download folder, whole.
  ASSERT_TRUE(download(service + "/case.pdf?save"));
  dialog = shown(*r.program, "case.pdf");
  ASSERT_TRUE(dialog && wait_for_active(dialog->id, 10s));
  press_key(XK_Return);
  EXPECT_TRUE(wait_for_file(downloads + "/case.pdf", "the first case"));
  ASSERT_TRUE(wait_until_gone(r.program->pid(), "case.pdf", 10s));

  // The same name again: the dialog asks before replacing it, and declined, the file stays.
  ASSERT_TRUE(download(service + "/case.pdf?replace"));
  dialog = shown(*r.program, "case.pdf");
  ASSERT_TRUE(dialog && wait_for_active(dialog->id, 10s));
  press_key(XK_Return);
  auto confirm = confirmation_over(*r.program, dialog->id);
  ASSERT_TRUE(confirm);
  EXPECT_EQ(read_file(downloads + "/case.pdf"), "the first case");
  ASSERT_TRUE(wait_for_active(confirm->id, 10s));
  press_key(XK_Escape);
  ASSERT_TRUE(wait_for_active(dialog->id, 10s));
  press_key(XK_Escape);
  ASSERT_TRUE(wait_until_gone(r.program->pid(), "case.pdf", 10s));
  EXPECT_EQ(read_file(downloads + "/case.pdf"), "the first case");
  EXPECT_EQ(files_named(r.program->root(), "case"), std::vector<std::string>{downloads + "/case.pdf"});

  // A download that breaks off leaves no part of itself behind.
  ASSERT_TRUE(download(service + "/stalled.pdf"));
  dialog = shown(*r.program, "stalled.pdf");
  ASSERT_TRUE(dialog && wait_for_active(dialog->id, 10s));
  press_key(XK_Return);
  ASSERT_TRUE(wait_until_gone(r.program->pid(), "stalled.pdf", 10s));
  auto partial = [&] { return files_named(r.program->root(), "stalled"); };
  for (auto until = std::chrono::steady_clock::now() + 20s; partial().empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(partial().empty()) << "the download did not start";
  server.stop();
  for (auto until = std::chrono::steady_clock::now() + 20s; !partial().empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(partial().empty()) << testing::PrintToString(partial());
}

TEST(DownloadTest, AFramesDownloadAsksOnlyAfterTheUsersClick) {
  testsupport::HttpsServer server;
  // The workspace's own download link, beside the framed widget.
  serve_workspace(server, "/widget", R"(<a id="own" download="own.bin" href="/own.bin"
    style="position:fixed;left:20px;top:400px">own</a>)");
  server.on("GET", "/widget", html_reply(widget({{"save", R"(href="/clicked.pdf")"},
                                                 {"fetch", R"(download="data.bin" href="/data.bin")"},
                                                 {"indirect", R"(href="#")"},
                                                 {"redirected", R"(href="/to-clicked")"}},
                                                R"(document.getElementById('indirect').addEventListener('click', (e) => {
        e.preventDefault();
        document.getElementById('fetch').click();
      });
      addEventListener('message', (e) => {
        if (e.data === 'script-download') document.getElementById('fetch').click();
        if (e.data === 'script-attachment') location.href = '/unasked.pdf';
      });)")));
  server.on("GET", "/to-clicked", testsupport::Reply{302, "", "text/plain", {{"Location", "/clicked.pdf"}}, {}, {}});
  for (const char* name : {"clicked.pdf", "unasked.pdf"}) {
    server.on("GET", std::string("/") + name, attachment(name, "a case"));
  }
  for (const char* path : {"/data.bin", "/own.bin"}) {
    server.on("GET", path, testsupport::Reply{200, "bytes", "application/octet-stream", {}, {}, {}});
  }
  auto [r, main] = clickable_workspace(server);
  ASSERT_TRUE(main);
  auto& d = *r.driver;
  auto dialog_asks = [&](const std::string& name) { return e2e::dialog_asks(*r.program, name); };

  // With nobody clicking, the frame clicks its download link and sends
  // itself to an attachment: nothing asks, nothing is fetched for it.
  auto tell_frame = [&](const std::string& what) {
    return d.execute("document.getElementById('frame').contentWindow.postMessage(arguments[0], '*'); return true;",
                     Json::array({what}));
  };
  ASSERT_TRUE(tell_frame("script-download"));
  ASSERT_TRUE(tell_frame("script-attachment"));
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    bool seen = false;
    for (const auto& request : server.requests()) seen = seen || request.path == "/unasked.pdf";
    if (seen) break;
    std::this_thread::sleep_for(50ms);
  }
  // The workspace's own download link, clicked by its script, asks as ever;
  // it is the first and only question.
  ASSERT_TRUE(click_by_script(d, "#own"));
  ASSERT_TRUE(dialog_asks("own.bin"));
  EXPECT_TRUE(windows_of(r.program->pid(), "unasked.pdf").empty());
  EXPECT_TRUE(windows_of(r.program->pid(), "data.bin").empty());
  for (const auto& request : server.requests()) EXPECT_NE(request.path, "/data.bin");

  // The user's clicks in the frame: each download asks.
  ASSERT_TRUE(user_clicks(d, *main, "save", 100, 25));
  ASSERT_TRUE(dialog_asks("clicked.pdf"));
  ASSERT_TRUE(user_clicks(d, *main, "fetch", 100, 75));
  ASSERT_TRUE(dialog_asks("data.bin"));
  // A script's click on the download link that follows the user's click.
  ASSERT_TRUE(user_clicks(d, *main, "indirect", 100, 125));
  ASSERT_TRUE(dialog_asks("data.bin"));
  // A link whose address redirects to an attachment.
  ASSERT_TRUE(user_clicks(d, *main, "redirected", 100, 175));
  ASSERT_TRUE(dialog_asks("clicked.pdf"));
  EXPECT_TRUE(files_named(r.program->root(), "clicked").empty());
  EXPECT_TRUE(files_named(r.program->root(), "unasked").empty());
}

// A framed ad that loads an attachment into a hidden frame of its own every
// 250 ms gets no question from a press on the workspace, which lets only
// the workspace's own download ask.
TEST(DownloadTest, APressOnTheWorkspaceLetsNoFramedAdsDownloadAsk) {
  testsupport::HttpsServer server;
  serve_workspace(server, "/spammer", R"(<style>.own { position: fixed; left: 20px; width: 200px; height: 60px; }</style>
    <button id="plain" class="own" style="top:340px">plain</button>
    <button id="report" class="own" style="top:420px">report</button>
    <script>
    for (const e of document.querySelectorAll('.own')) {
      e.addEventListener('pointermove', () => window.__messages.push('over:' + e.id));
      e.addEventListener('click', () => window.__messages.push('click:' + e.id));
    }
    // The workspace's own frame, sent to its report by the click.
    document.getElementById('report').addEventListener('click', () => {
      const f = document.createElement('iframe');
      f.style.display = 'none';
      f.src = '/report.pdf';
      document.body.appendChild(f);
    });</script>)");
  server.on("GET", "/spammer", html_reply(R"(<!doctype html><title>ad</title><body><script>
    setInterval(() => {
      const f = document.createElement('iframe');
      f.style.display = 'none';
      f.src = '/ad-file.pdf';
      document.body.appendChild(f);
    }, 250);</script>)"));
  server.on("GET", "/ad-file.pdf", attachment("ad-file.pdf", "an ad"));
  server.on("GET", "/report.pdf", attachment("report.pdf", "a report"));
  auto [r, main] = clickable_workspace(server);
  ASSERT_TRUE(main);
  auto& d = *r.driver;
  auto ad_requests = [&] {
    int n = 0;
    for (const auto& request : server.requests()) n += request.path == "/ad-file.pdf";
    return n;
  };
  // Four more of the ad's attachments answered: time enough for a question.
  auto ad_goes_on = [&] {
    const int until_count = ad_requests() + 4;
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
      if (ad_requests() >= until_count) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  ASSERT_TRUE(ad_goes_on()) << "the ad did not load its attachments";

  ASSERT_TRUE(user_clicks(d, *main, "plain", 120, 370));
  ASSERT_TRUE(ad_goes_on());
  EXPECT_TRUE(windows_of(r.program->pid(), "ad-file.pdf").empty()) << "the ad's download asked";

  ASSERT_TRUE(user_clicks(d, *main, "report", 120, 450));
  auto dialog = shown(*r.program, "report.pdf");
  ASSERT_TRUE(dialog && wait_for_active(dialog->id, 10s));
  EXPECT_TRUE(windows_of(r.program->pid(), "ad-file.pdf").empty());
  press_key(XK_Escape);
  ASSERT_TRUE(wait_until_gone(r.program->pid(), "report.pdf", 10s));
  ASSERT_TRUE(ad_goes_on());
  EXPECT_TRUE(windows_of(r.program->pid(), "ad-file.pdf").empty());
  EXPECT_TRUE(files_named(r.program->root(), "ad-file").empty());
}

}  // namespace
}  // namespace e2e

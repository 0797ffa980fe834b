// A framed page's downloads are the shell's to decide, whatever made the
// engine download: they ask only when the frame's own navigation carried the
// user's click, however long the server takes, and a press lends nothing
// to navigations it did not start; two quick presses are two.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <thread>

#include "framed_workspace.h"
#include "page_actions.h"
#include "save_dialogs.h"
#include "x11_input.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The workspace's own download, after whatever the ad did: it asks, which it
// could not while a question of the ad's were open (a window asks one at a
// time), and it is the only question.
void expect_only_the_workspaces_own_asks(WebDriver& d, const Program& program, const std::string& service) {
  // The workspace sends its own top document to its attachment. dialog_asks must then find a
  // dialog for own.pdf, so a question left open from the ad, which would come first, fails this
  // check.
  ASSERT_TRUE(d.execute("window.location.assign(arguments[0]); return true;", Json::array({service + "/own.pdf"})));
  ASSERT_TRUE(dialog_asks(program, "own.pdf")) << "another question came first";
}

// Each comparison adds 1 when the path is exactly equal and 0 when it isn't, so n is the number of
// recorded requests for that path.
int requests_to(const testsupport::HttpsServer& server, const std::string& path) {
  int n = 0;
  for (const auto& request : server.requests()) n += request.path == path;
  return n;
}

// Polls every 50 ms for up to 20 s until at least count requests for path have been recorded. A
// timeout reports how many arrived, for example "/later: 5 of 8".
testing::AssertionResult answered(const testsupport::HttpsServer& server, const std::string& path, int count) {
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    if (requests_to(server, path) >= count) return testing::AssertionSuccess();
    std::this_thread::sleep_for(50ms);
  }
  return testing::AssertionFailure() << path << ": " << requests_to(server, path) << " of " << count;
}

// The program signed in on the workspace, which frames `frame_path` of the
// other host, with the main window for the pointer to click in.
struct Clicked {
  WorkspaceProgram r;
  // Empty when the program did not start or could not be signed in. Every test asserts on it
  // before clicking, and its x and y offset each point the tests click.
  std::optional<XWindow> main;
  std::string service;
};
// The workspace is reached through local_host_origin(server), while serve_workspace frames
// frame_path from server.origin(), so one server plays both hosts. /own.pdf is registered for
// expect_only_the_workspaces_own_asks.
Clicked workspace_with(testsupport::HttpsServer& server, const std::string& frame_path, const std::string& more = "") {
  serve_workspace(server, frame_path, more);
  server.on("GET", "/own.pdf", attachment("own.pdf", "the workspace's own"));
  // Members are initialised in order, so the program starts before main is filled in. A failed
  // start is only recorded as a non-fatal failure with the program's stderr; the caller's
  // ASSERT_TRUE(main) then stops the test.
  Clicked c{start_with_workspace(server, local_host_origin(server)), std::nullopt, local_host_origin(server)};
  if (!c.r.driver) {
    ADD_FAILURE() << c.r.program->stderr_text();
  } else {
    c.main = workspace_for_clicks(c.r, c.service);
  }
  return c;
}

// A menu popped up on the screen: a mapped override-redirect window.
bool popup_shown() {
  // A null name opens the display named by DISPLAY. With no display, no menu can be seen, so the
  // answer is false.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool found = false;
  // Polls for up to 10 s, sleeping 50 ms after each pass that finds nothing.
  for (auto until = std::chrono::steady_clock::now() + 10s; !found && std::chrono::steady_clock::now() < until;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Only direct children of the root are examined, which is where override-redirect menus are
    // mapped.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        // The 50-pixel bounds skip small override-redirect windows, so only something the size of
        // a menu counts.
        found = XGetWindowAttributes(display, children[i], &a) && a.override_redirect && a.map_state == IsViewable &&
                a.width > 50 && a.height > 50;
      }
      // XQueryTree allocates a new list on each pass, and that list has to be freed each time.
      if (children) XFree(children);
    }
    if (!found) std::this_thread::sleep_for(50ms);
  }
  XCloseDisplay(display);
  return found;
}

// The ad's links in rows of three, each 200 x 50.
constexpr const char* IN_ROWS = "document.body.style.cssText = 'margin:0;display:grid;grid-template-columns:repeat(3,200px)';";
// The centre of link i in the IN_ROWS grid. For i = 4: x = 100 + 200 × (4 % 3) = 300 and y = 25 +
// 50 × (4 / 3) = 75, which is the middle cell of the second row.
int column_x(int i) { return 100 + 200 * (i % 3); }
int row_y(int i) { return 25 + 50 * (i / 3); }

// Ten forms of download are checked. First the ad triggers each of them with nobody clicking:
// hidden frames load the served ones with ?unasked, a script clicks the blob and data links, and a
// link outside the document is clicked as well. Once everything has settled, only the workspace's
// own download may ask. After that, a real click on each link must raise exactly one dialog, and
// no file may have been written.
TEST(FrameDownloadTest, EveryFormOfADownloadAsksOnlyAfterTheFramesOwnClick) {
  testsupport::HttpsServer server;
  struct Form {
    const char* id;
    const char* name;  // the file the dialog offers
    testsupport::Reply reply;
    const char* link;  // the link's attributes; by default to /id
  };
  // Builds a 200 reply whose body is "a file", with the given headers. The type defaults to
  // application/pdf.
  auto pdf = [](std::vector<std::pair<std::string, std::string>> headers, std::string type = "application/pdf") {
    return testsupport::Reply{200, "a file", std::move(type), std::move(headers), {}, {}};
  };
  // The first five forms vary the Content-Disposition value itself: a leading form feed, vertical
  // tab, or tab and space, an upper-case type, and an inline header followed by an attachment one.
  // The last five rely on filename*, an unknown type, a zip with no header, and blob and data
  // links. Only the eight with a null link get a route.
  const std::vector<Form> forms = {
      {"ff", "ff.pdf", pdf({{"Content-Disposition", "\x0c" "attachment; filename=\"ff.pdf\""}}), nullptr},
      {"vt", "vt.pdf", pdf({{"Content-Disposition", "\x0b" "attachment; filename=\"vt.pdf\""}}), nullptr},
      {"ts", "ts.pdf", pdf({{"Content-Disposition", "\t attachment; filename=\"ts.pdf\""}}), nullptr},
      {"uc", "uc.pdf", pdf({{"Content-Disposition", "ATTACHMENT; filename=\"uc.pdf\""}}), nullptr},
      {"dup", "dup.pdf",
       pdf({{"Content-Disposition", "inline"}, {"Content-Disposition", "attachment; filename=\"dup.pdf\""}}), nullptr},
      {"star.pdf", "star.pdf", pdf({{"Content-Disposition", "attachment; filename*=UTF-8''star.pdf"}}), nullptr},
      {"unknown", "unknown.bin", pdf({{"Content-Disposition", "inline; filename=\"unknown.bin\""}}, "application/x-unknown"),
       nullptr},
      {"unshowable.zip", "unshowable.zip", pdf({}, "application/zip"), nullptr},
      {"blob", "blob.txt", {}, R"(download="blob.txt")"},
      {"data", "data.txt", {}, R"(download="data.txt" href="data:text/plain,a%20file")"},
  };
  // Links keep the same order as forms, so link i sits in grid cell i. This lets column_x(i) and
  // row_y(i) find it later.
  std::vector<std::pair<std::string, std::string>> links;
  // The page the ad loads last, held back until every other address was
  // answered: once it has loaded, the program had each answer before it.
  std::atomic<int> answers{0};
  // The number of served routes, eight here. /settled waits for this many answers.
  int addresses = 0;
  for (const auto& f : forms) {
    if (!f.link) {
      // The handler keeps its own copy of the reply and counts an answer only after it has filled
      // out.
      server.on("GET", std::string("/") + f.id,
                [&answers, reply = f.reply](const testsupport::RecordedRequest&, testsupport::Reply& out) {
                  out = reply;
                  ++answers;
                });
      ++addresses;
    }
    // Without its own attributes, a link points at /id, the route just registered.
    links.emplace_back(f.id, f.link ? f.link : std::string("href=\"/") + f.id + "\"");
  }
  // Holds its reply for up to 20 s, until every served route has answered. The ad appends this
  // frame last, so its 'settled' message shows that the program already had every earlier answer.
  server.on("GET", "/settled", [&](const testsupport::RecordedRequest&, testsupport::Reply& out) {
    for (auto until = std::chrono::steady_clock::now() + 20s; answers < addresses && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
    }
    out = html_reply("<!doctype html><script>top.postMessage('settled', '*');</script>");
  });
  // The blob link gets its href only at run time, as an object URL. The link outside the document
  // reuses the same URL.
  server.on("GET", "/ad", html_reply(widget(links, std::string(IN_ROWS) + R"(
      const blob = URL.createObjectURL(new Blob(['a file'], { type: 'text/plain' }));
      document.getElementById('blob').href = blob;
      // With nobody clicking: each address in a hidden frame of its own, the
      // blob and data links clicked by the script, and a link outside the
      // document clicked too.
      for (const a of document.querySelectorAll('a[href^="/"]')) {
        const f = document.createElement('iframe');
        f.style.display = 'none';
        f.src = a.getAttribute('href') + '?unasked';
        document.body.appendChild(f);
      }
      document.getElementById('blob').click();
      document.getElementById('data').click();
      const outside = document.createElement('a');
      outside.href = blob;
      outside.download = 'outside.txt';
      outside.click();
      const settled = document.createElement('iframe');
      settled.style.display = 'none';
      settled.src = '/settled';
      document.body.appendChild(settled);)")));
  // workspace_with leaves main empty when start or sign-in failed, which the next line checks.
  auto [r, main, service] = workspace_with(server, "/ad");
  ASSERT_TRUE(main);
  auto& d = *r.driver;
  // 30 s leaves room for the 20 s that /settled may hold its reply.
  ASSERT_TRUE(wait_until(d, "return window.__messages.includes('settled');", 30s));
  // Separates a real settle from /settled giving up after 20 s with answers still missing.
  ASSERT_EQ(answers, addresses);
  expect_only_the_workspaces_own_asks(d, *r.program, service);

  // The frame's own click on each: one question each.
  for (std::size_t i = 0; i < forms.size(); ++i) {
    // The pointer has to pass over each link before the click; user_clicks waits for both
    // messages.
    ASSERT_TRUE(user_clicks(d, *main, forms[i].id, column_x(static_cast<int>(i)), row_y(static_cast<int>(i))));
    EXPECT_TRUE(dialog_asks(*r.program, forms[i].name)) << forms[i].id;
  }
  // Even after ten real clicks, the next question must still be the workspace's own, so no click
  // left an extra question behind.
  expect_only_the_workspaces_own_asks(d, *r.program, service);
  // Each dialog was only shown and never answered, so no file with these names may exist under the
  // program's root. "outside" covers the script-clicked link that was never in the document.
  for (const auto& f : forms) EXPECT_TRUE(files_named(r.program->root(), f.name).empty()) << f.name;
  EXPECT_TRUE(files_named(r.program->root(), "outside").empty());
}

// A real press on "go" makes eight hidden frames load /later, which are still plain pages. After
// that the server turns /later into an attachment, and the user presses the workspace's own
// button. The ad is then told by script, not by a press, to re-point its frames every 250 ms. None
// of those downloads may ask.
TEST(FrameDownloadTest, APressLetsOnlyTheNavigationsItStartedAsk) {
  testsupport::HttpsServer server;
  // Plain pages first; attachments once the ad has its frames there.
  std::atomic<bool> attachments{false};
  // Read on the server's thread, so the flag is atomic.
  server.on("GET", "/later", [&](const testsupport::RecordedRequest&, testsupport::Reply& reply) {
    reply = attachments ? attachment("later.pdf", "an ad") : html_reply("<!doctype html><title>later</title>");
  });
  server.on("GET", "/ad", html_reply(widget({{"go", R"(href="#")"}}, R"(
      const frames = [];
      document.getElementById('go').addEventListener('click', (e) => {
        e.preventDefault();
        for (let i = 0; i < 8; i++) {
          const f = document.createElement('iframe');
          f.style.display = 'none';
          f.src = '/later';
          document.body.appendChild(f);
          frames.push(f);
        }
      });
      addEventListener('message', (e) => {
        if (e.data !== 'again') return;
        let i = 0;
        setInterval(() => { frames[i++ % frames.length].src = '/later'; }, 250);
      });)")));
  auto [r, main, service] = workspace_with(server, "/ad", R"(
    <button id="plain" style="position:fixed;left:20px;top:340px;width:200px;height:60px">plain</button>
    <script>
    const plain = document.getElementById('plain');
    plain.addEventListener('pointermove', () => window.__messages.push('over:plain'));
    plain.addEventListener('click', () => window.__messages.push('click:plain'));
    </script>)");
  ASSERT_TRUE(main);
  auto& d = *r.driver;
  // (100, 25) is the middle of the first 200 × 50 link, in a frame fixed at the window's top left.
  ASSERT_TRUE(user_clicks(d, *main, "go", 100, 25));
  // All eight press-started loads must be answered as pages before the flip, or one of them could
  // become an attachment that was rightly allowed to ask.
  ASSERT_TRUE(answered(server, "/later", 8));
  attachments = true;
  // A press on the workspace, then the ad sends its frames there again by itself.
  ASSERT_TRUE(user_clicks(d, *main, "plain", 120, 370));
  // Sent from the driver's script, so the ad's re-pointing starts with no gesture of its own.
  ASSERT_TRUE(d.execute("document.getElementById('frame').contentWindow.postMessage('again', '*'); return true;"));
  // At least six more /later requests, each now an attachment, are answered before the check.
  ASSERT_TRUE(answered(server, "/later", 8 + 6));
  expect_only_the_workspaces_own_asks(d, *r.program, service);
  EXPECT_TRUE(files_named(r.program->root(), "later").empty());
}

// The server holds /built.pdf for 7 s before it answers, so the answer comes long after the click
// that started it.
TEST(FrameDownloadTest, AFramesDownloadTheUserStartedAsksHoweverLongTheServerTakes) {
  testsupport::HttpsServer server;
  server.on("GET", "/built.pdf", [](const testsupport::RecordedRequest&, testsupport::Reply& reply) {
    std::this_thread::sleep_for(7s);
    reply = attachment("built.pdf", "a case");
  });
  server.on("GET", "/ad", html_reply(widget({{"build", R"(href="/built.pdf")"}})));
  auto [r, main, service] = workspace_with(server, "/ad");
  ASSERT_TRUE(main);
  ASSERT_TRUE(user_clicks(*r.driver, *main, "build", 100, 25));
  // Waits up to 30 s for a mapped window of the program matching built.pdf. The 7 s delay falls
  // well inside that.
  auto dialog = wait_for_window(r.program->pid(), "built.pdf", [](const XWindow& w) { return w.mapped; }, 30s);
  ASSERT_TRUE(dialog) << "the slow download did not ask";
  ASSERT_TRUE(dialog_asks(*r.program, "built.pdf"));
  EXPECT_TRUE(files_named(r.program->root(), "built").empty());
}

// A right click on the frame's link opens the context menu, and its download entry must ask for
// menu.pdf instead of saving it.
TEST(FrameDownloadTest, TheUsersContextMenuSavesAFramesLink) {
  testsupport::HttpsServer server;
  server.on("GET", "/menu.pdf", attachment("menu.pdf", "a case"));
  server.on("GET", "/ad", html_reply(widget({{"menu", R"(href="/menu.pdf")"}})));
  auto [r, main, service] = workspace_with(server, "/ad");
  ASSERT_TRUE(main);
  // A one-pixel move before landing on the link makes the frame see a pointermove, which posts
  // 'over:menu'.
  move_pointer(main->x + 99, main->y + 25);
  move_pointer(main->x + 100, main->y + 25);
  ASSERT_TRUE(wait_until(*r.driver, "return window.__messages.includes('over:menu');"));
  // Button 3 is the right button.
  click_at(main->x + 100, main->y + 25, 3);
  // Open Link, Open Link in New Window, Download Linked File.
  ASSERT_TRUE(popup_shown());
  // Three downs from the top of the menu land on its third listed entry.
  for (int i = 0; i < 3; ++i) press_key(XK_Down);
  press_key(XK_Return);
  EXPECT_TRUE(dialog_asks(*r.program, "menu.pdf"));
  EXPECT_TRUE(files_named(r.program->root(), "menu").empty());
}

// Both links open a new window. The first link's click handler spins for 300 ms, so the second
// press arrives while the first is still undecided, and both addresses must still be handed on, in
// order.
TEST(FrameDownloadTest, TwoQuickPressesOnTwoLinksOpenBoth) {
  testsupport::HttpsServer server;
  const std::string other = server.origin();
  // The first link's page is slow to answer its click: both presses are in
  // before its request is decided.
  server.on("GET", "/ad", html_reply(widget({{"first", R"(target="_blank" href="/first")"},
                                             {"second", R"(target="_blank" href="/second")"}},
                                            R"(document.getElementById('first').addEventListener('click', () => {
        const until = Date.now() + 300;
        while (Date.now() < until) {}
      });)")));
  auto [r, main, service] = workspace_with(server, "/ad");
  ASSERT_TRUE(main);
  auto& d = *r.driver;
  move_pointer(main->x + 99, main->y + 25);
  move_pointer(main->x + 100, main->y + 25);
  ASSERT_TRUE(wait_until(d, "return window.__messages.includes('over:first');"));
  // Row 0 at y 25 is "first", and row 1 at y 75 is "second".
  click_at(main->x + 100, main->y + 25);
  std::this_thread::sleep_for(10ms);  // the user's own pace between the two presses
  click_at(main->x + 100, main->y + 75);
  // handed_on_through collects the addresses handed on up to and including /second. Both must be
  // there, first one first.
  EXPECT_EQ(handed_on_through(r, other + "/second"), (std::vector<std::string>{other + "/first", other + "/second"}));
}

// The workspace's buttons post a message to the ad after a real press. The ad reacts by loading
// /sent.pdf in a hidden frame or by sending itself to /self.pdf, and neither may borrow that press
// to ask.
TEST(FrameDownloadTest, APressOnTheWorkspaceLendsNoGestureToTheAdItMessages) {
  testsupport::HttpsServer server;
  server.on("GET", "/sent.pdf", attachment("sent.pdf", "an ad"));
  server.on("GET", "/self.pdf", attachment("self.pdf", "an ad"));
  server.on("GET", "/ad", html_reply(R"(<!doctype html><title>ad</title><script>
    addEventListener('message', (e) => {
      if (e.data === 'refresh') {
        const f = document.createElement('iframe');
        f.style.display = 'none';
        f.src = '/sent.pdf';
        document.body.appendChild(f);
      }
      if (e.data === 'refresh-self') location.href = '/self.pdf';
    });</script>)"));
  // The workspace's own "refresh your widget" buttons.
  auto [r, main, service] = workspace_with(server, "/ad", R"(
    <style>.own { position: fixed; left: 20px; width: 200px; height: 60px; }</style>
    <button id="refresh" class="own" style="top:340px">refresh</button>
    <button id="refresh-self" class="own" style="top:420px">refresh itself</button>
    <script>
    for (const e of document.querySelectorAll('.own')) {
      e.addEventListener('pointermove', () => window.__messages.push('over:' + e.id));
      e.addEventListener('click', () => {
        window.__messages.push('click:' + e.id);
        document.getElementById('frame').contentWindow.postMessage(e.id, '*');
      });
    }</script>)");
  ASSERT_TRUE(main);
  auto& d = *r.driver;
  ASSERT_TRUE(user_clicks(d, *main, "refresh", 120, 370));
  // Waiting for the server ensures the download really happened before the final check says it did
  // not ask.
  ASSERT_TRUE(answered(server, "/sent.pdf", 1));
  // Centre of the refresh-self button, at left 20, top 420, 200 × 60.
  ASSERT_TRUE(user_clicks(d, *main, "refresh-self", 120, 450));
  ASSERT_TRUE(answered(server, "/self.pdf", 1));
  expect_only_the_workspaces_own_asks(d, *r.program, service);
  // With nothing answered, neither attachment may have been written under the program's root.
  EXPECT_TRUE(files_named(r.program->root(), "sent").empty());
  EXPECT_TRUE(files_named(r.program->root(), "self").empty());
}

}  // namespace
}  // namespace e2e

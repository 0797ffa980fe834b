// The transparent pet window on a screen without a compositing manager: cut
// to what the pet paints (an X shape), and whole again while a compositor
// runs. Each test has an X server of its own, so it alone decides whether a
// compositor runs there.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "own_display.h"
#include "case_replies.h"
#include "page_actions.h"
#include "program.h"
#include "screen_image.h"
#include "screenshots.h"
#include "webdriver.h"
#include "x11_input.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* PET_TITLE = "Veltrix Assistant";

bool mapped(const XWindow& w) { return w.mapped; }

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The window's X bounding shape: whether one is set, its rectangles' total
// area and the box around them.
struct BoundingShape {
  bool shaped = false;
  long area = 0;
  Box box;
};

BoundingShape bounding_shape(unsigned long id) {
  BoundingShape out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  Bool bounding = False, clip = False;
  int bx, by, cx, cy;
  unsigned bw, bh, cw, ch;
  if (XShapeQueryExtents(d, id, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch)) out.shaped = bounding;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(d, id, ShapeBounding, &count, &ordering);
  for (int i = 0; i < count; ++i) {
    const auto& r = rects[i];
    out.area += long{r.width} * r.height;
    Box b{r.x, r.y, r.x + r.width, r.y + r.height};
    out.box = i == 0 ? b
                     : Box{std::min(out.box.left, b.left), std::min(out.box.top, b.top),
                           std::max(out.box.right, b.right), std::max(out.box.bottom, b.bottom)};
  }
  if (rects) XFree(rects);
  XCloseDisplay(d);
  return out;
}

// What the screen shows at a point, as 0xRRGGBB.
unsigned long screen_pixel(int x, int y) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  unsigned long pixel = 0;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap)) {
    pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return pixel;
}

// Polls the window's shape until `holds`.
bool shape_until(unsigned long id, bool (*holds)(const BoundingShape&), std::chrono::milliseconds timeout = 20s) {
  for (auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(50ms)) {
    if (holds(bounding_shape(id))) return true;
  }
  return false;
}

bool whole(const BoundingShape& s) { return !s.shaped; }

// The program with its pet shown on the pet view; the driver on the pet.
struct ShownPet {
  std::unique_ptr<Program> program;
  std::unique_ptr<WebDriver> driver;
  std::optional<XWindow> window;
  std::string error;

  explicit ShownPet(std::vector<std::pair<std::string, std::string>> env = {}) {
    int port = free_port();
    env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
    program = std::make_unique<Program>(ProgramOptions{{"--automation"}, std::move(env)});
    auto attached = WebDriver::attach(port, "veltrix-desktop");
    if (!attached) {
      error = attached.error();
      return;
    }
    driver = std::move(*attached);
    auto answered = answer_pet_question(*driver, true);
    auto pet = driver->window_with_label("pet");
    if (!answered || !pet || !driver->switch_to(*pet)) {
      error = !answered ? answered.error() : "no pet window";
      return;
    }
    // The page has drawn the pet and told the native side where it is.
    if (!wait_until(*driver, "return !!document.querySelector('.pet-button');", 20s)) error = "no pet on the page";
    window = wait_for_window(program->pid(), PET_TITLE, mapped, 30s);
    if (!window) error = "the pet window is not shown";
  }
  bool ready() const { return error.empty(); }
  // The pet button's box in the window, in CSS (here X) pixels.
  Box pet_button() {
    auto r = driver->execute("const r = document.querySelector('.pet-button').getBoundingClientRect();"
                             " return [Math.floor(r.left), Math.floor(r.top), Math.ceil(r.right), Math.ceil(r.bottom)];");
    if (!r || !r->is_array()) return {};
    return {(*r)[0].get<int>(), (*r)[1].get<int>(), (*r)[2].get<int>(), (*r)[3].get<int>()};
  }
};

constexpr unsigned long WHITE = 0xffffff;

// A desktop of one colour that the pet shows nowhere.
constexpr std::uint32_t ROOT_COLOUR = 0x2f8f6f;

// An X server of the test's own with the program's pet shown on it, and
// (unless `bare`) a white window right below the pet.
struct PetScene {
  OwnDisplay display;
  std::unique_ptr<ShownPet> pet;
  std::unique_ptr<ClickTarget> under;
  XWindow window;
  std::string error;

  explicit PetScene(bool compositor, bool bare = false, std::vector<std::pair<std::string, std::string>> env = {})
      : display({.width = 1280, .height = 800, .compositor = compositor}) {
    if (!display.ready()) {
      error = display.error();
      return;
    }
    paint_root(ROOT_COLOUR);
    pet = std::make_unique<ShownPet>(std::move(env));
    if (!pet->ready()) {
      error = pet->error + pet->program->stderr_text();
      return;
    }
    window = *pet->window;
    if (bare) {
      // The main window (the first start's question) and the driver's own
      // window leave the desktop bare.
      if (auto main = wait_for_window(pet->program->pid(), "Veltrix", mapped, 10s)) request_close(main->id);
      for (const auto& w : windows_of(pet->program->pid(), "Veltrix Desktop")) minimize(w.id);
      for (const char* title : {"Veltrix", "Veltrix Desktop"}) {
        if (!wait_for_window(pet->program->pid(), title, [](const XWindow& w) { return !w.mapped; }, 10s)) {
          error = std::string("the window ") + title + " stays shown";
        }
      }
      return;
    }
    under = std::make_unique<ClickTarget>(window.x - 40, window.y - 40, window.width + 80, window.height + 80, "Under");
  }
  ~PetScene() {
    under.reset();
    pet.reset();  // before the display
  }
};

// Cut to the pet: a shape of some of the pet button's pixels and nothing
// outside it, a small part of the 360 x 170 window.
bool cut_to(const BoundingShape& s, const Box& button) {
  return s.shaped && s.area > 0 && s.area < 360 * 170 / 4 && s.box.left >= button.left && s.box.top >= button.top &&
         s.box.right <= button.right && s.box.bottom <= button.bottom;
}

TEST(PetShapeTest, WithoutACompositorThePetShowsOnlyWhatItPaintsAndFollowsACompositorThatComesAndGoes) {
  PetScene scene(false);
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  auto& pet = *scene.pet;
  const auto& w = scene.window;
  static Box button;
  button = pet.pet_button();
  ASSERT_GT(button.right, button.left);

  auto cut = [](const BoundingShape& s) { return cut_to(s, button); };
  ASSERT_TRUE(shape_until(w.id, cut))
      << bounding_shape(w.id).area << " px in " << bounding_shape(w.id).box.left << "," << bounding_shape(w.id).box.top
      << "-" << bounding_shape(w.id).box.right << "," << bounding_shape(w.id).box.bottom;
  // The window's empty corners show what lies below, not a black box.
  EXPECT_EQ(screen_pixel(w.x + 4, w.y + 4), WHITE);
  EXPECT_EQ(screen_pixel(w.x + w.width - 5, w.y + w.height - 5), WHITE);
  shoot(*pet.driver, "pet-without-compositor");

  // A compositor blends the window: it is whole again, its corners still clear.
  ASSERT_TRUE(scene.display.start_compositor());
  ASSERT_TRUE(shape_until(w.id, whole));
  auto shape = bounding_shape(w.id);
  EXPECT_EQ(shape.area, long{w.width} * w.height);
  EXPECT_TRUE(wait_until(*pet.driver, "return new Promise((r) => requestAnimationFrame(() => r(true)));"));
  shoot(*pet.driver, "pet-compositor-started");

  // And when it stops, cut again.
  ASSERT_TRUE(scene.display.stop_compositor());
  ASSERT_TRUE(shape_until(w.id, cut));
  EXPECT_EQ(screen_pixel(w.x + 4, w.y + 4), WHITE);
  shoot(*pet.driver, "pet-compositor-stopped");
}

TEST(PetShapeTest, WithACompositorThePetWindowIsWholeAndItsEmptyPartsClear) {
  PetScene scene(true);
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  auto& pet = *scene.pet;
  const auto& w = scene.window;
  // Drawn: where it would have been cut without a compositor.
  ASSERT_TRUE(wait_until(*pet.driver, "return new Promise((r) => requestAnimationFrame(() =>"
                                      " requestAnimationFrame(() => r(true))));"));
  auto shape = bounding_shape(w.id);
  EXPECT_FALSE(shape.shaped);
  EXPECT_EQ(shape.area, long{w.width} * w.height);
  // The compositor shows the window below through the transparent parts.
  for (auto until = std::chrono::steady_clock::now() + 10s;
       screen_pixel(w.x + 4, w.y + 4) != WHITE && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(screen_pixel(w.x + 4, w.y + 4), WHITE);
  shoot(*pet.driver, "pet-with-compositor");
}

// Pixels that show black: a transparent part of the window seen without a
// compositor. The pet's own darkest colour is far brighter.
int black_pixels(const ScreenImage& image) {
  int n = 0;
  for (std::uint32_t p : image.pixels) {
    if (((p >> 16) & 0xff) < 0x18 && ((p >> 8) & 0xff) < 0x18 && (p & 0xff) < 0x18) ++n;
  }
  return n;
}

// Samples the screen over the window `count` times, `every` apart; the
// black pixels of each sample. With VELTRIX_SHOTS_DIR set, each sample is
// written there as NAME-NN.png.
std::vector<int> sample_black(const XWindow& w, int count, std::chrono::milliseconds every, const std::string& name) {
  std::vector<int> out;
  const char* dir = std::getenv("VELTRIX_SHOTS_DIR");
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_until(next);
    next += every;
    auto image = grab_screen(w.x, w.y, w.width, w.height);
    if (!image) {
      out.push_back(-1);
      continue;
    }
    out.push_back(black_pixels(*image));
    if (dir && *dir) {
      char index[8];
      std::snprintf(index, sizeof index, "%02d", i);
      write_png(*image, std::string(dir) + "/" + name + "-" + index + ".png");
    }
  }
  return out;
}

std::string listed(const std::vector<int>& v) {
  std::string s;
  for (int n : v) s += std::to_string(n) + " ";
  return s;
}

bool none_black(const std::vector<int>& v) {
  return std::all_of(v.begin(), v.end(), [](int n) { return n == 0; });
}

// Over a desktop of one colour, 40 looks at the screen in 12 s while the pet
// plays its clips (each frame reshapes the window), and as many in the 10 s
// after a compositor stops: none shows a black pixel.
TEST(PetShapeTest, WithoutACompositorTheScreenShowsTheWholePetAndNeverABlackPatch) {
  PetScene scene(false, true);
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  auto& pet = *scene.pet;
  const auto& w = scene.window;
  static Box button;
  button = pet.pet_button();
  auto cut = [](const BoundingShape& s) { return cut_to(s, button); };
  ASSERT_TRUE(shape_until(w.id, cut));

  auto samples = sample_black(w, 40, 300ms, "pet-sample");
  EXPECT_TRUE(none_black(samples)) << listed(samples);

  ASSERT_TRUE(scene.display.start_compositor());
  ASSERT_TRUE(shape_until(w.id, whole));
  ASSERT_TRUE(scene.display.stop_compositor());
  // From when the program has seen it stop and cut the window again.
  ASSERT_TRUE(shape_until(w.id, cut));
  samples = sample_black(w, 34, 300ms, "pet-after-compositor");
  EXPECT_TRUE(none_black(samples)) << listed(samples);
}

// The chat window is cut to its rounded card in the same way: its corners
// show the desktop, never a light square, and nothing in it shows black.
TEST(PetShapeTest, TheChatShowsItsRoundedCardAloneWithoutAndWithACompositor) {
  PetScene scene(false, true);
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  auto& pet = *scene.pet;
  ASSERT_EQ(pet.driver->invoke("show_assistant_chat", Json::object()), (Json{{"ok", nullptr}}));
  auto chat = wait_for_window(pet.program->pid(), "问 Veltrix", mapped, 20s);
  ASSERT_TRUE(chat);
  const XWindow c = *chat;
  // Cut: a shape smaller than the window by the card's four corners.
  static long full;
  full = long{c.width} * c.height;
  ASSERT_TRUE(shape_until(c.id, [](const BoundingShape& s) { return s.shaped && s.area > full * 9 / 10 && s.area < full; }))
      << bounding_shape(c.id).area << " of " << full;
  // What shows at each corner, and no black anywhere in the window.
  auto looked = [&](const std::string& shot) {
    auto image = grab_screen(c.x, c.y, c.width, c.height);
    if (!image) return std::string("no image");
    // The desktop as the screen shows it (a compositor paints it its own
    // way), under at most the card's faint shadow.
    const auto desktop = screen_pixel(1279, 799);
    auto near = [](std::uint32_t a, std::uint32_t b) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 0x18) return false;
      }
      return true;
    };
    std::string wrong;
    for (auto [x, y] : {std::pair{1, 1}, {c.width - 2, 1}, {1, c.height - 2}, {c.width - 2, c.height - 2}}) {
      if (!near(image->at(x, y), desktop)) wrong += std::to_string(x) + "," + std::to_string(y) + " ";
    }
    if (int n = black_pixels(*image); n > 0) wrong += std::to_string(n) + " black";
    if (const char* dir = std::getenv("VELTRIX_SHOTS_DIR"); dir && *dir) write_png(*image, std::string(dir) + "/" + shot + ".png");
    return wrong;
  };
  EXPECT_EQ(looked("chat-without-compositor"), "");
  auto samples = sample_black(c, 20, 300ms, "chat-sample");
  EXPECT_TRUE(none_black(samples)) << listed(samples);

  // A compositor blends the whole window: the corners are as clear.
  ASSERT_TRUE(scene.display.start_compositor());
  ASSERT_TRUE(shape_until(c.id, whole));
  std::string wrong = "not looked";
  for (auto until = std::chrono::steady_clock::now() + 10s; !wrong.empty() && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(50ms)) {
    wrong = looked("chat-with-compositor");
  }
  EXPECT_EQ(wrong, "");
}

// The unread badge takes a click from the paint that first shows it: a
// press at once on what the screen shows opens the main window.
TEST(PetShapeTest, WithoutACompositorTheBadgeTakesAClickAsSoonAsItShows) {
  testsupport::HttpsServer server;
  serve_account(server, "Case Was Received");
  PetScene scene(false, false, served_by(server));
  ASSERT_TRUE(scene.error.empty()) << scene.error;
  auto& pet = *scene.pet;
  const auto& w = scene.window;
  const std::string snapshot = "return JSON.parse(localStorage.getItem('veltrix.desktop.syncSnapshot.v1'))";
  const Json sign_in{{"email", "li@example.com"}, {"password", "pw"}};
  ASSERT_TRUE(pet.driver->invoke("sign_in_with_password", sign_in).contains("ok"));
  ASSERT_TRUE(wait_until(*pet.driver, snapshot + "?.cases.length === 1;", 15s));
  auto main = wait_for_window(pet.program->pid(), "Veltrix", mapped, 10s);
  ASSERT_TRUE(main);
  request_close(main->id);
  ASSERT_TRUE(wait_for_window(pet.program->pid(), "Veltrix", [](const XWindow& x) { return !x.mapped; }, 10s));

  // The case moves on; the next sync shows the badge.
  server.on("GET", "/api/desktop/v1/cases", json_reply(one_case("Case Was Approved")));
  ASSERT_TRUE(pet.driver->invoke("sign_in_with_password", sign_in).contains("ok"));
  auto at = wait_for(*pet.driver,
                     "const r = document.querySelector('.unread-pill')?.getBoundingClientRect();"
                     " return r && [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];",
                     15s);
  ASSERT_TRUE(at && at->is_array()) << (at ? at->dump() : at.error());
  const int x = w.x + (*at)[0].get<int>(), y = w.y + (*at)[1].get<int>();
  // As soon as the screen shows its colour there: the press.
  bool shown = false;
  for (auto until = std::chrono::steady_clock::now() + 10s; !shown && std::chrono::steady_clock::now() < until;) {
    auto image = grab_screen(x - 6, y - 6, 12, 12);
    shown = image && std::count(image->pixels.begin(), image->pixels.end(), 0x5b75b8u) > 0;
  }
  ASSERT_TRUE(shown);
  click_at(x, y);
  EXPECT_TRUE(wait_for_window(pet.program->pid(), "Veltrix", mapped, 10s));
  EXPECT_EQ(scene.under->presses(1s), 0);
}

}  // namespace
}  // namespace e2e

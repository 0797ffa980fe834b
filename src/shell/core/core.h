#pragma once

// The GTK application behind an AppHandle. Internal to the shell.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <type_traits>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"
#include "shell/core/backend.h"
#include "shell/embed/certificate_trust.h"
#include "shell/embed/frame_downloads.h"
#include "shell/embed/gl_device.h"
#include "shell/embed/page_after_ends.h"
#include "shell/embed/page_decisions.h"
#include "shell/embed/process_ends.h"

namespace shell {

struct WindowRecord {
  std::string label;
  WindowAttributes attributes;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Known only to the shell object injected into the view's local pages.
  std::string channel_key;
  bool destroying = false;
  // The view's web process runs the frame guard (frame_guard.h), and the
  // navigations held with it, oldest first, with what runs instead of each.
  bool frame_guard = false;
  std::deque<std::pair<std::string, std::function<void()>>> held;
  UserPresses presses;
  FrameDownloads downloads;
  // Loads started in the view, and the address started again after the
  // network cancelled it (until a page commits).
  std::uint64_t loads_started = 0;
  std::string restarted;
  // The address of the page the view last committed to, and its web
  // processes that ended, for loading that page again.
  std::string committed;
  ProcessEnds process_ends;
  // The place asked for while the window was not mapped (logical pixels),
  // asked again once it is: a window manager may put a new window elsewhere
  // (i3 offsets a floating one by a frame it then does not draw).
  std::optional<std::pair<int, int>> place_at_map;
  AfterEndsWait after_ends;
  // Over the view while its page is left; null when the window has none.
  GtkWidget* left_face = nullptr;
};

// One page listener: a handler number of a page in a window.
struct PageListener {
  std::uint64_t id = 0;
  std::string label;
  std::string event;
  platform::json::Value handler;
};

struct NativeListener {
  std::string event;
  std::shared_ptr<EventHandler> handler;
};

class Core : public Backend, public std::enable_shared_from_this<Core> {
 public:
  Core(Context context, std::vector<Service> services, CommandHandler commands, SetupHook setup,
       WindowEventHandler window_events, bool automation);
  ~Core() override;

  // Builder::build after construction; App::run.
  void trust_certificates(std::vector<std::pair<std::string, std::string>> list) {
    certificates_.trust_certificates(std::move(list));
  }
  void trust_ca_file(std::string file) { certificates_.trust_ca_file(std::move(file)); }
  Outcome<void> open();
  [[noreturn]] void run(RunEventHandler handler);
  AppHandle handle();

  // Backend.
  const Context& context() override { return context_; }
  std::vector<std::string> window_labels() override;
  Outcome<void> build_window(const WindowAttributes& attributes) override;
  Outcome<void> show(const std::string& label) override;
  Outcome<void> show_without_activating(const std::string& label) override;
  Outcome<void> hide(const std::string& label) override;
  Outcome<void> close(const std::string& label) override;
  Outcome<void> destroy(const std::string& label) override;
  Outcome<bool> is_visible(const std::string& label) override;
  Outcome<bool> is_minimized(const std::string& label) override;
  Outcome<void> minimize(const std::string& label) override;
  Outcome<void> unminimize(const std::string& label) override;
  Outcome<void> set_focus(const std::string& label) override;
  Outcome<void> set_always_on_top(const std::string& label, bool on) override;
  Outcome<void> set_skip_taskbar(const std::string& label, bool skip) override;
  Outcome<void> center(const std::string& label) override;
  Outcome<PhysicalPosition> outer_position(const std::string& label) override;
  Outcome<PhysicalSize> outer_size(const std::string& label) override;
  Outcome<PhysicalSize> inner_size(const std::string& label) override;
  Outcome<double> scale_factor(const std::string& label) override;
  Outcome<std::optional<Monitor>> current_monitor(const std::string& label) override;
  Outcome<std::vector<Monitor>> available_monitors() override;
  Outcome<std::optional<Monitor>> primary_monitor() override;
  Outcome<void> set_position(const std::string& label, PhysicalPosition position) override;
  Outcome<void> set_size(const std::string& label, LogicalSize size) override;
  Outcome<void> set_ignore_cursor_events(const std::string& label, bool ignore) override;
  Outcome<void> navigate(const std::string& label, const std::string& url) override;
  Outcome<std::string> url(const std::string& label) override;
  Outcome<NativeHandle> native_handle(const std::string& label) override;
  Outcome<void> raise_and_activate(const std::string& label) override;
  Outcome<void> end_wait_after_ends(const std::string& label) override;
  Outcome<void> emit(const std::string& event, const platform::json::Value& payload,
                     const std::optional<std::string>& target) override;
  std::uint64_t listen(const std::string& event, EventHandler handler) override;
  void unlisten(std::uint64_t id) override;
  Outcome<void> run_on_main_thread(std::function<void()> task) override;
  void exit(int code) override;
  Outcome<void> open_url(const std::string& url) override;
  void on_exit(std::function<void()> cleanup) override;

  // Called from the GTK signal handlers (main thread).
  void on_close_request(const std::string& label);
  void on_destroyed(GtkWidget* window, const std::string& label);
  void on_mapped(const std::string& label);
  void on_page_committed(const std::string& label);
  void on_message(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);
  void on_scheme_request(WebKitURISchemeRequest* request);
  WebKitWebView* on_automation_view();
  // True to let the view go on with a navigation of one of its frames.
  bool allow_navigation(const std::string& label, const std::string& url, bool user_gesture);
  void on_load_started(const std::string& label);
  // A failed top-level load: true when it was a held navigation, whose
  // replacement then runs, or one the network cancelled on its own, which
  // starts again (the page stays, no error page).
  bool on_top_level_failed(const std::string& label, const std::string& failing_uri, const GError* error);
  void on_frame_guard(const std::string& label, bool running);
  // The view's web process ended: its page loads again (process_ends.h).
  void on_web_process_ended(const std::string& label);
  // The window is mapped or takes the focus: a page that was left loads again.
  void on_window_shown(const std::string& label);
  void on_new_window_request(const std::string& label, const std::string& url, bool user_gesture);
  void on_download_started(WebKitDownload* download);
  void on_user_press(const std::string& label);
  // A frame of the view started handling the user's press.
  void on_press_handled(const std::string& label);
  // Uses the oldest of the user's presses on the view that is still alive (UserPresses).
  bool use_press(const std::string& label);
  // A navigation of one of the view's frames came with the user's gesture,
  // within a press of the user's: its request may carry an activation (frame_downloads.h).
  void offer_activation(const std::string& label, const std::string& url);
  // The web process gave an activation to a request.
  void on_activation_claimed(const std::string& label, const std::string& url, const std::string& token);
  // A download link that the frame script let a click follow.
  void on_download_link(const std::string& label, const std::string& url);
  // Decides a response of a frame below the top-level page; true when it did.
  bool decide_frame_response(const std::string& label, WebKitResponsePolicyDecision* decision);
  // The top-level page's response, whose download (if any) is the engine's to decide.
  void on_top_level_response(const std::string& label, const std::string& url);
  // True when the certificate verifies against the extra CA: it is then
  // allowed for the host and the page loaded again.
  bool on_tls_error(const std::string& label, const std::string& failing_uri, GTlsCertificate* certificate);

  bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

 private:
  // Loads the window's own page when its page was left (process_ends.h),
  // onto its page for repeated ends where it has one.
  void revive_if_left(WindowRecord& record);
  // Where a load of `url` goes in the window: absolute, and its page for
  // repeated ends in place of its own page while it waits (page_after_ends.h).
  std::string address_in(const WindowRecord& record, const std::string& url);
  bool restart_cancelled(const std::string& label, const std::string& failing_uri, const GError* error);
  // In place of the engine's error page: true when the window loads its
  // page for failed loads instead (WindowAttributes::url_after_failed_load).
  bool load_after_failure(const std::string& label, const std::string& failing_uri, const GError* error);
  // Runs f on the main thread and returns its result.
  template <class F>
  auto on_main(F&& f) -> decltype(f());
  bool post(std::function<void()> task);

  WindowRecord* find(const std::string& label);
  // Runs f with the window `label` on the main thread; an error when there is none.
  template <class F>
  auto on_window(const std::string& label, F&& f) -> std::invoke_result_t<F, WindowRecord&>;
  Outcome<void> build_window_here(const WindowAttributes& attributes);
  // Makes the new window `label` transient for `parent` (when built), and
  // every built window that names `label` as its parent transient for it.
  void link_transients(const std::string& label, const std::string& parent, GtkWindow* window);
  WebKitWebView* make_view(const std::string& label, const WindowAttributes& attributes,
                           const std::string& channel_key);
  void connect_navigation(WebKitWebView* view, const std::string& label);
  GlDevice gl_device();
  void run_operation(const std::string& name, const Caller& caller, const platform::json::Value& args,
                     const std::shared_ptr<Reply>& reply);
  void register_builtin_operations();
  Outcome<void> start_services(bool before_display);
  void deliver(const std::string& event, const platform::json::Value& payload,
               const std::optional<std::string>& target);
  void request_exit(std::optional<int> code);
  [[noreturn]] void finish(int code);

  Context context_;
  std::vector<Service> services_;
  CommandHandler commands_;
  SetupHook setup_;
  WindowEventHandler window_events_;
  RunEventHandler run_events_;
  bool automation_;
  CertificateTrust certificates_;
  std::thread::id main_thread_;

  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, Operation> operations_;
  std::vector<std::string> page_scripts_;
  std::vector<std::string> all_page_scripts_;
  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
  std::vector<PageListener> page_listeners_;
  std::atomic<std::uint64_t> next_listener_{1};
  std::uint64_t next_automation_window_ = 1;
  std::optional<GlDevice> gl_device_;  // asked when a window first needs it

  std::mutex exit_mutex_;
  std::vector<std::function<void()>> exit_hooks_;

  std::mutex native_mutex_;
  std::map<std::uint64_t, NativeListener> native_listeners_;

  std::atomic<bool> running_{false};
  std::atomic<bool> exiting_{false};
};

template <class F>
auto Core::on_main(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if (is_main_thread()) return f();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  if (!post([promise, &f] { promise->set_value(f()); })) {
    if constexpr (std::is_same_v<R, std::vector<std::string>>) {
      return {};
    } else {
      return R(fail("the event loop is not running"));
    }
  }
  return future.get();
}

template <class F>
auto Core::on_window(const std::string& label, F&& f) -> std::invoke_result_t<F, WindowRecord&> {
  using R = std::invoke_result_t<F, WindowRecord&>;
  return on_main([&]() -> R {
    auto* record = find(label);
    if (!record) return fail("window not found");
    return f(*record);
  });
}

}  // namespace shell

/*
 * Core is the GTK-side Backend: tasks from any thread are boxed into GLib idle sources and run on
 * the main loop, run posts the start-up work and enters gtk_main, and every exit ends in finish,
 * which calls _Exit. Events reach page listeners by evaluating a script in each matching web view,
 * and native listeners held under native_mutex_. Once finish sets exiting_, post refuses new
 * tasks, so later run_on_main_thread calls fail and exit finishes directly.
 */
#include "shell/core/core.h"

#include <cstdio>
#include <cstdlib>

#include "shell/core/fatal.h"
#include "shell/desktop/opener.h"
#include "shell/embed/page_scripts.h"

namespace shell {

namespace {

// GLib idle callback: runs the boxed task once; G_SOURCE_REMOVE stops it repeating, and GLib then
// calls delete_boxed.
gboolean run_boxed(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_boxed(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

Core::Core(Context context, std::vector<Service> services, CommandHandler commands, SetupHook setup,
           WindowEventHandler window_events, bool automation)
    : context_(std::move(context)),
      services_(std::move(services)),
      commands_(std::move(commands)),
      setup_(std::move(setup)),
      window_events_(std::move(window_events)),
      automation_(automation),
      main_thread_(std::this_thread::get_id()) {}

Core::~Core() {
  if (web_context_) g_object_unref(web_context_);
}

AppHandle Core::handle() { return AppHandle(shared_from_this()); }

bool Core::post(std::function<void()> task) {
  if (exiting_) return false;
  // The task is heap-allocated because GLib carries only a gpointer; delete_boxed frees it when
  // the source is removed.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_boxed, new std::function<void()>(std::move(task)), delete_boxed);
  return true;
}

Outcome<void> Core::run_on_main_thread(std::function<void()> task) {
  if (!post(std::move(task))) return fail("the event loop is not running");
  return {};
}

void Core::exit(int code) {
  auto self = shared_from_this();
  // The exit request goes through the event loop; when it cannot be
  // delivered, clean up and leave from here.
  if (!post([self, code] { self->request_exit(code); })) finish(code);
}

void Core::request_exit(std::optional<int> code) {
  // A second request while finishing is ignored.
  if (exiting_) return;
  RunEvent event;
  event.kind = RunEvent::Kind::ExitRequested;
  event.code = code;
  if (run_events_) run_events_(handle(), event);
  // The run-event handler may set exit_prevented to keep the loop running; a request without a
  // code exits with 0.
  if (event.exit_prevented) return;
  finish(code.value_or(0));
}

void Core::finish(int code) {
  // Exit is reported to the run-event handler only when finishing on the main thread; finishing
  // from another thread skips it.
  bool main = is_main_thread();
  exiting_ = true;
  if (main && run_events_) {
    RunEvent event;
    event.kind = RunEvent::Kind::Exit;
    event.code = code;
    run_events_(handle(), event);
  }
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(exit_mutex_);
    // Swapping under the lock and running outside it lets a hook call on_exit without deadlocking;
    // hooks added after the swap never run.
    hooks.swap(exit_hooks_);
  }
  // Hooks run newest first, then services stop in reverse order: hooks A, B and services S1, S2
  // run as B, A, S2.stop, S1.stop.
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) {
    if (it->stop) it->stop();
  }
  // _Exit runs no atexit handlers and flushes no stdio buffers, so all streams are flushed here
  // first.
  std::fflush(nullptr);
  std::_Exit(code);
}

void Core::run(RunEventHandler handler) {
  run_events_ = std::move(handler);
  running_ = true;
  auto self = shared_from_this();
  // Runs once gtk_main is spinning: Ready first, then each configured window marked create, then
  // the setup hook; any failure is fatal.
  post([self] {
    RunEvent ready;
    ready.kind = RunEvent::Kind::Ready;
    if (self->run_events_) self->run_events_(self->handle(), ready);
    for (const auto& configured : self->context_.windows) {
      if (!configured.create) continue;
      auto built = self->build_window_here(configured.attributes);
      if (!built) fatal("failed to create the window `" + configured.attributes.label + "`: " + built.error());
    }
    auto set_up = self->setup_(self->handle());
    if (!set_up) fatal("Failed to setup app: error encountered during setup hook: " + set_up.error());
  });
  gtk_main();
  // Returning from gtk_main still ends the process through finish with code 0.
  finish(0);
}

Outcome<void> Core::emit(const std::string& event, const platform::json::Value& payload,
                         const std::optional<std::string>& target) {
  // Invalid event names are rejected on the calling thread before anything is queued.
  auto valid = check_event_name(event);
  if (!valid) return valid;
  std::function<Outcome<void>()> task = [&]() -> Outcome<void> {
    deliver(event, payload, target);
    return {};
  };
  return on_main(std::move(task));
}

void Core::deliver(const std::string& event, const platform::json::Value& payload,
                   const std::optional<std::string>& target) {
  std::vector<std::pair<WebKitWebView*, std::string>> scripts;
  for (const auto& listener : page_listeners_) {
    if (listener.event != event || (target && listener.label != *target)) continue;
    auto* record = find(listener.label);
    // Listeners whose window has no record or no web view are skipped silently.
    if (!record || !record->view) continue;
    platform::json::Value message = platform::json::Value::object();
    message["event"] = event;
    message["id"] = listener.id;
    message["handler"] = listener.handler;
    message["payload"] = payload;
    scripts.emplace_back(record->view, dispatch_script(message));
  }
  for (const auto& [view, script] : scripts) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  // A targeted emit stops here, so native listeners only see broadcast events.
  if (target) return;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<EventHandler>>> natives;
  {
    std::lock_guard lock(native_mutex_);
    for (const auto& [id, listener] : native_listeners_) {
      // Handlers are copied as shared_ptrs under the lock and called after it is released, so a
      // handler can listen or unlisten without deadlock and stays alive if removed meanwhile.
      if (listener.event == event) natives.emplace_back(id, listener.handler);
    }
  }
  for (const auto& [id, handler] : natives) (*handler)(Event{event, id, payload});
}

std::uint64_t Core::listen(const std::string& event, EventHandler handler) {
  std::lock_guard lock(native_mutex_);
  // Ids grow by one on each listen, so unlistening an old id cannot remove a newer listener.
  auto id = next_listener_++;
  native_listeners_[id] = NativeListener{event, std::make_shared<EventHandler>(std::move(handler))};
  return id;
}

void Core::unlisten(std::uint64_t id) {
  std::lock_guard lock(native_mutex_);
  native_listeners_.erase(id);
}

void Core::on_exit(std::function<void()> cleanup) {
  std::lock_guard lock(exit_mutex_);
  exit_hooks_.push_back(std::move(cleanup));
}

Outcome<void> Core::open_url(const std::string& url) {
  std::function<Outcome<void>()> task = [&] { return open_with_system(url); };
  return on_main(std::move(task));
}

}  // namespace shell

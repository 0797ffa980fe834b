/*
 * AppHandle turns each request into a call on its shared Backend, copying string views into owned
 * strings because the backend takes std::string. A returned Window carries only a copy of the
 * handle and a label. get_window is the one lookup here that checks the label exists.
 */
#include "shell/app_handle.h"

#include <algorithm>

namespace shell {

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  auto labels = backend_->window_labels();
  // Linear search over a fresh copy of the labels; an unknown label gives nullopt rather than a
  // Window that would fail on its first operation.
  if (std::find(labels.begin(), labels.end(), label) == labels.end()) return std::nullopt;
  return Window(*this, std::string(label));
}

std::vector<Window> AppHandle::windows() const {
  std::vector<Window> out;
  // The labels vector is a temporary, so each label can be moved into its Window.
  for (auto& label : backend_->window_labels()) out.emplace_back(*this, std::move(label));
  return out;
}

Outcome<Window> AppHandle::build_window(const WindowAttributes& attributes) const {
  auto built = backend_->build_window(attributes);
  if (!built) return fail(built.error());
  // The backend result carries no label, so the Window is named by attributes.label as given.
  return Window(*this, attributes.label);
}

Outcome<void> AppHandle::emit(std::string_view event, const platform::json::Value& payload) const {
  return backend_->emit(std::string(event), payload, std::nullopt);
}

Outcome<void> AppHandle::emit_to(std::string_view label, std::string_view event,
                                 const platform::json::Value& payload) const {
  // With a target only that window's page listeners are reached; Core::deliver then skips native
  // listeners entirely.
  return backend_->emit(std::string(event), payload, std::string(label));
}

std::uint64_t AppHandle::listen(std::string_view event, EventHandler handler) const {
  return backend_->listen(std::string(event), std::move(handler));
}

void AppHandle::unlisten(std::uint64_t id) const { backend_->unlisten(id); }

Outcome<void> AppHandle::run_on_main_thread(std::function<void()> task) const {
  return backend_->run_on_main_thread(std::move(task));
}

void AppHandle::exit(int code) const { backend_->exit(code); }

Outcome<void> AppHandle::open_url(std::string_view url) const { return backend_->open_url(std::string(url)); }

const Context& AppHandle::context() const { return backend_->context(); }

std::optional<Icon> AppHandle::default_window_icon() const { return backend_->context().default_window_icon; }

}  // namespace shell

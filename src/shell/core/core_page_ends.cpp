// A window after its page's process ended or its load failed: the page it
// waits on, and the page it shows in place of the engine's error page.
#include "shell/core/core.h"
#include "shell/embed/failed_load.h"
#include "shell/embed/local_origin.h"
#include "shell/embed/page_after_ends.h"

namespace shell {

std::string Core::address_in(const WindowRecord& record, const std::string& url) {
  const auto& a = record.attributes;
  return address_to_load(record.after_ends, resolve_page_url(context_, url), resolve_page_url(context_, a.url),
                         a.url_after_ends.empty() ? "" : resolve_page_url(context_, a.url_after_ends));
}

Outcome<void> Core::end_wait_after_ends(const std::string& label) {
  return on_window(label, [&](WindowRecord& w) -> Outcome<void> {
    w.after_ends.waiting = false;
    return {};
  });
}

bool Core::load_after_failure(const std::string& label, const std::string& failing_uri, const GError* error) {
  auto* record = find(label);
  if (!record || record->attributes.url_after_failed_load.empty() || !shows_error_page(error)) return false;
  const std::string page = resolve_page_url(context_, record->attributes.url_after_failed_load);
  // That page itself failing: the engine's page, not a loop.
  if (resolve_page_url(context_, failing_uri) == page) return false;
  // From the main loop, unless a newer load started meanwhile.
  auto self = shared_from_this();
  post([self, label, view = record->view, page, started = record->loads_started] {
    auto* r = self->find(label);
    if (r && r->view == view && r->loads_started == started) webkit_web_view_load_uri(view, page.c_str());
  });
  return true;
}

}  // namespace shell

// Certificates trusted through the extra CA file (tests and the demo): a
// page whose server certificate the CA signed is allowed and loaded again.
#include "platform/url/url.h"
#include "shell/embed/certificate_probe.h"
#include "shell/core/core.h"

namespace shell {

bool Core::on_tls_error(const std::string& label, const std::string& failing_uri, GTlsCertificate* certificate) {
  auto* record = find(label);
  if (!record || !certificates_.has_extra_ca() || !certificate) return false;
  auto parsed = platform::url::parse(failing_uri);
  if (!parsed || parsed->scheme != "https" || !parsed->host || parsed->host->empty()) return false;
  if (!certificates_.allow_by_extra_ca(tls_host(*parsed), parsed->port.value_or(443), certificate)) return false;
  auto self = shared_from_this();
  post([self, label, failing_uri] {
    if (auto* r = self->find(label)) webkit_web_view_load_uri(r->view, failing_uri.c_str());
  });
  return true;
}

// WebKit shows a load that the network cancelled on its own as an error
// page ("Operation was cancelled"). Seen now and then on a busy machine
// for the first load from a server whose certificate the extra CA signed:
// the certificate is then never offered to on_tls_error, and a load
// started again fails the same way. So an http(s) load that no newer one
// replaced starts again, once, after the server's certificate is asked
// for and checked against the extra CA; one that another load replaced
// just ends.
bool Core::restart_cancelled(const std::string& label, const std::string& failing_uri, const GError* error) {
  if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return false;
  auto* record = find(label);
  if (!record) return true;
  auto parsed = platform::url::parse(failing_uri);
  if (!parsed || (parsed->scheme != "https" && parsed->scheme != "http") || record->restarted == failing_uri) {
    return true;
  }
  record->restarted = failing_uri;
  auto self = shared_from_this();
  auto again = [self, label, failing_uri, started = record->loads_started] {
    auto* r = self->find(label);
    if (r && r->loads_started == started && !webkit_web_view_is_loading(r->view)) {
      webkit_web_view_load_uri(r->view, failing_uri.c_str());
    }
  };
  if (parsed->scheme != "https" || !certificates_.has_extra_ca()) {
    post(std::move(again));
    return true;
  }
  const std::string host = tls_host(*parsed);
  const std::uint16_t port = parsed->port.value_or(443);
  probe_certificate(host, port, [self, host, port, again](GTlsCertificate* certificate) {
    if (certificate) self->certificates_.allow_by_extra_ca(host, port, certificate);
    again();
  });
  return true;
}

}  // namespace shell

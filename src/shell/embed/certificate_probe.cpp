/*
 * Fetches the certificate a TLS server presents without relying on its verification.
 * probe_certificate starts an async TLS connect, on_event hooks accept-certificate once the
 * handshake begins, and that handler stores the first certificate and rejects it. A heap Probe
 * carries the callback, the certificate and a cancellable that a deadline source fires.
 * on_connected runs once, tears everything down, hands the certificate or null to done and frees
 * the Probe.
 */
#include "shell/embed/certificate_probe.h"

namespace shell {

namespace {

constexpr unsigned PROBE_TIMEOUT_SECONDS = 10;

struct Probe {
  std::function<void(GTlsCertificate*)> done;
  GTlsCertificate* certificate = nullptr;
  // The client's time-out bounds each wait only; this ends the whole probe.
  GCancellable* cancellable = g_cancellable_new();
  GSource* deadline = nullptr;
};

// Cancelling makes the pending connect finish with an error, which still lands in on_connected.
gboolean on_deadline(gpointer data) {
  g_cancellable_cancel(static_cast<Probe*>(data)->cancellable);
  return G_SOURCE_CONTINUE;  // removed with the probe
}

// Keeps what the server showed and ends the handshake there.
gboolean on_accept_certificate(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  // Only the first certificate is kept; its reference is dropped right after done returns.
  if (!probe->certificate) probe->certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
  // FALSE rejects the certificate, so the connect normally ends as a failure with the certificate
  // already stored.
  return FALSE;
}

void on_event(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection, gpointer data) {
  if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING && G_IS_TLS_CONNECTION(connection)) {
    g_signal_connect(connection, "accept-certificate", G_CALLBACK(on_accept_certificate), data);
  }
}

void on_connected(GObject* client, GAsyncResult* result, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  // The error is not collected; a rejection, a time-out and a cancel all end here alike.
  if (GSocketConnection* connection = g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(client), result, nullptr)) {
    // Accepted without our check (it verified on its own): ask the stream.
    if (!probe->certificate && G_IS_TCP_WRAPPER_CONNECTION(connection)) {
      GIOStream* base = g_tcp_wrapper_connection_get_base_io_stream(G_TCP_WRAPPER_CONNECTION(connection));
      if (G_IS_TLS_CONNECTION(base)) {
        if (GTlsCertificate* c = g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(base))) {
          probe->certificate = G_TLS_CERTIFICATE(g_object_ref(c));
        }
      }
    }
    g_object_unref(connection);
  }
  g_object_unref(client);
  // The deadline is destroyed before the Probe is freed, so it cannot fire on freed memory.
  g_source_destroy(probe->deadline);
  g_source_unref(probe->deadline);
  g_object_unref(probe->cancellable);
  // done receives null when no certificate was seen, and must take its own reference to keep the
  // certificate.
  probe->done(probe->certificate);
  if (probe->certificate) g_object_unref(probe->certificate);
  delete probe;
}

}  // namespace

// Strips IPv6 brackets, so "[::1]" gives "::1"; a URL with no host gives an empty string.
std::string tls_host(const platform::url::Url& url) {
  std::string host = url.host.value_or("");
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

void probe_certificate(const std::string& host, std::uint16_t port, std::function<void(GTlsCertificate*)> done) {
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, TRUE);
  // This bounds each wait separately; the deadline attached to the thread-default context bounds
  // the whole probe to 10 seconds.
  g_socket_client_set_timeout(client, PROBE_TIMEOUT_SECONDS);
  auto* probe = new Probe{std::move(done)};
  probe->deadline = g_timeout_source_new(PROBE_TIMEOUT_SECONDS * 1000);
  g_source_set_callback(probe->deadline, on_deadline, probe, nullptr);
  g_source_attach(probe->deadline, g_main_context_get_thread_default());
  g_signal_connect(client, "event", G_CALLBACK(on_event), probe);
  g_socket_client_connect_to_host_async(client, host.c_str(), port, probe->cancellable, on_connected, probe);
}

}  // namespace shell

/*
 * Holds a web context's extra TLS trust. open allows each named (PEM file, host) pair in the
 * context right away, loads the optional CA file into a file database and keeps the context for
 * later. allow_by_extra_ca checks a presented certificate against that database for the host and
 * port. If it verifies cleanly, the certificate is allowed in the context and its host and PEM are
 * remembered, so the same pair is not allowed twice. The destructor releases the database.
 */
#include "shell/embed/certificate_trust.h"

namespace shell {

CertificateTrust::~CertificateTrust() {
  if (ca_) g_object_unref(ca_);
}

Outcome<void> CertificateTrust::open(WebKitWebContext* context) {
  context_ = context;
  // A CA file that fails to load leaves ca_ null, so allow_by_extra_ca then refuses everything.
  if (!ca_file_.empty()) ca_ = g_tls_file_database_new(ca_file_.c_str(), nullptr);
  for (const auto& [file, host] : named_) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(file.c_str(), &error);
    if (!certificate) {
      std::string text = error ? error->message : "unreadable";
      if (error) g_error_free(error);
      // Returning here leaves the pairs read before this one already allowed in the context.
      return fail("cannot read the certificate " + file + ": " + text);
    }
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
    g_object_unref(certificate);
  }
  return {};
}

bool CertificateTrust::allow_by_extra_ca(const std::string& host, std::uint16_t port, GTlsCertificate* certificate) {
  if (!ca_ || !certificate || !context_) return false;
  // Allowed once: a certificate that fails again after that is refused.
  char* pem = nullptr;
  g_object_get(certificate, "certificate-pem", &pem, nullptr);
  // Host and PEM are joined with a newline, so the same certificate under another host counts as a
  // separate pair.
  std::string key = host + "\n" + (pem ? pem : "");
  g_free(pem);
  if (allowed_.count(key)) return false;
  GSocketConnectable* identity = g_network_address_new(host.c_str(), port);
  GError* error = nullptr;
  GTlsCertificateFlags flags = g_tls_database_verify_chain(ca_, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
                                                           identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
  g_object_unref(identity);
  if (error) {
    g_error_free(error);
    return false;
  }
  // Any flag refuses it, including a mismatch with the host and port identity built above.
  if (flags != 0) return false;
  allowed_.insert(key);
  webkit_web_context_allow_tls_certificate_for_host(context_, certificate, host.c_str());
  return true;
}

}  // namespace shell

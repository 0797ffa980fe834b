#pragma once

// The certificates the web views trust beyond the system's: ones named for a
// host, and (tests and the demo only) those an extra CA file signed, each
// allowed for its host once it verifies against that CA.

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/outcome.h"

namespace shell {

class CertificateTrust {
 public:
  CertificateTrust() = default;
  ~CertificateTrust();
  CertificateTrust(const CertificateTrust&) = delete;
  CertificateTrust& operator=(const CertificateTrust&) = delete;

  // (PEM file, host) pairs, and the CA file; before open.
  void trust_certificates(std::vector<std::pair<std::string, std::string>> list) { named_ = std::move(list); }
  void trust_ca_file(std::string file) { ca_file_ = std::move(file); }

  // Allows the named certificates in the context and reads the CA file (an
  // unreadable one trusts nothing more); fails on an unreadable certificate.
  Outcome<void> open(WebKitWebContext* context);

  bool has_extra_ca() const { return ca_ != nullptr; }

  // Allows, once, a certificate that verifies against the extra CA for the
  // host; false when it does not verify or was allowed already.
  bool allow_by_extra_ca(const std::string& host, std::uint16_t port, GTlsCertificate* certificate);

 private:
  std::vector<std::pair<std::string, std::string>> named_;
  std::string ca_file_;
  WebKitWebContext* context_ = nullptr;
  GTlsDatabase* ca_ = nullptr;
  std::set<std::string> allowed_;  // host and certificate pairs allowed through the extra CA
};

}  // namespace shell

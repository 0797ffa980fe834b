#pragma once

#include <string>

namespace testsupport {

// Certificates made once per test process in a temporary folder that is
// removed at exit: a test CA, a server certificate it signed for 127.0.0.1
// and localhost, and an unrelated second CA.
struct TestPki {
  std::string folder;
  std::string ca_file;           // PEM certificate of the test CA
  std::string server_cert_file;  // PEM certificate of the server, signed by the test CA
  std::string server_key_file;   // PEM private key of the server
  std::string wrong_ca_file;     // PEM certificate of a CA that signed nothing here
};

// Made on first use; throws std::runtime_error when OpenSSL fails.
const TestPki& test_pki();

// The test CA's file: give it to a client as its only trusted CA.
const std::string& test_ca_file();

// A CA that did not sign the server: a client trusting only it refuses the server.
const std::string& wrong_ca_file();

}  // namespace testsupport

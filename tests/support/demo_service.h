#pragma once

// The built demo service, started for a test on free loopback ports with a
// data folder of its own, and stopped (by closing its input) at the end.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class DemoService {
 public:
  // Starts `binary` and waits until it is ready; throws std::runtime_error
  // when it does not get there within ten seconds. With an empty data_dir
  // the service gets a temporary folder that is removed afterwards.
  explicit DemoService(const std::string& binary, std::vector<std::string> args = {}, std::string data_dir = {});
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  const std::string& service_origin() const { return service_origin_; }  // https://localhost:PORT
  const std::string& backend_origin() const { return backend_origin_; }  // https://127.0.0.1:PORT
  const std::string& key() const { return key_; }                        // the backend's publishable key
  const std::string& ca_file() const { return ca_file_; }
  const std::string& data_dir() const { return data_dir_; }
  std::string server_cert_file() const { return data_dir_ + "/server.pem"; }

  // Asks it to move the moving case on; the move follows shortly.
  void move_case();

  // Stops it now and waits; true when it exited with status 0.
  bool stop();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool own_dir_ = false;
  std::string data_dir_;
  std::string service_origin_, backend_origin_, key_, ca_file_;
};

}  // namespace testsupport

#pragma once
// The launch on the single-instance socket, as both copies see it: the
// message framed by its length in four bytes, most significant first; the
// first copy's acknowledgement; the later copy's confirmation.

#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace shell::launch_message {

inline constexpr char ACK = 'k';
inline constexpr char CONFIRM = 'g';
inline constexpr std::size_t LENGTH_BYTES = 4;

inline std::string frame(std::string_view message) {
  std::string out(LENGTH_BYTES, '\0');
  const auto size = static_cast<std::uint32_t>(message.size());
  for (std::size_t i = 0; i < LENGTH_BYTES; ++i) out[i] = static_cast<char>(size >> (8 * (LENGTH_BYTES - 1 - i)));
  out += message;
  return out;
}

// The length in a header of LENGTH_BYTES.
inline std::size_t framed_length(std::string_view header) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < LENGTH_BYTES; ++i) size = (size << 8) | static_cast<unsigned char>(header[i]);
  return size;
}

inline Outcome<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return fail("the socket path is too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// `what`, then the text of errno.
inline std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace shell::launch_message

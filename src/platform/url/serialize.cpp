// The URL serializer, the getters and the origin.

#include "platform/url/url.h"

namespace platform::url {

namespace {

// An opaque path is written as stored. A hierarchical path gets '/' before each segment, so
// ["a",""] gives "/a/" and an empty path gives "".
std::string serialize_path(const Url& url) {
  if (url.opaque_path) return url.path.empty() ? std::string() : url.path[0];
  std::string out;
  for (const auto& segment : url.path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string tuple_origin(const Url& url) {
  std::string out = url.scheme + "://" + url.host.value_or("");
  if (url.port) out += ":" + std::to_string(*url.port);
  return out;
}

}  // namespace

std::string href(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    // Credentials appear only when one is set, and ':' only with a password, so username "u" alone
    // gives "u@".
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += '@';
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  } else if (!url.opaque_path && url.path.size() > 1 && url.path[0].empty()) {
    out += "/.";
  }
  out += serialize_path(url);
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

std::string protocol(const Url& url) { return url.scheme + ":"; }

std::string username(const Url& url) { return url.username; }

std::string password(const Url& url) { return url.password; }

std::string host(const Url& url) {
  if (!url.host) return {};
  if (!url.port) return *url.host;
  return *url.host + ":" + std::to_string(*url.port);
}

std::string hostname(const Url& url) { return url.host.value_or(""); }

std::string port(const Url& url) { return url.port ? std::to_string(*url.port) : std::string(); }

std::string pathname(const Url& url) { return serialize_path(url); }

// An empty query or fragment gives "" here, though href still writes the bare "?" or "#".
std::string search(const Url& url) { return url.query && !url.query->empty() ? "?" + *url.query : std::string(); }

std::string hash(const Url& url) {
  return url.fragment && !url.fragment->empty() ? "#" + *url.fragment : std::string();
}

std::string origin(const Url& url) {
  const std::string& s = url.scheme;
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") return tuple_origin(url);
  if (s == "blob") {
    // A blob: URL without an entry takes the origin of the URL in its path
    // when that is an http(s) URL.
    auto inner = parse(serialize_path(url));
    // The path is parsed with no base, so a parse failure or any other scheme falls through to
    // "null".
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return tuple_origin(*inner);
  }
  return "null";
}

}  // namespace platform::url

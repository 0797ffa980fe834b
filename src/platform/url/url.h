#pragma once

// WHATWG URL Standard: the URL record, the basic URL parser (without state
// override), the serializer, the URL getters and the origin.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/outcome.h"

namespace platform::url {

// A parsed URL. `host` holds the serialised host: a domain, dotted IPv4,
// "[v6]", an opaque host or "" (the empty host); nullopt is the null host.
// A URL with an opaque path keeps its whole path in path[0].
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::vector<std::string> path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool operator==(const Url&) const = default;
};

// Parses `input`, relative to `base` when one is given. Failure texts:
// "relative URL without a base", "invalid URL", "empty host", "invalid port number",
// "invalid IPv4 address", "invalid IPv6 address", "invalid domain character",
// "invalid international domain name".
Outcome<Url> parse(std::string_view input, const Url* base = nullptr);

// Whether the scheme is one of ftp, file, http, https, ws, wss.
bool is_special_scheme(std::string_view scheme);

// The default port of a special scheme (none for file and other schemes).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The serialisation of the URL (the href getter).
std::string href(const Url& url);

// The getters of the URL interface.
std::string protocol(const Url& url);  // "https:"
std::string username(const Url& url);
std::string password(const Url& url);
std::string host(const Url& url);      // hostname and ":port" when there is a port
std::string hostname(const Url& url);
std::string port(const Url& url);      // "" when none
std::string pathname(const Url& url);
std::string search(const Url& url);    // "" or "?query"
std::string hash(const Url& url);      // "" or "#fragment"

// The ASCII serialisation of the origin: "scheme://host[:port]" for http,
// https, ws, wss and ftp (and for blob: URLs wrapping an http(s) URL), "null"
// for every other (opaque) origin.
std::string origin(const Url& url);

// The application/x-www-form-urlencoded name-value pairs of `bytes`.
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view bytes);

// The application/x-www-form-urlencoded serialisation of the pairs, in order.
std::string serialize_form(const std::vector<std::pair<std::string, std::string>>& pairs);

// Appends the pairs to the URL's query the way URLSearchParams.append does:
// the existing query is read as form pairs, the new ones follow, and the
// whole list is written back (an empty list leaves no query).
void append_query_pairs(Url& url, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace platform::url

// The basic URL parser of the URL Standard, without state override.

#include <cstdint>
#include <string>

#include "platform/url/host.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url.h"
#include "platform/url/utf8.h"

namespace platform::url {

namespace {

// Returned for positions outside the input; it lies above every Unicode code point, so it never
// equals a real character.
constexpr char32_t kEof = 0xFFFFFFFF;

// One value per parser state; Parser::run switches on the current one each pass.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
char to_lower(char32_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Accepts '|' as well as ':' after the letter, while is_normalized_windows_drive_letter requires
// ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// Buffered segments are already percent-encoded, so encoded dots are matched as "%2e" in either
// case.
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Whether the code points from `pos` on start with a Windows drive letter.
bool starts_with_windows_drive_letter(const std::u32string& input, std::size_t pos) {
  // Needs two code points, then the end or one of slash, backslash, '?' or '#': "c|/x" and "c:"
  // match, "c:x" does not.
  if (pos + 2 > input.size()) return false;
  if (!is_ascii_alpha(input[pos]) || (input[pos + 1] != ':' && input[pos + 1] != '|')) return false;
  if (pos + 2 == input.size()) return true;
  char32_t third = input[pos + 2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// The input without leading and trailing C0 controls and spaces, and without
// any tab or newline, as code points.
std::u32string prepare_input(std::string_view input) {
  // Every byte up to 0x20, which covers C0 controls and space, is trimmed from both ends before
  // decoding; tabs and newlines inside are then dropped.
  std::size_t start = 0;
  std::size_t end = input.size();
  while (start < end && static_cast<unsigned char>(input[start]) <= 0x20) ++start;
  while (end > start && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::u32string out;
  for (char32_t c : utf8_decode(input.substr(start, end - start))) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// Runs the state machine over the prepared code points, building url_ in place. buffer_ collects
// text for the state that will consume it, and a state rereads a code point by decrementing
// pointer_ before the loop increments it.
class Parser {
 public:
  Parser(std::u32string input, const Url* base) : input_(std::move(input)), base_(base) {}

  Outcome<Url> run();

 private:
  // Negative and past-end indices read as kEof, which covers pointer_ being -1 after a scheme
  // restart.
  char32_t at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size() ? input_[static_cast<std::size_t>(i)] : kEof;
  }
  // The code point after the current one.
  char32_t next() const { return at(pointer_ + 1); }
  bool special() const { return is_special_scheme(url_.scheme); }
  void append_code_point(std::string& out, char32_t c) const { append_utf8(out, c); }

  std::u32string input_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  std::string buffer_;
  // at_sign_seen_ and password_token_seen_ persist across several '@' in the authority, and
  // inside_brackets_ keeps ':' inside an IPv6 literal from starting the port.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // Counts code points of input_, not bytes.
  std::ptrdiff_t pointer_ = 0;
};

// Counts UTF-8 lead bytes, giving the number of code points, so the authority state can rewind
// pointer_ over buffer_.
std::size_t code_point_count(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

Outcome<Url> Parser::run() {
  // Every state must handle kEof, since the loop stops only after a pass that ends with pointer_
  // at or past length.
  const auto length = static_cast<std::ptrdiff_t>(input_.size());
  for (;;) {
    const char32_t c = at(pointer_);
    switch (state_) {
      case State::scheme_start:
        if (is_ascii_alpha(c)) {
          buffer_ += to_lower(c);
          state_ = State::scheme;
        } else {
          state_ = State::no_scheme;
          // Stepping back makes the next pass reread this code point in no_scheme.
          --pointer_;
        }
        break;

      case State::scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_ += to_lower(c);
        } else if (c == ':') {
          url_.scheme = std::move(buffer_);
          buffer_.clear();
          if (url_.scheme == "file") {
            state_ = State::file;
          } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
            state_ = State::special_relative_or_authority;
          } else if (special()) {
            state_ = State::special_authority_slashes;
          } else if (next() == '/') {
            state_ = State::path_or_authority;
            ++pointer_;
          } else {
            // Anything else, like "mailto:x", gets an opaque path that starts empty and is filled
            // in opaque_path.
            url_.opaque_path = true;
            url_.path.assign(1, std::string());
            state_ = State::opaque_path;
          }
        } else {
          buffer_.clear();
          state_ = State::no_scheme;
          // Without a valid scheme the buffer is discarded and parsing restarts at the first code
          // point, since -1 becomes 0 after the loop increment.
          pointer_ = -1;
        }
        break;

      case State::no_scheme:
        // A base with an opaque path only resolves a fragment-only input such as "#x".
        if (base_ == nullptr || (base_->opaque_path && c != '#')) return fail("relative URL without a base");
        if (base_->opaque_path && c == '#') {
          url_.scheme = base_->scheme;
          url_.path = base_->path;
          url_.opaque_path = true;
          url_.query = base_->query;
          url_.fragment = std::string();
          state_ = State::fragment;
        } else if (base_->scheme != "file") {
          state_ = State::relative;
          --pointer_;
        } else {
          state_ = State::file;
          --pointer_;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && next() == '/') {
          state_ = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state_ = State::relative;
          --pointer_;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --pointer_;
        }
        break;

      case State::relative:
        url_.scheme = base_->scheme;
        // Copying the scheme first lets special() answer for the base's scheme.
        if (c == '/' || (special() && c == '\\')) {
          state_ = State::relative_slash;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = std::string();
            state_ = State::query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state_ = State::fragment;
          } else if (c != kEof) {
            url_.query.reset();
            // A relative path replaces the base's last segment, so "b" against path "/a/c" gives
            // "/a/b".
            shorten_path(url_);
            state_ = State::path;
            --pointer_;
          }
        }
        break;

      case State::relative_slash:
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state_ = State::authority;
        } else {
          // A single '/' then a path keeps the base's authority but not its path.
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          state_ = State::path;
          --pointer_;
        }
        break;

      case State::special_authority_slashes:
        state_ = State::special_authority_ignore_slashes;
        // Both slashes are skipped when present; otherwise this code point is reread, and the next
        // state skips any further slashes.
        if (c == '/' && next() == '/') {
          ++pointer_;
        } else {
          --pointer_;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --pointer_;
        }
        break;

      case State::authority:
        if (c == '@') {
          // A second '@' means the earlier one was part of the credentials, so it is put back
          // encoded: "a@b@host" gives username "a%40b".
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          for (char byte : buffer_) {
            // Only the first ':' across all credential text switches to the password; later ones
            // are percent-encoded into it.
            if (byte == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            std::string& target = password_token_seen_ ? url_.password : url_.username;
            percent_encode_into(target, std::string_view(&byte, 1), EncodeSet::userinfo);
          }
          buffer_.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen_ && buffer_.empty()) return fail("invalid URL");
          // Rewinds to the start of the buffered text so host state rereads it; buffer_ holds
          // UTF-8 bytes, hence the code point count. For "host" the pointer moves back 5, and the
          // loop increment lands on 'h'.
          pointer_ -= static_cast<std::ptrdiff_t>(code_point_count(buffer_)) + 1;
          buffer_.clear();
          state_ = State::host;
        } else {
          append_code_point(buffer_, c);
        }
        break;

      case State::host:
        if (c == ':' && !inside_brackets_) {
          // A port needs a non-empty host even for non-special schemes.
          if (buffer_.empty()) return fail("empty host");
          auto parsed = parse_host(buffer_, !special());
          if (!parsed) return fail(parsed.error());
          url_.host = std::move(*parsed);
          buffer_.clear();
          state_ = State::port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --pointer_;
          // Special schemes need a host, while for others an empty buffer gives the empty host ""
          // through parse_host.
          if (special() && buffer_.empty()) return fail("empty host");
          auto parsed = parse_host(buffer_, !special());
          if (!parsed) return fail(parsed.error());
          url_.host = std::move(*parsed);
          buffer_.clear();
          state_ = State::path_start;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          append_code_point(buffer_, c);
        }
        break;

      case State::port:
        if (is_ascii_digit(c)) {
          buffer_ += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer_.empty()) {
            // Checking after every digit keeps value small and rejects anything above 65535,
            // however many digits there are.
            std::uint32_t value = 0;
            for (char digit : buffer_) {
              value = value * 10 + static_cast<std::uint32_t>(digit - '0');
              if (value > 65535) return fail("invalid port number");
            }
            auto port = static_cast<std::uint16_t>(value);
            if (default_port(url_.scheme) == port) {
              url_.port.reset();
            } else {
              url_.port = port;
            }
            buffer_.clear();
          }
          state_ = State::path_start;
          --pointer_;
        } else {
          // Any other character, such as a letter, makes the port invalid.
          return fail("invalid port number");
        }
        break;

      case State::file:
        url_.scheme = "file";
        // File URLs always get a host; "" is the empty host unless a later step sets one.
        url_.host = std::string();
        if (c == '/' || c == '\\') {
          state_ = State::file_slash;
        } else if (base_ != nullptr && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = std::string();
            state_ = State::query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state_ = State::fragment;
          } else if (c != kEof) {
            url_.query.reset();
            // A path that starts with a drive letter does not keep the base's path; otherwise it
            // replaces the base's last segment.
            if (!starts_with_windows_drive_letter(input_, static_cast<std::size_t>(pointer_))) {
              shorten_path(url_);
            } else {
              url_.path.clear();
            }
            state_ = State::path;
            --pointer_;
          }
        } else {
          state_ = State::path;
          --pointer_;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state_ = State::file_host;
        } else {
          if (base_ != nullptr && base_->scheme == "file") {
            url_.host = base_->host;
            // Input without its own drive letter inherits the base's drive letter as its first
            // segment.
            if (!starts_with_windows_drive_letter(input_, static_cast<std::size_t>(pointer_)) &&
                !base_->path.empty() && is_normalized_windows_drive_letter(base_->path[0])) {
              url_.path.push_back(base_->path[0]);
            }
          }
          state_ = State::path;
          --pointer_;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          if (is_windows_drive_letter(buffer_)) {
            // The drive letter stays in the buffer and becomes the first segment.
            state_ = State::path;
          } else if (buffer_.empty()) {
            url_.host = std::string();
            state_ = State::path_start;
          } else {
            // The scheme here is always file, which is special, so the host is parsed as a domain,
            // and "localhost" becomes the empty host.
            auto parsed = parse_host(buffer_, !special());
            if (!parsed) return fail(parsed.error());
            url_.host = *parsed == "localhost" ? std::string() : std::move(*parsed);
            buffer_.clear();
            state_ = State::path_start;
          }
        } else {
          append_code_point(buffer_, c);
        }
        break;

      case State::path_start:
        // Special schemes consume one slash or backslash here. Non-special ones consume only '/',
        // and a '?' or '#' right after the host starts the query or fragment with an empty path.
        if (special()) {
          state_ = State::path;
          if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
          url_.query = std::string();
          state_ = State::query;
        } else if (c == '#') {
          url_.fragment = std::string();
          state_ = State::fragment;
        } else if (c != kEof) {
          state_ = State::path;
          if (c != '/') --pointer_;
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          // A ".." segment drops the last segment, and without a following slash an empty one is
          // added, so "/a/b/.." ends as "/a/".
          if (is_double_dot(buffer_)) {
            shorten_path(url_);
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(buffer_) && !slash) {
            url_.path.emplace_back();
          } else if (!is_single_dot(buffer_)) {
            // Only the first segment of a file URL is normalized, turning "C|" into "C:".
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
            url_.path.push_back(std::move(buffer_));
          }
          buffer_.clear();
          if (c == '?') {
            url_.query = std::string();
            state_ = State::query;
          } else if (c == '#') {
            url_.fragment = std::string();
            state_ = State::fragment;
          }
        } else {
          std::string encoded;
          append_code_point(encoded, c);
          // Each code point is encoded as it arrives, so buffer_ holds encoded text when the
          // segment ends.
          percent_encode_into(buffer_, encoded, EncodeSet::path);
        }
        break;

      case State::opaque_path:
        if (c == '?') {
          url_.query = std::string();
          state_ = State::query;
        } else if (c == '#') {
          url_.fragment = std::string();
          state_ = State::fragment;
        } else if (c == ' ') {
          // A space right before '?' or '#' is written as "%20", and other spaces stay as they
          // are.
          const char32_t following = next();
          url_.path[0] += (following == '?' || following == '#') ? "%20" : " ";
        } else if (c != kEof) {
          std::string encoded;
          append_code_point(encoded, c);
          percent_encode_into(url_.path[0], encoded, EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#' || c == kEof) {
          // The whole query is encoded once it ends, and special schemes also encode the
          // apostrophe.
          percent_encode_into(*url_.query, buffer_, special() ? EncodeSet::special_query : EncodeSet::query);
          buffer_.clear();
          if (c == '#') {
            url_.fragment = std::string();
            state_ = State::fragment;
          }
        } else {
          append_code_point(buffer_, c);
        }
        break;

      case State::fragment:
        if (c != kEof) {
          std::string encoded;
          append_code_point(encoded, c);
          // Each fragment code point is encoded with the fragment set as it is read.
          percent_encode_into(*url_.fragment, encoded, EncodeSet::fragment);
        }
        break;
    }
    if (pointer_ >= length) break;
    ++pointer_;
  }
  return std::move(url_);
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The input is trimmed and decoded to code points once, then a fresh Parser runs over it.
Outcome<Url> parse(std::string_view input, const Url* base) { return Parser(prepare_input(input), base).run(); }

}  // namespace platform::url

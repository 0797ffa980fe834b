/*
 * Checks framework operations against capabilities. A capability applies when it lists the
 * caller's window, admits its origin (local, or a remote page URL matching one of its remote_urls
 * globs) and lists the operation. URL and path scopes then combine the allow and deny globs of
 * every capability that applies.
 */
#include "shell/embed/permissions.h"

#include <glib.h>

#include <algorithm>

#include "platform/url/url.h"

namespace shell {

namespace {

bool grants_caller(const Capability& c, const Caller& caller) {
  if (std::find(c.windows.begin(), c.windows.end(), caller.label) == c.windows.end()) return false;
  // A local caller depends only on c.local; remote_urls is consulted only for remote callers.
  if (caller.local) return c.local;
  return std::any_of(c.remote_urls.begin(), c.remote_urls.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, caller.page_url); });
}

std::string scope_refusal(std::string_view operation, std::string_view url) {
  return std::string(operation) + " not allowed for the URL " + std::string(url);
}

bool grants(const Capability& c, std::string_view operation, const Caller& caller) {
  return grants_caller(c, caller) &&
         std::find(c.operations.begin(), c.operations.end(), operation) != c.operations.end();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with one backtrack point: the last "*" seen.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    // A star records a backtrack point; on a mismatch, the last star takes one more character and
    // matching resumes. For "a*c" against "abbc", the star takes "b", then "bb", and then "c"
    // matches, so the match is true.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Outcome<void> check_operation(const std::vector<Capability>& capabilities, std::string_view operation,
                              const Caller& caller) {
  for (const auto& c : capabilities) {
    if (grants(c, operation, caller)) return {};
  }
  return fail(std::string(operation) + " not allowed on window \"" + caller.label + "\"" +
              (caller.local ? "" : " for a page outside the local origin"));
}

Outcome<void> check_url_scope(const std::vector<Capability>& capabilities, std::string_view operation,
                              const Caller& caller, std::string_view url) {
  bool allowed = false;
  for (const auto& c : capabilities) {
    if (!grants(c, operation, caller)) continue;
    // A matching deny pattern in any capability that applies refuses at once, even if another
    // capability's allow pattern matched.
    for (const auto& pattern : c.url_deny) {
      if (glob_match(pattern, url)) return fail(scope_refusal(operation, url));
    }
    for (const auto& pattern : c.url_allow) {
      if (glob_match(pattern, url)) allowed = true;
    }
  }
  // Refuses when no capability applies, or when none that applies has a matching allow pattern.
  if (!allowed) return fail(scope_refusal(operation, url));
  return {};
}

Outcome<void> check_path_scope(const std::vector<Capability>& capabilities, std::string_view operation,
                               const Caller& caller, std::string_view path) {
  const std::string text(path);
  // A NUL inside the text would cut the C string short, so the path checked would differ from the
  // path given.
  if (text.find('\0') != std::string::npos || !g_path_is_absolute(text.c_str())) {
    return fail(scope_refusal(operation, path));
  }
  char* uri = g_filename_to_uri(text.c_str(), nullptr, nullptr);
  if (!uri) return fail(scope_refusal(operation, path));
  // Parsed as any URL is, so that "/a/../b" is checked as "/b".
  auto parsed = platform::url::parse(uri);
  g_free(uri);
  if (!parsed) return fail(scope_refusal(operation, path));
  // Patterns are matched against the href of the parsed file URL, so patterns for paths take the
  // form of file URLs.
  return check_url_scope(capabilities, operation, caller, platform::url::href(*parsed));
}

}  // namespace shell

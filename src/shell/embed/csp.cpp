/*
 * Rewrites a Content-Security-Policy string so its script-src directive also lists given sources,
 * and builds that source list for a page. The policy is split on semicolons, each directive is
 * trimmed of spaces and tabs, and empty directives are dropped. The first directive named
 * script-src in any case gets the sources appended, and the directives are rejoined with "; ".
 */
#include "shell/embed/csp.h"

namespace shell {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_script_src(std::string_view directive) {
  auto name = directive.substr(0, directive.find(' '));
  // Ten is the length of "script-src", so the character loop below stays inside both strings.
  if (name.size() != 10) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != "script-src"[i]) return false;
  }
  return true;
}

}  // namespace

std::string with_script_sources(std::string_view policy, const std::vector<std::string>& sources) {
  std::vector<std::string> directives;
  bool found = false;
  std::size_t start = 0;
  // The <= reads the last piece after the final semicolon, or the whole policy when there is none;
  // "a; b" gives "a" and "b", then end + 1 passes the size and ends the loop.
  while (start <= policy.size()) {
    auto end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    auto directive = trim(policy.substr(start, end - start));
    if (!directive.empty()) {
      std::string text(directive);
      // Only the first script-src is extended; a later duplicate is kept unchanged.
      if (!found && is_script_src(directive)) {
        found = true;
        for (const auto& s : sources) text += " " + s;
      }
      directives.push_back(std::move(text));
    }
    start = end + 1;
  }
  if (!found) {
    std::string text = "script-src 'self'";
    for (const auto& s : sources) text += " " + s;
    directives.push_back(std::move(text));
  }
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d;
  }
  return out;
}

std::vector<std::string> page_script_sources(std::string_view nonce, const std::vector<std::string>& script_hashes,
                                             const std::vector<std::string>& inline_hashes) {
  std::vector<std::string> out;
  // An empty nonce adds nothing; nonce abc gives 'nonce-abc' first, followed by the script hashes
  // and then the inline hashes.
  if (!nonce.empty()) out.push_back("'nonce-" + std::string(nonce) + "'");
  out.insert(out.end(), script_hashes.begin(), script_hashes.end());
  out.insert(out.end(), inline_hashes.begin(), inline_hashes.end());
  return out;
}

}  // namespace shell

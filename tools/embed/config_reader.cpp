#include "config_reader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace embed {

namespace {

using Json = nlohmann::ordered_json;

// Reads one object's keys strictly: every key must be known.
class Reader {
 public:
  // Holds a reference to the JSON, so the Reader must not outlive it. A non-object is recorded as
  // the error that finish returns.
  Reader(const Json& object, std::string where) : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) error_ = where_ + ": expected an object";
  }

  // Missing optional keys leave out at its default value. A present key of the wrong type stores
  // the JSON library's exception text as the error. The optional targets are filled through their
  // value type.
  template <class T>
  void get(const char* key, T& out, bool required = false) {
    // The key is marked known even after an earlier error, so finish never reports a requested key
    // as unknown.
    seen_.insert(key);
    if (!error_.empty()) return;
    auto it = object_.find(key);
    if (it == object_.end()) {
      if (required) error_ = where_ + ": missing \"" + key + "\"";
      return;
    }
    try {
      if constexpr (std::is_same_v<T, std::optional<double>>) {
        out = it->template get<double>();
      } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
        out = it->template get<bool>();
      } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        out = it->template get<std::string>();
      } else if constexpr (std::is_same_v<T, std::optional<std::int32_t>>) {
        out = it->template get<std::int32_t>();
      } else {
        out = it->template get<T>();
      }
    } catch (const std::exception& e) {
      error_ = where_ + ": \"" + key + "\": " + e.what();
    }
  }

  // Marks the key as known and returns the nested value or null. Validating it is left to a
  // separate Reader.
  const Json* child(const char* key) {
    seen_.insert(key);
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  // A recorded error takes precedence. Otherwise any key in the object that no get or child call
  // named is rejected, so finish must come after all of them.
  Outcome<void> finish() {
    if (!error_.empty()) return fail(error_);
    for (const auto& [key, value] : object_.items()) {
      if (!seen_.count(key)) return fail(where_ + ": unknown setting \"" + key + "\"");
    }
    return {};
  }

  // First error wins, so a type error from get outranks later checks.
  void set_error(std::string text) {
    if (error_.empty()) error_ = where_ + ": " + std::move(text);
  }

 private:
  const Json& object_;
  std::string where_;
  std::string error_;
  std::set<std::string> seen_;
};

// Reads the whole file and parses it. Read and parse failures both come back as failures prefixed
// with the file path.
Outcome<Json> load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return Json::parse(text.str());
  } catch (const std::exception& e) {
    return fail(file.string() + ": " + e.what());
  }
}

// Empty labels fail. For example "main", "tabs/1" and "ui:side_bar" pass.
bool valid_label(const std::string& label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

bool valid_operation(const std::string& name) {
  // One lowercase module and operation name, e.g. "shell:fs-tools|read_file". Uppercase or a
  // missing '|' fails.
  static const std::regex pattern(R"(shell:[a-z][a-z0-9-]*\|[a-z][a-z0-9_]*)");
  return std::regex_match(name, pattern);
}

Outcome<void> read_window(const Json& json, std::size_t index, WindowEntry& w) {
  Reader r(json, "app.json: windows[" + std::to_string(index) + "]");
  r.get("label", w.label, true);
  r.get("url", w.url);
  r.get("title", w.title);
  r.get("width", w.width);
  r.get("height", w.height);
  r.get("minWidth", w.min_width);
  r.get("minHeight", w.min_height);
  r.get("maxWidth", w.max_width);
  r.get("maxHeight", w.max_height);
  r.get("x", w.x);
  r.get("y", w.y);
  r.get("create", w.create);
  r.get("center", w.center);
  r.get("resizable", w.resizable);
  r.get("visible", w.visible);
  r.get("focus", w.focus);
  r.get("minimizable", w.minimizable);
  r.get("maximizable", w.maximizable);
  r.get("closable", w.closable);
  r.get("fullscreen", w.fullscreen);
  r.get("maximized", w.maximized);
  r.get("transparent", w.transparent);
  r.get("cutToPaint", w.cut_to_paint);
  r.get("decorations", w.decorations);
  r.get("alwaysOnTop", w.always_on_top);
  r.get("alwaysOnBottom", w.always_on_bottom);
  r.get("skipTaskbar", w.skip_taskbar);
  r.get("shadow", w.shadow);
  r.get("contentProtected", w.content_protected);
  r.get("dragDrop", w.drag_drop);
  r.get("backgroundThrottling", w.background_throttling);
  r.get("devtools", w.devtools);
  r.get("userAgent", w.user_agent);
  r.get("compositing", w.compositing);
  // These cross-field checks run after all reads. A get error already recorded is the one
  // reported.
  if (!valid_label(w.label)) r.set_error("the label must be letters, digits, '-', '/', ':' or '_'");
  if (w.compositing != "on" && w.compositing != "off" && w.compositing != "hardware-gl") {
    r.set_error("\"compositing\" is \"on\", \"off\" or \"hardware-gl\"");
  }
  if (w.x.has_value() != w.y.has_value()) r.set_error("\"x\" and \"y\" go together");
  // Applies to the defaults too: an absent width stays 800.
  if (w.width <= 0 || w.height <= 0) r.set_error("the size must be positive");
  if (w.min_width.has_value() != w.min_height.has_value()) r.set_error("\"minWidth\" and \"minHeight\" go together");
  if (w.max_width.has_value() != w.max_height.has_value()) r.set_error("\"maxWidth\" and \"maxHeight\" go together");
  return r.finish();
}

Outcome<void> read_permission_file(const std::filesystem::path& file, AppConfig& config) {
  auto json = load(file);
  if (!json) return fail(json.error());
  CapabilityEntry c;
  Reader r(*json, file.filename().string());
  r.get("identifier", c.identifier, true);
  r.get("description", c.description);
  r.get("windows", c.windows, true);
  r.get("local", c.local);
  r.get("remote", c.remote_urls);
  r.get("operations", c.operations, true);
  if (const Json* scope = r.child("urlScope")) {
    Reader s(*scope, file.filename().string() + ": urlScope");
    s.get("allow", c.url_allow);
    s.get("deny", c.url_deny);
    // A urlScope error returns at once, before the outer object's own errors are checked.
    if (auto ok = s.finish(); !ok) return ok;
  }
  for (const auto& op : c.operations) {
    if (!valid_operation(op)) r.set_error("\"" + op + "\" is not an operation name (shell:<module>|<operation>)");
  }
  for (const auto& label : c.windows) {
    if (!valid_label(label)) r.set_error("\"" + label + "\" is not a window label");
  }
  // The capability is checked in full before the duplicate test and the append, so a failing file
  // adds nothing.
  if (auto ok = r.finish(); !ok) return ok;
  for (const auto& other : config.capabilities) {
    // Identifiers must be unique across files. Files are read in sorted order, so the later-sorted
    // file is the one blamed.
    if (other.identifier == c.identifier) return fail(file.filename().string() + ": the identifier is used twice");
  }
  config.capabilities.push_back(std::move(c));
  return {};
}

}  // namespace

Outcome<AppConfig> read_config(const std::filesystem::path& folder) {
  auto json = load(folder / "app.json");
  if (!json) return fail(json.error());
  AppConfig config;
  // Top-level sections are optional objects, but once one is present its required keys must be
  // there.
  Reader r(*json, "app.json");
  r.get("productName", config.product_name, true);
  r.get("version", config.version, true);
  r.get("identifier", config.identifier, true);
  if (const Json* package = r.child("package")) {
    Reader p(*package, "app.json: package");
    p.get("name", config.package_name, true);
    p.get("description", config.description);
    if (auto ok = p.finish(); !ok) return fail(ok.error());
  }
  if (const Json* build = r.child("build")) {
    Reader b(*build, "app.json: build");
    b.get("devUrl", config.dev_url);
    b.get("frontendDist", config.frontend_dist, true);
    if (auto ok = b.finish(); !ok) return fail(ok.error());
  }
  if (const Json* windows = r.child("windows")) {
    if (!windows->is_array()) return fail("app.json: \"windows\" must be a list");
    std::set<std::string> labels;
    for (std::size_t i = 0; i < windows->size(); ++i) {
      WindowEntry w;
      if (auto ok = read_window((*windows)[i], i, w); !ok) return fail(ok.error());
      // Window labels must be unique. The set reports the second occurrence.
      if (!labels.insert(w.label).second) return fail("app.json: the window label \"" + w.label + "\" is used twice");
      config.windows.push_back(std::move(w));
    }
  }
  if (const Json* security = r.child("security")) {
    Reader s(*security, "app.json: security");
    std::vector<std::vector<std::string>> directives;
    // Each directive is a list whose first item is the name and the rest its sources, e.g.
    // ["script-src", "'self'"].
    s.get("csp", directives);
    s.get("extendCsp", config.extend_csp);
    s.get("assetProtocol", config.asset_protocol);
    std::map<std::string, std::string> headers;
    // Read into a std::map, so config.headers ends up sorted by header name, not in file order.
    s.get("headers", headers);
    if (auto ok = s.finish(); !ok) return fail(ok.error());
    for (auto& d : directives) {
      // An empty directive has no name to take, so it is refused.
      if (d.empty()) return fail("app.json: security.csp: an empty directive");
      std::string name = d.front();
      d.erase(d.begin());
      config.csp.emplace_back(std::move(name), std::move(d));
    }
    config.headers.assign(headers.begin(), headers.end());
    // The key is read so it is not reported as unknown, but true is then refused.
    if (config.asset_protocol) return fail("app.json: security.assetProtocol is not supported");
  }
  if (const Json* bundle = r.child("bundle")) {
    Reader b(*bundle, "app.json: bundle");
    b.get("icons", config.bundle_icons);
    b.get("windowIcon", config.window_icon, true);
    if (auto ok = b.finish(); !ok) return fail(ok.error());
  }
  if (const Json* services = r.child("services")) {
    Reader s(*services, "app.json: services");
    if (const Json* deep = s.child("deepLink")) {
      Reader d(*deep, "app.json: services.deepLink");
      d.get("schemes", config.deep_link_schemes);
      if (auto ok = d.finish(); !ok) return fail(ok.error());
    }
    if (auto ok = s.finish(); !ok) return fail(ok.error());
  }
  // Top-level finish runs last, after every child call has marked its section known.
  if (auto ok = r.finish(); !ok) return fail(ok.error());

  // Semantic version text: "1.2.3", "1.2.3-beta.1+build.5". Leading zeros such as "01.2.3" fail.
  static const std::regex semver(R"((0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?)");
  if (!std::regex_match(config.version, semver)) return fail("app.json: the version is not a semantic version");
  // Requires at least one dot, e.g. "com.example.app"; "app" alone fails.
  static const std::regex identifier(R"([A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+)");
  if (!std::regex_match(config.identifier, identifier)) {
    return fail("app.json: the identifier must be a reverse domain name");
  }
  // A scheme starts with a lowercase letter, e.g. "myapp" or "web+demo".
  static const std::regex scheme(R"([a-z][a-z0-9+.-]*)");
  for (const auto& s : config.deep_link_schemes) {
    if (!std::regex_match(s, scheme)) return fail("app.json: \"" + s + "\" is not a URL scheme");
  }

  std::vector<std::filesystem::path> files;
  // Only .json files directly in permissions are read, not subfolders. A missing folder means no
  // capabilities.
  if (std::filesystem::is_directory(folder / "permissions")) {
    for (const auto& entry : std::filesystem::directory_iterator(folder / "permissions")) {
      if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
  }
  // Sorting makes capability order and duplicate reporting independent of directory listing order.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    if (auto ok = read_permission_file(file, config); !ok) return fail(ok.error());
  }
  return config;
}

}  // namespace embed

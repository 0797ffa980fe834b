// The framework operations pages may call (events and the caller's own
// window), each checked against the permission set before it runs.
#include "platform/url/url.h"
#include "shell/core/core.h"
#include "shell/desktop/opener.h"

namespace shell {

namespace {

using platform::json::Value;

// Serialises a physical position as a JSON object with "x" and "y" members.
Value position_json(PhysicalPosition p) { return Value{{"x", p.x}, {"y", p.y}}; }

Value size_json(PhysicalSize s) { return Value{{"width", s.width}, {"height", s.height}}; }

// Builds the monitor object that pages receive; a monitor without a model name gets a JSON null
// "name" rather than an empty string.
Value monitor_json(const Monitor& m) {
  Value out = Value::object();
  out["name"] = m.name ? Value(*m.name) : Value(nullptr);
  out["position"] = position_json(m.position);
  out["size"] = size_json(m.size);
  out["workArea"] = Value{{"position", position_json(m.work_area_position)}, {"size", size_json(m.work_area_size)}};
  out["scaleFactor"] = m.scale_factor;
  return out;
}

// An absent monitor becomes JSON null, so pages can tell "no monitor" apart from a failed call.
Value optional_monitor_json(const std::optional<Monitor>& m) { return m ? monitor_json(*m) : Value(nullptr); }

// Turns a successful outcome into JSON through the given converter. A failure passes through with
// its error text unchanged and the converter is never called.
template <class T>
Outcome<Value> as_json(const Outcome<T>& outcome, Value (*convert)(const T&)) {
  if (!outcome) return fail(outcome.error());
  return convert(*outcome);
}

// Used for operations with no result: success resolves the page's call with null, and failure
// keeps its error.
Outcome<Value> as_null(const Outcome<void>& outcome) {
  if (!outcome) return fail(outcome.error());
  return Value(nullptr);
}

// Reads an integer argument as 64 bits, then narrows it to 32 bits only after a range check. For
// example, x = 3000000000 is refused with "integer `3000000000` out of range" rather than wrapping
// to a negative coordinate.
Outcome<std::int32_t> int32_arg(const OperationCall& call, std::string_view key) {
  auto v = command_arg<std::int64_t>(call.name, call.args, key);
  if (!v) return fail(v.error());
  if (*v < INT32_MIN || *v > INT32_MAX) {
    return fail(invalid_args_text(call.name, key, "integer `" + std::to_string(*v) + "` out of range"));
  }
  return static_cast<std::int32_t>(*v);
}

}  // namespace

// Runs one "shell:" operation for a page. The permission check comes first, then the scope checks
// that apply only to the opener operations, and only then the registered handler. Every failure
// along the way rejects the reply, and the handler's outcome resolves or rejects it.
void Core::run_operation(const std::string& name, const Caller& caller, const Value& args,
                         const std::shared_ptr<Reply>& reply) {
  auto allowed = check_operation(context_.capabilities, name, caller);
  if (!allowed) return reply->reject(allowed.error());
  // The call is built before the scope checks so that the URL check below can rewrite call.args
  // before the handler sees it.
  OperationCall call{name, caller, args, handle()};
  if (name == "shell:opener|reveal") {
    auto path = command_arg<std::string>(name, args, "path");
    if (!path) return reply->reject(path.error());
    auto scoped = check_path_scope(context_.capabilities, name, caller, *path);
    if (!scoped) return reply->reject(scoped.error());
  }
  // The URL is parsed and reserialised, and the scope is checked against that normalised href. The
  // handler then receives the same href in place of the page's text, so the address that was
  // checked is the address that is used.
  if (name == "shell:opener|open_url") {
    auto url = command_arg<std::string>(name, args, "url");
    if (!url) return reply->reject(url.error());
    auto parsed = platform::url::parse(*url);
    if (!parsed) return reply->reject("invalid URL: " + parsed.error());
    std::string href = platform::url::href(*parsed);
    auto scoped = check_url_scope(context_.capabilities, name, caller, href);
    if (!scoped) return reply->reject(scoped.error());
    call.args["url"] = href;
  }
  auto it = operations_.find(name);
  // Only reached after the permission check passes, so a name with no registered handler gets this
  // message rather than a permission error.
  if (it == operations_.end()) return reply->reject("operation " + name + " not found");
  auto out = it->second(call);
  if (out) {
    reply->resolve(std::move(*out));
  } else {
    reply->reject(out.error());
  }
}

void Core::register_builtin_operations() {
  auto& ops = operations_;
  // Registers a page listener tied to the caller's window label, validates the event name, and
  // returns the new listener id to the page.
  ops["shell:event|listen"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto event = command_arg<std::string>(call.name, call.args, "event");
    if (!event) return fail(event.error());
    auto valid = check_event_name(*event);
    if (!valid) return fail(valid.error());
    auto handler = command_arg<Value>(call.name, call.args, "handler");
    if (!handler) return fail(handler.error());
    // Post-increment, so each listener gets the current counter value and the next one gets a
    // higher id.
    auto id = next_listener_++;
    page_listeners_.push_back(PageListener{id, call.caller.label, *event, *handler});
    return Value(id);
  };
  // Requires both "event" and "id", but matching goes by id together with the caller's label only.
  // A page therefore cannot remove a listener that belongs to another window; an unmatched id is
  // not an error and still resolves null.
  ops["shell:event|unlisten"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto event = command_arg<std::string>(call.name, call.args, "event");
    if (!event) return fail(event.error());
    auto id = command_arg<std::uint64_t>(call.name, call.args, "id");
    if (!id) return fail(id.error());
    std::erase_if(page_listeners_,
                  [&](const PageListener& l) { return l.id == *id && l.label == call.caller.label; });
    return Value(nullptr);
  };
  ops["shell:event|emit"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto event = command_arg<std::string>(call.name, call.args, "event");
    if (!event) return fail(event.error());
    // A missing "payload" is sent as null.
    Value payload = call.args.contains("payload") ? call.args["payload"] : Value(nullptr);
    // No target is passed to emit here; emit_to below passes the page's "target" string instead.
    return as_null(emit(*event, payload, std::nullopt));
  };
  ops["shell:event|emit_to"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto target = command_arg<std::string>(call.name, call.args, "target");
    if (!target) return fail(target.error());
    auto event = command_arg<std::string>(call.name, call.args, "event");
    if (!event) return fail(event.error());
    Value payload = call.args.contains("payload") ? call.args["payload"] : Value(nullptr);
    return as_null(emit(*event, payload, *target));
  };

  // Window operations act on the caller's own window.
  auto plain = [&](const char* name, Outcome<void> (Core::*op)(const std::string&)) {
    ops[name] = [this, op](const OperationCall& call) { return as_null((this->*op)(call.caller.label)); };
  };
  plain("shell:window|show", &Core::show);
  plain("shell:window|hide", &Core::hide);
  plain("shell:window|close", &Core::close);
  plain("shell:window|set_focus", &Core::set_focus);
  plain("shell:window|center", &Core::center);
  plain("shell:window|minimize", &Core::minimize);
  plain("shell:window|unminimize", &Core::unminimize);
  // Factory for operations that read one boolean argument under the given key; a missing or
  // non-boolean value rejects the call before the window is touched.
  auto flag = [&](const char* name, const char* key, Outcome<void> (Core::*op)(const std::string&, bool)) {
    ops[name] = [this, op, key](const OperationCall& call) -> Outcome<Value> {
      auto value = command_arg<bool>(call.name, call.args, key);
      if (!value) return fail(value.error());
      return as_null((this->*op)(call.caller.label, *value));
    };
  };
  flag("shell:window|set_ignore_cursor_events", "ignore", &Core::set_ignore_cursor_events);
  flag("shell:window|set_always_on_top", "alwaysOnTop", &Core::set_always_on_top);
  flag("shell:window|set_skip_taskbar", "skip", &Core::set_skip_taskbar);
  ops["shell:window|is_visible"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto v = is_visible(call.caller.label);
    if (!v) return fail(v.error());
    return Value(*v);
  };
  ops["shell:window|is_minimized"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto v = is_minimized(call.caller.label);
    if (!v) return fail(v.error());
    return Value(*v);
  };
  ops["shell:window|outer_position"] = [this](const OperationCall& call) {
    return as_json<PhysicalPosition>(outer_position(call.caller.label),
                                     [](const PhysicalPosition& p) { return position_json(p); });
  };
  ops["shell:window|outer_size"] = [this](const OperationCall& call) {
    return as_json<PhysicalSize>(outer_size(call.caller.label), [](const PhysicalSize& s) { return size_json(s); });
  };
  ops["shell:window|inner_size"] = [this](const OperationCall& call) {
    return as_json<PhysicalSize>(inner_size(call.caller.label), [](const PhysicalSize& s) { return size_json(s); });
  };
  ops["shell:window|scale_factor"] = [this](const OperationCall& call) {
    return as_json<double>(scale_factor(call.caller.label), [](const double& f) { return Value(f); });
  };
  // A window that is not realised, or that is on no monitor, resolves null rather than failing.
  ops["shell:window|current_monitor"] = [this](const OperationCall& call) {
    return as_json<std::optional<Monitor>>(current_monitor(call.caller.label), optional_monitor_json);
  };
  // The monitor queries below ignore the caller's window and describe the display as a whole.
  ops["shell:window|primary_monitor"] = [this](const OperationCall&) {
    return as_json<std::optional<Monitor>>(primary_monitor(), optional_monitor_json);
  };
  ops["shell:window|available_monitors"] = [this](const OperationCall&) {
    return as_json<std::vector<Monitor>>(available_monitors(), [](const std::vector<Monitor>& list) {
      Value out = Value::array();
      for (const auto& m : list) out.push_back(monitor_json(m));
      return out;
    });
  };
  // Both coordinates must fit in 32 bits, because PhysicalPosition stores ints; the x check runs
  // first, so a call with two bad coordinates reports only x.
  ops["shell:window|set_position"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto x = int32_arg(call, "x");
    if (!x) return fail(x.error());
    auto y = int32_arg(call, "y");
    if (!y) return fail(y.error());
    return as_null(set_position(call.caller.label, PhysicalPosition{*x, *y}));
  };
  // The size is taken as doubles in logical pixels; set_size itself refuses non-finite values and
  // values below 1, and it clamps to the window's limits.
  ops["shell:window|set_size"] = [this](const OperationCall& call) -> Outcome<Value> {
    auto width = command_arg<double>(call.name, call.args, "width");
    if (!width) return fail(width.error());
    auto height = command_arg<double>(call.name, call.args, "height");
    if (!height) return fail(height.error());
    return as_null(set_size(call.caller.label, LogicalSize{*width, *height}));
  };
}

}  // namespace shell

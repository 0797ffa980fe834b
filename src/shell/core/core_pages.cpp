// Web views, the local page origin and the page-to-native channel.
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/crypto/crypto.h"
#include "platform/url/url.h"
#include "shell/core/core.h"
#include "shell/embed/frame_guard.h"
#include "shell/core/view_tag.h"
#include "shell/embed/gl_device.h"
#include "shell/embed/local_origin.h"
#include "shell/embed/local_server.h"
#include "shell/embed/page_message.h"
#include "shell/embed/page_scripts.h"
#include "shell/window/x11_pointer.h"

namespace shell {

namespace {

using platform::json::Value;

// Runs for each message the page's shell object posts with a reply. Returning TRUE tells WebKit
// the reply will be given later, by on_message, which keeps its own reference to it.
gboolean on_message_received(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_message(tag->label, message, reply);
  return TRUE;
}

// From the press script's own world: no page reaches it.
void on_press_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_press_handled(tag->label);
}

// From the frame download script's own world: no page reaches it.
void on_download_link_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* url = jsc_value_to_string(value);
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_download_link(tag->label, url);
  g_free(url);
}

// Only the started and committed load events are forwarded; other load events are ignored here.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  if (event == WEBKIT_LOAD_STARTED) tag->core->on_load_started(tag->label);
  if (event == WEBKIT_LOAD_COMMITTED) tag->core->on_page_committed(tag->label);
}

// The view's "close" signal goes through the same close request as the window manager's close
// button, so window event handlers can prevent it.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->core->on_close_request(tag->label);
}

// The result of on_tls_error becomes the signal's return value, which tells WebKit whether this
// handler took care of the TLS failure.
gboolean on_load_failed_with_tls_errors(WebKitWebView*, char* failing_uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                      gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  return tag->core->on_tls_error(tag->label, failing_uri ? failing_uri : "", certificate) ? TRUE : FALSE;
}

void on_context_download(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  static_cast<Core*>(data)->on_download_started(download);
}

// Serves every request on the local scheme registered in Core::open.
void on_scheme(WebKitURISchemeRequest* request, gpointer data) { static_cast<Core*>(data)->on_scheme_request(request); }

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Core*>(data)->on_automation_view();
}

// Gives the automation session the app's name and version. The version is read as up to three
// dot-separated numbers, and parts that don't parse stay 0: "2.5" gives 2.5.0, and a version that
// doesn't start with a number gives 0.0.0.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* core = static_cast<Core*>(data);
  const auto& identity = core->context().identity;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, identity.package_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), core);
}

// Looks the feature up by identifier in WebKit's full list and turns off every match; an
// identifier that is not in the list leaves the settings unchanged.
void disable_feature(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::strcmp(webkit_feature_get_identifier(feature), identifier) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

// Sixteen random bytes, base64-encoded, give a 24-character string (the last two characters are
// "=" padding); a fresh one is made for each local response.
std::string nonce() {
  std::string bytes = platform::crypto::random_bytes(16);
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

// Startup order matters here. The main thread is recorded first, then services marked to run
// before the display start, then the web extensions folder is checked, and only then is GTK
// initialised. The web context, the local scheme, certificates and automation follow, then the
// default icon and the operation table, and last the remaining services. Any failure stops the
// sequence and is returned.
Outcome<void> Core::open() {
  main_thread_ = std::this_thread::get_id();
  if (context_.asset_protocol) return fail("the file-serving asset protocol is not supported");
  if (auto started = start_services(true); !started) return started;
  const std::string extensions = web_extensions_folder();
  if (auto fault = web_extension_fault(extensions); !fault.empty()) return fail(fault);
  // Window positions, keep-above and input shapes are X11 facilities; on
  // a Wayland desktop this runs through XWayland.
  gdk_set_allowed_backends("x11");
  // The backend must be restricted before this call, because GTK picks its display backend during
  // initialisation.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  if (GdkDisplay* display = gdk_display_get_default()) set_x11_display_name(gdk_display_get_name(display));

  // Website data and cache go into per-app folders named by the app identifier, under the user's
  // XDG data and cache directories.
  std::string data = std::string(g_get_user_data_dir()) + "/" + context_.identity.identifier;
  std::string cache = std::string(g_get_user_cache_dir()) + "/" + context_.identity.identifier;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  // One web process per view for its whole life: the frame guard's holds
  // go to the process that will load the held navigation.
  web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                 "process-swap-on-cross-site-navigation-enabled", FALSE, nullptr));
  // The context was given the manager as a property and holds its own reference, so this reference
  // can be dropped.
  g_object_unref(manager);
  webkit_web_context_set_web_extensions_directory(web_context_, extensions.c_str());
  g_signal_connect(web_context_, "download-started", G_CALLBACK(on_context_download), this);
  webkit_web_context_register_uri_scheme(web_context_, std::string(LOCAL_SCHEME).c_str(), on_scheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  // Marking the local scheme as secure and CORS-enabled makes its pages count as a secure context
  // and lets them use cross-origin requests the way http(s) pages do.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(LOCAL_SCHEME).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(LOCAL_SCHEME).c_str());
  if (auto trusted = certificates_.open(web_context_); !trusted) return trusted;
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // The icon is used only when its RGBA buffer is exactly width × height × 4 bytes (32 × 32 needs
  // 4096). The product is taken in size_t so that it cannot wrap before the comparison.
  if (const auto& icon = context_.default_window_icon;
      icon && icon->width > 0 && icon->rgba.size() == std::size_t{icon->width} * icon->height * 4) {
    // The pixbuf points into icon->rgba without copying it and has no free function, so the buffer
    // stays owned by the context; the row stride is width × 4 because rows are packed.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(icon->rgba.data()),
                                                 GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
                                                 static_cast<int>(icon->height), static_cast<int>(icon->width * 4),
                                                 nullptr, nullptr);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
  }

  // Built-in operations are registered first, so a service operation with the same name replaces
  // the built-in one, and a later service replaces an earlier one.
  register_builtin_operations();
  for (const auto& service : services_) {
    page_scripts_.insert(page_scripts_.end(), service.page_scripts.begin(), service.page_scripts.end());
    all_page_scripts_.insert(all_page_scripts_.end(), service.all_page_scripts.begin(),
                             service.all_page_scripts.end());
    for (const auto& [name, operation] : service.operations) operations_[name] = operation;
  }
  // Services started here can rely on GTK, the web context and the operation table already being
  // set up.
  return start_services(false);
}

// Starts only the services whose before_display flag matches the argument. The first failure stops
// the loop, so later services are not started, and the error is prefixed with "service <name>: ".
Outcome<void> Core::start_services(bool before_display) {
  for (const auto& service : services_) {
    if (!service.start || service.before_display != before_display) continue;
    auto started = service.start(handle());
    if (!started) return fail("service " + service.name + ": " + started.error());
  }
  return {};
}

// Builds a view that shares the web context. It gets its own content manager holding the page
// channel, the injected scripts and the isolated-world handlers, and its own settings derived from
// the window attributes.
WebKitWebView* Core::make_view(const std::string& label, const WindowAttributes& a,
                               const std::string& channel_key) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string handler(MESSAGE_HANDLER);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  // The handler is tagged with the window label, so each reply finds its window again through
  // on_message.
  connect_tagged(content, ("script-message-with-reply-received::" + handler).c_str(), on_message_received, this, label);

  std::string local_pattern = std::string(LOCAL_ORIGIN) + "/*";
  // Declared outside the branch because allow keeps its c_str pointer; a string scoped inside the
  // if would leave that pointer dangling before the scripts are added.
  std::string dev_pattern;
  std::vector<const char*> allow{local_pattern.c_str()};
  if (context_.development) {
    if (auto dev = platform::url::parse(context_.dev_url)) {
      dev_pattern = platform::url::origin(*dev) + "/*";
      allow.push_back(dev_pattern.c_str());
    }
  }
  // WebKit reads the allow list as a null-terminated array of C strings.
  allow.push_back(nullptr);
  // The shell object script goes first so it runs before the service page scripts. It carries the
  // window label and the channel key, and like them it is injected only into top frames whose
  // address matches the local origin or, in development, the dev server's origin.
  std::vector<std::string> scripts{shell_object_script(label, channel_key)};
  scripts.insert(scripts.end(), page_scripts_.begin(), page_scripts_.end());
  auto add_script = [&](const std::string& source, const char* const* allow_list) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  for (const auto& source : scripts) add_script(source, allow.data());
  // A null allow list injects these into the top frame of every page, whatever its origin.
  for (const auto& source : all_page_scripts_) add_script(source, nullptr);
  // World scripts run in every frame but inside a named isolated world, so the page's own scripts
  // can neither see nor call their message handlers.
  auto add_world_script = [&](const std::string& source, std::string_view world) {
    WebKitUserScript* script = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                std::string(world).c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  const std::string presses(PRESS_HANDLER);
  webkit_user_content_manager_register_script_message_handler_in_world(content, presses.c_str(),
                                                                       std::string(PRESS_WORLD).c_str());
  connect_tagged(content, ("script-message-received::" + presses).c_str(), on_press_message, this, label);
  add_world_script(press_script(), PRESS_WORLD);
  // The frame download world and its handler exist only for windows that allow downloads.
  if (a.downloads) {
    const std::string links(DOWNLOAD_LINK_HANDLER);
    const std::string world(FRAME_DOWNLOAD_WORLD);
    webkit_user_content_manager_register_script_message_handler_in_world(content, links.c_str(), world.c_str());
    connect_tagged(content, ("script-message-received::" + links).c_str(), on_download_link_message, this, label);
    add_world_script(frame_download_script(), FRAME_DOWNLOAD_WORLD);
  }

  WebKitSettings* settings = webkit_settings_new();
  // Developer tools are off unless the attributes ask for them.
  webkit_settings_set_enable_developer_extras(settings, a.devtools.value_or(false));
  // WebKit's own popup blocking stays on: a script opens no window without the user's click.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (a.user_agent) webkit_settings_set_user_agent(settings, a.user_agent->c_str());
  if (!a.background_throttling) disable_feature(settings, "HiddenPageDOMTimerThrottling");
  // The rendering mode comes from the window's compositing attribute and the probed GL device;
  // without compositing WebKit never uses hardware acceleration, and without GL painting the
  // accelerated drawing features are turned off.
  Rendering rendering = rendering_for(a.compositing, gl_device());
  if (!rendering.composited) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (!rendering.gl_painting) {
    disable_feature(settings, "AcceleratedDrawing");
    disable_feature(settings, "CanvasUsesAcceleratedDrawing");
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            automation_ ? TRUE : FALSE, nullptr));
  // The view now holds references to the content manager and settings, so the local ones are
  // released.
  g_object_unref(content);
  g_object_unref(settings);
  if (a.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  if (!a.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(view));
  connect_tagged(view, "load-changed", on_load_changed, this, label);
  connect_tagged(view, "close", on_view_close, this, label);
  connect_tagged(view, "load-failed-with-tls-errors", on_load_failed_with_tls_errors, this, label);
  connect_navigation(view, label);
  return view;
}

// The GL device is probed once, on first use, and the cached result is returned from then on.
GlDevice Core::gl_device() {
  if (!gl_device_) gl_device_ = probe_gl_device();
  return *gl_device_;
}

// A new page has committed. The restart record is cleared, the committed address is stored, and
// every listener the window's previous page registered is dropped; the listeners are dropped even
// when the window is no longer found.
void Core::on_page_committed(const std::string& label) {
  if (auto* record = find(label)) {
    record->restarted.clear();
    const char* uri = webkit_web_view_get_uri(record->view);
    record->committed = uri ? uri : "";
  }
  std::erase_if(page_listeners_, [&](const PageListener& l) { return l.label == label; });
}

// Makes a window for the automation session. Labels are tried in counter order until one is free:
// if "automation-3" already exists, the counter moves on to 4. A build failure returns nullptr to
// WebKit.
WebKitWebView* Core::on_automation_view() {
  std::string label;
  do {
    label = "automation-" + std::to_string(next_automation_window_++);
  } while (windows_.count(label));
  WindowAttributes a;
  a.label = label;
  a.url = "about:blank";
  a.title = context_.identity.product_name;
  auto built = build_window_here(a);
  if (!built) return nullptr;
  return find(label)->view;
}

// Handles one page message. It checks that the sender is a local page, checks the message against
// the window's channel key, and then routes it either to a framework operation or to the app's
// commands. Every answer goes through the shared Reply, which may be called from any thread.
void Core::on_message(const std::string& label, JSCValue* message, WebKitScriptMessageReply* webkit_reply) {
  // Answers go back on the main thread; the WebKit objects are released there too.
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
  };
  // The reply and the JavaScript context are referenced here because the answer can come long
  // after this handler returns.
  webkit_script_message_reply_ref(webkit_reply);
  JSCContext* js = jsc_value_get_context(message);
  g_object_ref(js);
  auto self = shared_from_this();
  // The custom deleter releases the WebKit objects on the main thread even when the last owner of
  // held goes away on another thread.
  std::shared_ptr<Held> held(new Held{webkit_reply, js}, [self](Held* h) {
    auto release = [h] {
      webkit_script_message_reply_unref(h->reply);
      g_object_unref(h->js);
      delete h;
    };
    if (self->is_main_thread()) {
      release();
    } else {
      self->post(release);
    }
  });
  // Only the shell object, which holds the view's key, unwraps a refusal;
  // a call without the key is refused in plain text.
  auto keyed = std::make_shared<std::atomic<bool>>(false);
  auto reply = std::make_shared<Reply>([self, held, keyed](Outcome<Value> outcome) {
    auto answer = [held, keyed, outcome = std::move(outcome)] {
      if (outcome) {
        // The answer crosses to the page as JSON text, which the shell
        // object parses: a JavaScript object sent as the reply value reaches
        // the page with its keys in no fixed order.
        std::string json = platform::json::dump(*outcome);
        JSCValue* value = jsc_value_new_string(held->js, json.c_str());
        webkit_script_message_reply_return_value(held->reply, value);
        g_object_unref(value);
      } else {
        // Only a caller that showed the key gets the refusal in the form its shell object unwraps;
        // earlier rejections are sent as plain text.
        const std::string text = keyed->load() ? refusal_for_page(outcome.error()) : outcome.error();
        webkit_script_message_reply_return_error_message(held->reply, text.c_str());
      }
    };
    if (self->is_main_thread()) {
      answer();
    } else {
      self->post(answer);
    }
  });

  auto* record = find(label);
  // The reply is rejected even for a missing window, so the page's pending call always gets an
  // answer.
  if (!record) return reply->reject("window not found");
  const char* uri = webkit_web_view_get_uri(record->view);
  Caller caller{label, uri ? uri : "", false};
  caller.local = is_local_page(context_, caller.page_url);
  // Pages of other origins reach nothing: no command, no framework operation.
  // The view's address alone is not enough (during a navigation it already
  // names the next page while the old one still runs), so a call must also
  // carry the key that only the local pages' shell object holds.
  if (!caller.local) return reply->reject(std::string(NOT_A_LOCAL_PAGE));
  if (!jsc_value_is_string(message)) return reply->reject(std::string(NOT_A_LOCAL_PAGE));
  char* text = jsc_value_to_string(message);
  // The message text must be parsed under this window's own channel key; a missing or wrong key
  // rejects the call before any name is looked at.
  auto parsed = read_page_message(text ? text : "", record->channel_key);
  g_free(text);
  if (!parsed) return reply->reject(parsed.error());
  keyed->store(true);
  std::string name = std::move(parsed->name);
  Value args = std::move(parsed->args);

  // Names with the "shell:" prefix go only to framework operations, and all other names go to the
  // app's command handler.
  if (name.starts_with("shell:")) return run_operation(name, caller, args, reply);
  CommandCall call{name, std::move(args), label, handle(), reply};
  // commands_ returns false when no command has the name, and the reply is then rejected with a
  // not-found message.
  if (!commands_(call)) reply->reject(command_not_found_text(name));
}

// Serves the local scheme. Any other host, or any port at all, gets a plain 404; otherwise
// serve_local builds the response for the path, with a fresh nonce.
void Core::on_scheme_request(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto parsed = platform::url::parse(uri ? uri : "");
  LocalResponse response;
  if (!parsed || parsed->host != LOCAL_HOST || parsed->port) {
    response.status = 404;
    response.reason = "Not Found";
    response.content_type = "text/plain; charset=utf-8";
    response.body = "not found";
  } else {
    response = serve_local(context_, path ? path : "/", nonce());
  }
  // The body moves to the heap, and the GBytes owns it through its free function, so the stream
  // can read it after this function returns without a copy.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), response.reason.c_str());
  webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
  // Content-Type is sent as a header as well as set on the response, followed by every header
  // serve_local produced.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [key, value] : response.headers) soup_message_headers_append(headers, key.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);
  // The request now holds what it needs, so only this function's own references are dropped.
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace shell

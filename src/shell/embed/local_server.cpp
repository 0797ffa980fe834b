/*
 * Builds the local page origin's answer for one path. It looks up the embedded asset, decompresses
 * it and takes its content type from the asset key. An HTML page also gets a
 * Content-Security-Policy, and the context's extra headers are appended to the answer.
 */
#include "shell/embed/local_server.h"

#include "shell/embed/csp.h"

namespace shell {

namespace {

bool is_html(std::string_view type) { return type.starts_with("text/html"); }

}  // namespace

LocalResponse serve_local(const Context& context, std::string_view path, std::string_view nonce) {
  LocalResponse out;
  const Asset* asset = find_asset(context.assets, path);
  if (!asset) {
    out.status = 404;
    out.reason = "Not Found";
    out.content_type = "text/plain; charset=utf-8";
    out.body = "not found";
    return out;
  }
  auto body = decompress(*asset);
  if (!body) {
    out.status = 500;
    out.reason = "Internal Server Error";
    out.content_type = "text/plain; charset=utf-8";
    out.body = body.error();
    return out;
  }
  out.body = std::move(*body);
  out.content_type = content_type_for(asset->key);
  // Only HTML gets a policy, and only when the context has one; an empty context.csp sends no
  // policy header.
  if (is_html(out.content_type) && !context.csp.empty()) {
    std::string policy = context.csp;
    if (context.extend_csp) {
      // The base policy is widened with script sources built from this request's nonce, the
      // assets' script hashes and the inline hashes of this one page.
      policy = with_script_sources(
          policy, page_script_sources(nonce, context.assets.script_hashes, inline_hashes_of(context.assets, asset->key)));
    }
    out.headers.emplace_back("Content-Security-Policy", std::move(policy));
  }
  // The extra headers follow the policy header; the 404 and 500 answers return earlier and carry
  // none of them.
  for (const auto& header : context.headers) out.headers.push_back(header);
  return out;
}

}  // namespace shell

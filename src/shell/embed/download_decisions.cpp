/*
 * Connects WebKit's download and response-policy objects to the FrameDownloads bookkeeping.
 * download_facts reads the download request's address, its Sec-Fetch-Dest and Referer headers and
 * the view's current address, and gives an empty string for any of them that is missing.
 * decide_frame_response treats a frame's response as a download when a Content-Disposition header
 * names an attachment or the engine cannot show its MIME type. It then shows, downloads or ignores
 * the response depending on whether the navigation's claim was taken, and records an allowed
 * download for allow_download to match later.
 */
#include "shell/embed/download_decisions.h"

#include <libsoup/soup.h>

#include <string>
#include <vector>

namespace shell {

namespace {

// A missing header and a missing header table both give an empty string.
std::string header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

// Each Content-Disposition header of the response, as sent.
std::vector<std::string> content_dispositions(WebKitURIResponse* response) {
  std::vector<std::string> out;
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  if (!headers) return out;
  SoupMessageHeadersIter it;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&it, headers);
  // Every header of that name is collected, not only one value, so is_attachment sees each of
  // them.
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    if (g_ascii_strcasecmp(name, "Content-Disposition") == 0) out.emplace_back(value);
  }
  return out;
}

}  // namespace

DownloadFacts download_facts(WebKitDownload* download, WebKitWebView* view) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* page = webkit_web_view_get_uri(view);
  return {uri ? uri : "", header(headers, "Sec-Fetch-Dest"), header(headers, "Referer"), page ? page : ""};
}

void decide_frame_response(FrameDownloads* downloads, WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  const std::string url = uri ? uri : "";
  const bool download = is_attachment(content_dispositions(response)) ||
                        !webkit_response_policy_decision_is_mime_type_supported(decision);
  // The navigation's activation ends with its response, whatever that is.
  const bool activated = downloads && take_claim(*downloads, url);
  if (!download) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  } else if (activated) {
    // Recorded before the download starts so that allow_download finds this address when it does.
    note_allowed(*downloads, url);
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
  } else {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  }
}

}  // namespace shell

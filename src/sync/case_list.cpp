/*
 * Fetches the user's desktop cases in one authenticated GET (limit 1000, offset 0) and maps each
 * failure to a user-facing message.
 */
#include "sync/case_list.h"

#include <string>

#include "auth/valid_session.h"

namespace veltrix {

CaseListEndpoints default_case_list_endpoints() {
  return {default_auth_endpoint(), service_target(CASE_LIST_TIMEOUT_SECS)};
}

Outcome<DesktopCasesResponse> fetch_desktop_cases() { return fetch_desktop_cases(default_case_list_endpoints()); }

Outcome<DesktopCasesResponse> fetch_desktop_cases(const CaseListEndpoints& endpoints) {
  auto session = valid_session(endpoints.auth);
  if (!session) return fail(session.error());

  auto client = build_service_client(endpoints.service.timeout_secs, endpoints.service.trust);
  if (!client) return fail(client.error());

  platform::http::Request request;
  request.method = platform::http::Method::get;
  request.url = service_url(endpoints.service, "/api/desktop/v1/cases?limit=1000&offset=0");
  request.headers = {bearer_header(session->access_token)};

  auto response = platform::http::send(*client, request);
  // No response at all gets the network message; any HTTP status goes on below.
  if (!response) return fail("无法连接 Veltrix，请检查网络后重试。");

  if (response->status >= 200 && response->status <= 299) {
    // A 2xx with no body fails with the same message as an unparseable one.
    if (!response->body) return fail("Veltrix 返回了无法识别的案件数据。");
    auto reply = platform::json::read<DesktopCasesResponse>(*response->body);
    if (!reply) return fail("Veltrix 返回了无法识别的案件数据。");
    return reply;
  }
  const ApiErrorBody body = read_api_error_body(*response);
  // 403 and 401 take their own messages before any message the error body carries; other statuses
  // use that message, else a generic one with the status code.
  if (response->status == 403) return fail("当前账号没有读取案件的权限。");
  if (response->status == 401) return fail("Veltrix 登录已过期，请重新登录。");
  if (auto message = message_text(body)) return fail(std::move(*message));
  return fail("Veltrix 案件同步暂时不可用（HTTP " + std::to_string(response->status) + "）。");
}

}  // namespace veltrix

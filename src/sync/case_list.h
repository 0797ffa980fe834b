#pragma once

#include "auth/auth_requests.h"
#include "platform/outcome.h"
#include "sync/case_records.h"
#include "sync/service_client.h"

namespace veltrix {

inline constexpr long CASE_LIST_TIMEOUT_SECS = 20;

// Where the case list comes from: the backend that refreshes the session
// and the service that holds the cases.
struct CaseListEndpoints {
  AuthEndpoint auth;
  ServiceTarget service;
};

CaseListEndpoints default_case_list_endpoints();

// One page of the signed-in user's cases (at most 1000, from the first).
Outcome<DesktopCasesResponse> fetch_desktop_cases();
Outcome<DesktopCasesResponse> fetch_desktop_cases(const CaseListEndpoints& endpoints);

}  // namespace veltrix

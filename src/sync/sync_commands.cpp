/*
 * Runs the two case commands over the same fetch. Each fetches one page, passes a fetch error on
 * unchanged, and shapes the reply into its own result.
 */
#include "sync/sync_commands.h"

namespace veltrix {

Outcome<CaseSyncSummary> sync_cases() { return sync_cases(default_case_list_endpoints()); }

Outcome<CaseSyncSummary> sync_cases(const CaseListEndpoints& endpoints) {
  auto reply = fetch_desktop_cases(endpoints);
  if (!reply) return fail(reply.error());
  return case_sync_summary(*reply);
}

Outcome<CaseListResult> list_cases() { return list_cases(default_case_list_endpoints()); }

Outcome<CaseListResult> list_cases(const CaseListEndpoints& endpoints) {
  auto reply = fetch_desktop_cases(endpoints);
  if (!reply) return fail(reply.error());
  return case_list_result(std::move(*reply));
}

}  // namespace veltrix

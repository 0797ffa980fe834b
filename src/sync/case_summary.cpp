/*
 * Shapes one case-list reply into either command result: fingerprints for a sync, or the cases
 * themselves for listing.
 */
#include "sync/case_summary.h"

namespace veltrix {

CaseSyncSummary case_sync_summary(const DesktopCasesResponse& reply) {
  CaseSyncSummary summary;
  summary.cases = summarize_cases(reply.cases);
  // Counts the cases in this reply, unlike case_list_result, which passes on the service's total.
  summary.case_count = summary.cases.size();
  summary.limit_reached = limit_reached(reply);
  return summary;
}

CaseListResult case_list_result(DesktopCasesResponse reply) {
  CaseListResult result;
  result.limit_reached = limit_reached(reply);
  result.case_count = reply.case_count;
  // Only when the service sent no dataUpdatedAt does the greatest lastChangedAt of the cases stand
  // in.
  result.data_updated_at = reply.data_updated_at ? std::move(reply.data_updated_at) : latest_change_time(reply.cases);
  result.cases = std::move(reply.cases);
  return result;
}

}  // namespace veltrix

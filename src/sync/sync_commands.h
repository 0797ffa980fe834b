#pragma once

#include "platform/outcome.h"
#include "sync/case_list.h"
#include "sync/case_summary.h"

namespace veltrix {

// The command "sync_cases": the fingerprints of the user's cases.
Outcome<CaseSyncSummary> sync_cases();
Outcome<CaseSyncSummary> sync_cases(const CaseListEndpoints& endpoints);

// The command "list_cases": the user's cases as the service sent them.
Outcome<CaseListResult> list_cases();
Outcome<CaseListResult> list_cases(const CaseListEndpoints& endpoints);

}  // namespace veltrix

// The native work of one sync_cases call on a full page: parsing a
// 1,000-case reply, 2,000 digests and the sort by key; beside it, the
// anchors: a simdjson parse of the same reply and one SHA-256 pass over the
// bytes that the digests cover.

#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <string>

#include "platform/json/record.h"
#include "platform/crypto/crypto.h"
#include "sync/case_summary.h"
#include "sync/fingerprint.h"

namespace {

std::string thousand_case_reply() {
  std::string s = R"({"cases":[)";
  for (int i = 0; i < 1000; ++i) {
    if (i) s += ",";
    const std::string n = std::to_string(1000000000 + i * 7919 % 1000000);
    s += R"({"receiptNumber":"IOE)" + n + R"(","nickname":"家人 )" + std::to_string(i) +
         R"(","formType":"I-485","currentStatus":"Case Was Received and A Receipt Notice Was Sent",)"
         R"("currentStatusZh":"已受理并已寄出收据通知","statusCode":"case_received","lastChangedAt":"2025-03-04T05:06:07Z",)"
         R"("receivedDate":"2025-01-02","isTerminal":false,"beneficiary":{"fullName":"Li Wei"}})";
  }
  s += R"(],"caseCount":1000,"limit":1000,"offset":0,"hasMore":false,"dataUpdatedAt":"2025-03-04T05:06:07Z"})";
  return s;
}

void BM_SyncCasesProcessing(benchmark::State& state) {
  const std::string body = thousand_case_reply();
  for (auto _ : state) {
    auto reply = platform::json::read<veltrix::DesktopCasesResponse>(body);
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      break;
    }
    veltrix::CaseSyncSummary summary = veltrix::case_sync_summary(*reply);
    benchmark::DoNotOptimize(summary);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_SyncCasesProcessing)->Unit(benchmark::kMicrosecond);

// The same without the parse: 2,000 digests and the sort.
void BM_SummarizeOnly(benchmark::State& state) {
  const auto reply = platform::json::read<veltrix::DesktopCasesResponse>(thousand_case_reply());
  for (auto _ : state) {
    veltrix::CaseSyncSummary summary = veltrix::case_sync_summary(*reply);
    benchmark::DoNotOptimize(summary);
  }
}
BENCHMARK(BM_SummarizeOnly)->Unit(benchmark::kMicrosecond);

void BM_AnchorSimdjsonParse(benchmark::State& state) {
  const std::string body = thousand_case_reply();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(body).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson refused the reply");
      break;
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_AnchorSimdjsonParse)->Unit(benchmark::kMicrosecond);

// Every byte that the 2,000 digests read, hashed in one pass.
void BM_AnchorSha256Pass(benchmark::State& state) {
  const auto reply = platform::json::read<veltrix::DesktopCasesResponse>(thousand_case_reply());
  std::string covered;
  for (const veltrix::DesktopCase& c : reply->cases) {
    covered += veltrix::CASE_KEY_PREFIX;
    covered += c.receipt_number;
    covered += veltrix::status_fingerprint_text(c);
  }
  for (auto _ : state) {
    std::string digest = platform::crypto::sha256_hex(covered);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * covered.size()));
}
BENCHMARK(BM_AnchorSha256Pass)->Unit(benchmark::kMicrosecond);

}  // namespace

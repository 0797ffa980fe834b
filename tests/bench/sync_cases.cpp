// The native work of one sync_cases call on a full page: parsing a
// 1,000-case reply, 2,000 digests and the sort by key; beside it, the
// anchors: a simdjson parse of the same reply and one SHA-256 pass over the
// bytes that the digests cover. Its neighbour: reading a token reply whose
// user metadata holds many keys (26,000 make about 275 KB), which must take
// time in proportion to its size.

#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <string>

#include "auth/auth_requests.h"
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

// A token reply whose user metadata holds `keys` members.
std::string token_reply_with_metadata_keys(std::int64_t keys) {
  std::string s = R"({"access_token":"a","refresh_token":"r","expires_in":3600,"user":{"id":"u1","user_metadata":{)";
  for (std::int64_t i = 0; i < keys; ++i) {
    if (i) s += ",";
    s += "\"m" + std::to_string(i) + "\":" + std::to_string(i % 10);
  }
  s += "}}}";
  return s;
}

void BM_TokenReplyWithManyMetadataKeys(benchmark::State& state) {
  const std::string body = token_reply_with_metadata_keys(state.range(0));
  for (auto _ : state) {
    auto reply = platform::json::read<veltrix::TokenResponse>(body);
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
  state.counters["bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_TokenReplyWithManyMetadataKeys)->Arg(26'000)->Arg(52'000)->Unit(benchmark::kMillisecond);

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

// The service's case API: the signed-in user's case list and the public
// lookup of one receipt number.
#include <chrono>
#include <deque>
#include <mutex>
#include <regex>

#include "accounts.h"
#include "cases.h"
#include "replies.h"
#include "routes.h"
#include "statuses.h"
#include "time_text.h"

namespace demo {

namespace {

using nlohmann::json;

// The paging error message states the same bound of 1000, so the two must change together.
constexpr std::int64_t kMaxPageSize = 1000;

json api_error(std::string_view error, std::string_view message) { return {{"error", error}, {"message", message}}; }

// A query value of digits only, within [low, high]; the default when absent.
std::optional<std::int64_t> paging_value(const httplib::Request& req, const char* key, std::int64_t fallback,
                                         std::int64_t low, std::int64_t high) {
  // An absent key gives the default; a key given twice, as in limit=5&limit=6, is refused rather
  // than one value being picked.
  if (!req.has_param(key)) return fallback;
  if (req.get_param_value_count(key) != 1) return std::nullopt;
  const std::string text = req.get_param_value(key);
  // Digits only, so signs, spaces and decimals are refused; at most nine digits keeps stoll far
  // from overflow and caps any value at 999999999.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::int64_t value = std::stoll(text);
  // For example, limit=0 fails the low bound of 1 and limit=1001 fails the high bound; both give
  // nullopt and then a 400.
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Public lookups: at most thirty a minute for the whole service.
class LookupThrottle {
 public:
  // One sliding window serves all callers: times older than a minute leave the front, and a
  // refused call is not recorded, so refusals do not extend the wait.
  bool allow() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    while (!times_.empty() && now - times_.front() > std::chrono::minutes(1)) times_.pop_front();
    if (times_.size() >= 30) return false;
    times_.push_back(now);
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<std::chrono::steady_clock::time_point> times_;
};

}  // namespace

void add_case_routes(httplib::Server& server, State& state) {
  // Needs only a valid bearer token; unlike the Auth routes, there is no apikey check.
  server.Get("/api/desktop/v1/cases", [&state](const httplib::Request& req, httplib::Response& res) {
    auto user = verify_access_token(state, bearer_token(req.get_header_value("Authorization")));
    if (!user) {
      json_reply(res, 401, api_error("unauthorized", "登录已过期或无效，请重新登录。"));
      return;
    }
    const auto limit = paging_value(req, "limit", 100, 1, kMaxPageSize);
    const auto offset = paging_value(req, "offset", 0, 0, 999999999);
    if (!limit || !offset) {
      json_reply(res, 400,
                 api_error("invalid_paging", "limit 必须是 1 到 1000 之间的整数，offset 必须是不小于 0 的整数。"));
      return;
    }
    // total counts all of the user's cases, not just those on this page.
    const CasePage page = user_cases(state, user->id, *limit, *offset);
    json cases = json::array();
    for (const auto& c : page.cases) cases.push_back(case_json(c));
    // For example, offset 100, a page of 100 and a total of 250 give 200 < 250, so hasMore is
    // true; an offset past the end gives an empty page and false.
    const bool has_more = *offset + static_cast<std::int64_t>(page.cases.size()) < page.total;
    json_reply(res, 200,
               {{"cases", cases},
                {"caseCount", page.total},
                {"limit", *limit},
                {"offset", *offset},
                {"hasMore", has_more},
                {"dataUpdatedAt", page.updated_at ? json(*page.updated_at) : json(nullptr)}});
  });

  // One throttle for the whole route, captured by pointer so it persists across requests.
  auto throttle = std::make_shared<LookupThrottle>();
  server.Post("/api/lookup/v1/case-status", [&state, throttle](const httplib::Request& req, httplib::Response& res) {
    // Built once on first use; the match must be exact, three capitals and ten digits, so
    // lowercase input is refused here.
    static const std::regex receipt("^[A-Z]{3}[0-9]{10}$");
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("receiptNumber") || !body["receiptNumber"].is_string() ||
        !std::regex_match(body["receiptNumber"].get_ref<const std::string&>(), receipt)) {
      json_reply(res, 400, api_error("invalid_receipt_number", "请输入 3 个大写字母加 10 位数字的回执号。"));
      return;
    }
    // Validation comes before throttling, so malformed requests do not use up the thirty lookups.
    if (!throttle->allow()) {
      json_reply(res, 429, api_error("rate_limited", "查询过于频繁，请稍后再试。"));
      return;
    }
    const std::string number = body["receiptNumber"].get<std::string>();
    auto found = public_case(state, number);
    // A receipt number the service does not know gets a 502 with errorKind landing_page, not a
    // 404.
    if (!found) {
      json f = api_error("uscis_no_status", "USCIS answered with its landing page instead of a case status.");
      f["errorKind"] = "landing_page";
      json_reply(res, 502, f);
      return;
    }
    // A status code missing from the status table still succeeds, with its texts null and the raw
    // code kept in statusCode.
    const CaseStatus* status = find_status(found->status_code);
    json_reply(res, 200,
               {{"ok", true},
                {"receiptNumber", number},
                {"statusText", status ? json(status->text) : json(nullptr)},
                {"statusTextZh", status ? json(status->text_zh) : json(nullptr)},
                {"statusDetail", status ? json(status->detail) : json(nullptr)},
                {"statusDetailZh", status ? json(status->detail_zh) : json(nullptr)},
                {"statusCode", found->status_code},
                {"checkedAt", timestamp_now()}});
  });
}

}  // namespace demo

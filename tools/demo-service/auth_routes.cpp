// The backend's Auth interface: the password and refresh grants and the
// current user.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include "accounts.h"
#include "replies.h"
#include "routes.h"
#include "secrets.h"

namespace demo {

namespace {

using nlohmann::json;

// Body shape shared by every refusal from the token route: a machine code plus a readable
// description.
json auth_error(std::string_view error, std::string_view description) {
  return {{"error", error}, {"error_description", description}};
}

// Failed password attempts per address: five within a minute throttle it.
class FailedAttempts {
 public:
  // Prunes first, so only failures from the last minute count; after five recent failures,
  // attempts are refused until the oldest of them is over a minute old.
  bool throttled(const std::string& email) {
    std::lock_guard lock(mutex_);
    auto& times = prune(email);
    return times.size() >= kLimit;
  }
  // Only failed password checks are recorded; a success neither adds entries nor clears them.
  void add(const std::string& email) {
    std::lock_guard lock(mutex_);
    prune(email).push_back(Clock::now());
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kLimit = 5;
  // Drops times older than one minute from the front; times are appended in order, so the front is
  // always the oldest. operator[] creates an empty queue for an address seen for the first time,
  // and callers hold mutex_.
  std::deque<Clock::time_point>& prune(const std::string& email) {
    auto& times = attempts_[email];
    while (!times.empty() && Clock::now() - times.front() > std::chrono::minutes(1)) times.pop_front();
    return times;
  }
  std::mutex mutex_;
  std::map<std::string, std::deque<Clock::time_point>> attempts_;
};

// Only ASCII A–Z change, so differently cased spellings of an address share one failure count.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The body's string members, or the reason it is not usable.
bool string_members(const httplib::Request& req, std::initializer_list<const char*> keys, json& body,
                    httplib::Response& res) {
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object, so
  // malformed and non-object bodies get the same 400.
  body = json::parse(req.body, nullptr, false);
  if (!body.is_object()) {
    json_reply(res, 400, auth_error("invalid_request", "The request body must be a JSON object."));
    return false;
  }
  // Each named key must be present and hold a JSON string; the first key that fails is named in
  // the reply.
  for (const char* key : keys) {
    if (!body.contains(key) || !body[key].is_string()) {
      json_reply(res, 400, auth_error("invalid_request", std::string("The request needs the text \"") + key + "\"."));
      return false;
    }
  }
  return true;
}

}  // namespace

// Every Auth route runs this first; the 401 message tells a missing header apart from a wrong key.
bool has_api_key(const State& state, const httplib::Request& req, httplib::Response& res) {
  if (!req.has_header("apikey")) {
    json_reply(res, 401, {{"message", "No API key found in request"}});
    return false;
  }
  // Compares against state.publishable_key through equal_constant_time from secrets.h.
  if (!equal_constant_time(req.get_header_value("apikey"), state.publishable_key)) {
    json_reply(res, 401, {{"message", "Invalid API key"}});
    return false;
  }
  return true;
}

void add_auth_routes(httplib::Server& server, State& state) {
  // Held by a shared pointer and captured by the handler, so the counts outlive this function and
  // persist across requests.
  auto attempts = std::make_shared<FailedAttempts>();

  server.Post("/auth/v1/token", [&state, attempts](const httplib::Request& req, httplib::Response& res) {
    if (!has_api_key(state, req, res)) return;
    // grant_type comes from the query string, not from the JSON body.
    const std::string grant_type = req.get_param_value("grant_type");
    json body;
    if (grant_type == "password") {
      if (!string_members(req, {"email", "password"}, body, res)) return;
      const std::string email = lower_ascii(body["email"].get<std::string>());
      // Checked before the password, so while an address is throttled even the right password is
      // refused with 429.
      if (attempts->throttled(email)) {
        json_reply(res, 429, auth_error("over_request_rate_limit", "Too many sign-in attempts; try again later."));
        return;
      }
      auto user = check_password(state, email, body["password"].get<std::string>());
      if (!user) {
        // A failure is counted only here; a malformed body or a throttled attempt adds nothing.
        attempts->add(email);
        json_reply(res, 400, auth_error("invalid_grant", "Invalid login credentials"));
        return;
      }
      json_reply(res, 200, grant_json(open_session(state, *user)));
    } else if (grant_type == "refresh_token") {
      if (!string_members(req, {"refresh_token"}, body, res)) return;
      // This grant is not throttled; the reply tells a reused token apart from an unknown one.
      auto grant = rotate_refresh_token(state, body["refresh_token"].get<std::string>());
      if (!grant) {
        json_reply(res, 400,
                   auth_error("invalid_grant", grant.error() == RefreshRefusal::reused
                                                   ? "Invalid Refresh Token: Already Used"
                                                   : "Invalid Refresh Token: Refresh Token Not Found"));
        return;
      }
      json_reply(res, 200, grant_json(*grant));
    } else {
      json_reply(res, 400, auth_error("unsupported_grant_type", "grant_type must be password or refresh_token."));
    }
  });

  server.Get("/auth/v1/user", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!has_api_key(state, req, res)) return;
    // A missing Authorization header yields an empty value, and bearer_token gives an empty token
    // for it.
    auto user = verify_access_token(state, bearer_token(req.get_header_value("Authorization")));
    if (!user) {
      json_reply(res, 401, {{"msg", "invalid JWT: the token is missing, malformed, expired or signed out"}});
      return;
    }
    json_reply(res, 200, user_json(*user));
  });
}

}  // namespace demo

#pragma once

// The cases of the seed data as the service holds them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state.h"

namespace demo {

struct UserCase {
  std::string receipt_number;
  std::optional<std::string> nickname;
  std::optional<std::string> form_type;
  std::string status_code;
  std::string last_changed_at;
  std::optional<std::string> received_date;
  std::optional<std::string> beneficiary;
};

struct CasePage {
  std::vector<UserCase> cases;
  std::int64_t total = 0;
  std::optional<std::string> updated_at;  // the latest change among all the user's cases
};

// One page of the user's cases, in the order of the account's list.
CasePage user_cases(State& state, const std::string& user_id, std::int64_t limit, std::int64_t offset);

// A case as the case list writes it.
nlohmann::json case_json(const UserCase& c);

// The public status of a receipt number the service knows.
std::optional<UserCase> public_case(State& state, const std::string& receipt_number);

// Moves the moving case on to its next stage.
void advance_moving_case(State& state);

}  // namespace demo

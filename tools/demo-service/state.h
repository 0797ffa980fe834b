#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "database.h"

namespace demo {

// What the service is started with.
struct Settings {
  std::string data_dir;
  int service_port = 0;  // 0: any free port
  int backend_port = 0;
  std::int64_t move_every_secs = 180;    // how often the moving case changes its status
  std::int64_t access_token_secs = 300;  // lifetime of an access token
};

// One demo account of the seed data.
struct DemoAccount {
  std::string_view email;
  std::string_view password;
  std::string_view full_name;
};

std::span<const DemoAccount> demo_accounts();

// The receipt number of the case whose status moves on by itself.
inline constexpr std::string_view MOVING_RECEIPT_NUMBER = "MSC2490012345";

// Everything the routes share.
struct State {
  Settings settings;
  std::string signing_key;      // signs the access tokens; made at first start
  std::string publishable_key;  // the backend's apikey; made at first start
  Database db;
  std::string service_origin;
  std::string backend_origin;
  std::string other_origin;  // another host of this machine, for the workspace's outside link

  State(Settings s, std::string signing, std::string publishable, const std::string& db_path)
      : settings(std::move(s)), signing_key(std::move(signing)), publishable_key(std::move(publishable)),
        db(db_path) {}
};

// Creates the tables and, in a new database, the seed data.
void prepare_database(Database& db);

}  // namespace demo

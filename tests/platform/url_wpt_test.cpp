// The URL parser against the web-platform-tests URL data (urltestdata.json,
// toascii.json, percent-encoding.json), read from VELTRIX_TESTDATA_DIR.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/url/url.h"

namespace url = platform::url;

namespace {

// Inputs of urltestdata.json whose result still differs, with the reason.
const std::map<std::string, std::string> kKnownDifferences = {};

// The data folder: $VELTRIX_TESTDATA_DIR, else the one the build was configured with.
std::string testdata_dir() {
  if (const char* dir = std::getenv("VELTRIX_TESTDATA_DIR"); dir && *dir) return dir;
  return VELTRIX_TESTDATA_DIR_PATH;
}

// The data lives beside the repository (../shared/testdata), not in it: a
// clone alone skips these tests and says where the data goes.
std::string missing(const std::string& name) {
  return name + " not found under " + testdata_dir() + "/wpt-url (set VELTRIX_TESTDATA_DIR to its folder)";
}

nlohmann::json load(const std::string& name) {
  const std::string dir = testdata_dir();
  if (dir.empty()) return nullptr;
  std::ifstream file(dir + "/wpt-url/" + name);
  if (!file) return nullptr;
  return nlohmann::json::parse(file);
}

// The differences between the parse of a case and its expectation ("" when none).
std::string check_case(const nlohmann::json& entry) {
  const std::string input = entry.at("input");
  Outcome<url::Url> base_url = fail("no base");
  const url::Url* base = nullptr;
  if (!entry.at("base").is_null()) {
    base_url = url::parse(entry.at("base").get<std::string>());
    if (base_url) base = &*base_url;
  }
  const bool base_failed = !entry.at("base").is_null() && !base_url;
  Outcome<url::Url> parsed = base_failed ? fail("invalid base") : url::parse(input, base);

  if (entry.value("failure", false)) {
    return parsed ? "parsed as " + url::href(*parsed) + " but should fail" : "";
  }
  if (!parsed) return "failed (" + parsed.error() + ")";

  std::string diff;
  auto compare = [&](const char* key, const std::string& actual) {
    if (!entry.contains(key)) return;
    const std::string expected = entry.at(key);
    if (expected != actual) diff += std::string(key) + ": expected \"" + expected + "\" got \"" + actual + "\"; ";
  };
  const url::Url& u = *parsed;
  compare("href", url::href(u));
  compare("protocol", url::protocol(u));
  compare("username", url::username(u));
  compare("password", url::password(u));
  compare("host", url::host(u));
  compare("hostname", url::hostname(u));
  compare("port", url::port(u));
  compare("pathname", url::pathname(u));
  compare("search", url::search(u));
  compare("hash", url::hash(u));
  compare("origin", url::origin(u));
  if (diff.empty()) {
    // Parsing the serialisation again gives the same URL.
    auto again = url::parse(url::href(u));
    if (!again || url::href(*again) != url::href(u)) diff = "href does not parse back to itself";
  }
  return diff;
}

TEST(UrlWpt, EveryCaseOfUrlTestData) {
  const auto data = load("urltestdata.json");
  if (data.is_null()) GTEST_SKIP() << missing("urltestdata.json");

  int cases = 0;
  int matched = 0;
  std::set<std::string> listed_seen;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;
    ++cases;
    const std::string input = entry.at("input");
    const std::string diff = check_case(entry);
    const auto known = kKnownDifferences.find(input);
    if (diff.empty()) {
      ++matched;
      EXPECT_EQ(known, kKnownDifferences.end()) << "listed as a known difference but now matches: " << input;
    } else if (known == kKnownDifferences.end()) {
      ADD_FAILURE() << "input \"" << input << "\" base "
                    << (entry.at("base").is_null() ? "null" : entry.at("base").get<std::string>()) << ": " << diff;
    } else {
      listed_seen.insert(input);
    }
  }
  for (const auto& [input, reason] : kKnownDifferences) {
    EXPECT_TRUE(listed_seen.count(input) || cases == 0) << "known difference not in the data: " << input;
  }
  std::cout << "urltestdata.json: " << matched << " of " << cases << " cases match, "
            << kKnownDifferences.size() << " known differences\n";
  EXPECT_GT(cases, 800);
}

// As the WPT toascii test does: the input as the host of an https URL.
TEST(UrlWpt, ToAsciiThroughTheHostParser) {
  const auto data = load("toascii.json");
  if (data.is_null()) GTEST_SKIP() << missing("toascii.json");
  int cases = 0;
  int matched = 0;
  for (const auto& entry : data) {
    if (!entry.is_object()) continue;
    ++cases;
    const std::string input = entry.at("input");
    auto parsed = url::parse("https://" + input + "/x");
    if (entry.at("output").is_null()) {
      EXPECT_FALSE(parsed) << input << " parsed with host " << url::host(*parsed);
      matched += !parsed;
      continue;
    }
    const std::string expected = entry.at("output");
    if (!parsed) {
      ADD_FAILURE() << input << " failed: " << parsed.error();
      continue;
    }
    EXPECT_EQ(url::host(*parsed), expected) << input;
    EXPECT_EQ(url::hostname(*parsed), expected) << input;
    EXPECT_EQ(url::pathname(*parsed), "/x") << input;
    matched += url::host(*parsed) == expected;
  }
  std::cout << "toascii.json: " << matched << " of " << cases << " cases match\n";
}

// The UTF-8 outputs of percent-encoding.json, as the query and fragment of a
// special URL.
TEST(UrlWpt, Utf8PercentEncoding) {
  const auto data = load("percent-encoding.json");
  if (data.is_null()) GTEST_SKIP() << missing("percent-encoding.json");
  int cases = 0;
  for (const auto& entry : data) {
    if (!entry.is_object() || !entry.at("output").contains("utf-8")) continue;
    ++cases;
    const std::string input = entry.at("input");
    const std::string expected = entry.at("output").at("utf-8");
    auto parsed = url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(parsed) << input;
    EXPECT_EQ(url::search(*parsed), "?" + expected) << input;
    EXPECT_EQ(url::hash(*parsed), "#" + expected) << input;
  }
  EXPECT_GT(cases, 0);
}

}  // namespace

/*
 * Tests the permission checks against the single capability built by grants(). An operation is
 * allowed only when its name and the caller's window label match exactly and the page kind
 * matches. A local caller needs a local capability, and a remote caller needs a matching
 * remote_urls pattern. URL checks count only capabilities that grant the operation to that window,
 * and a deny pattern beats an allow. A path is checked by turning it into a file URL and running
 * the URL check on that.
 */
#include "shell/embed/permissions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace shell {
namespace {

// The local flag keeps its default. The local callers below are allowed with it and are refused
// once it is set to false.
std::vector<Capability> grants() {
  Capability c;
  c.identifier = "default";
  c.windows = {"main", "side"};
  c.operations = {"shell:window|hide", "shell:opener|open_url", "shell:opener|reveal"};
  c.url_allow = {"mailto:*", "tel:*", "http://*", "https://*"};
  return {c};
}

TEST(GlobMatchTest, StarStandsForAnyRun) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"https://*", "https://example.org/a?b#c", true},
      {"https://*", "https://", true},
      {"https://*", "http://example.org", false},
      {"https://*", "HTTPS://example.org", false},
      {"mailto:*", "mailto:a@example.org", true},
      {"mailto:*", "xmailto:a", false},
      {"*.example.org/*", "https://a.example.org/x", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"", "", true},
      {"", "x", false},
      {"*", "", true},
      {"exact", "exact", true},
      {"exact", "exact ", false},
  };
  // A '*' matches any run, including an empty one. Everything else is literal and case-sensitive,
  // and the whole text must match: "xmailto:a" fails at the start and "exact " fails at the end.
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// Each Caller is a window label, a page URL and whether the page is local. Labels and operation
// names are compared case by case, so "Main" and "Hide" are refused.
TEST(CheckOperationTest, GrantsByOperationWindowAndOrigin) {
  struct Case {
    const char* operation;
    Caller caller;
    bool allowed;
  } cases[] = {
      {"shell:window|hide", {"main", "app://localhost/index.html", true}, true},
      {"shell:window|hide", {"side", "app://localhost/x.html", true}, true},
      {"shell:window|show", {"main", "app://localhost/index.html", true}, false},
      {"shell:window|hide", {"other", "app://localhost/index.html", true}, false},
      {"shell:window|hide", {"Main", "app://localhost/index.html", true}, false},
      {"shell:window|hide", {"main", "https://example.org/", false}, false},
      {"shell:window|Hide", {"main", "app://localhost/index.html", true}, false},
  };
  for (const auto& c : cases) {
    auto r = check_operation(grants(), c.operation, c.caller);
    EXPECT_EQ(r.has_value(), c.allowed) << c.operation << " " << c.caller.label << " " << c.caller.page_url;
  }
  // The refusal names the operation and quotes the window label.
  EXPECT_EQ(check_operation(grants(), "shell:window|show", {"main", "app://localhost/", true}).error(),
            "shell:window|show not allowed on window \"main\"");
}

// The remote page URL is matched by glob against remote_urls. Once local is false, even a local
// page with a matching window and operation is refused.
TEST(CheckOperationTest, RemotePagesNeedARemoteGrant) {
  auto caps = grants();
  caps[0].remote_urls = {"https://trusted.example.org/*"};
  EXPECT_TRUE(check_operation(caps, "shell:window|hide", {"main", "https://trusted.example.org/a", false}));
  EXPECT_FALSE(check_operation(caps, "shell:window|hide", {"main", "https://other.example.org/a", false}));
  caps[0].local = false;
  EXPECT_FALSE(check_operation(caps, "shell:window|hide", {"main", "app://localhost/index.html", true}));
}

TEST(CheckUrlScopeTest, AllowsTheListedSchemesOnly) {
  const Caller caller{"main", "app://localhost/index.html", true};
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"mailto:help@example.org", true},
      {"tel:+15550100", true},
      {"http://example.org/", true},
      {"https://example.org/a?b", true},
      {"ftp://example.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"veltrix-desktop://auth/signout", false},
      {"https:example.org", false},
      {"data:text/html,hi", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_url_scope(grants(), "shell:opener|open_url", caller, c.url).has_value(), c.allowed) << c.url;
  }
}

TEST(CheckUrlScopeTest, ADenyPatternWinsAndOnlyGrantingCapabilitiesCount) {
  auto caps = grants();
  caps[0].url_deny = {"https://blocked.example.org/*"};
  const Caller caller{"main", "app://localhost/", true};
  EXPECT_FALSE(check_url_scope(caps, "shell:opener|open_url", caller, "https://blocked.example.org/x"));
  EXPECT_TRUE(check_url_scope(caps, "shell:opener|open_url", caller, "https://fine.example.org/x"));
  // The scope of a capability that does not grant the operation to this window does not apply.
  EXPECT_FALSE(check_url_scope(caps, "shell:opener|open_url", {"other", "app://localhost/", true}, "https://a/"));
}

// A path is held to the URL scope by its file URL: under a scope of web and
// mail links every path gets the same refusal, whether the file exists or not.
TEST(CheckPathScopeTest, OneRefusalWhetherOrNotTheFileExists) {
  const Caller caller{"main", "app://localhost/", true};
  // mkdtemp rewrites the X's in place, which is why the pattern is a writable array.
  char pattern[] = "/tmp/veltrix-path-scope.XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string folder = pattern;
  const std::string file = folder + "/a b.txt";
  // The space in the file name must appear as %20 in the file URL that the refusal quotes.
  const std::string url = "file://" + folder + "/a%20b.txt";
  auto refusal = [](const std::string& target) { return "shell:opener|reveal not allowed for the URL " + target; };

  // Checked once before the file exists and again after it is created, and the two refusals must
  // be identical.
  auto missing = check_path_scope(grants(), "shell:opener|reveal", caller, file);
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  auto existing = check_path_scope(grants(), "shell:opener|reveal", caller, file);
  ASSERT_FALSE(missing);
  ASSERT_FALSE(existing);
  EXPECT_EQ(missing.error(), refusal(url));
  EXPECT_EQ(existing.error(), missing.error());
  // The same refusal as the URL operation gives the file URL.
  EXPECT_EQ(check_url_scope(grants(), "shell:opener|reveal", caller, url).error(), existing.error());

  // Relative paths have no file URL, even one that reads like an allowed URL.
  for (const char* path : {"a b.txt", "https://example.org/", "mailto:a@example.org", ""}) {
    // A relative path is refused with the path quoted as given, for example "shell:opener|reveal
    // not allowed for the URL a b.txt".
    auto r = check_path_scope(grants(), "shell:opener|reveal", caller, path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error(), refusal(path));
  }

  // The check is the URL scope itself: a scope that admits the folder's file URLs admits the path.
  auto caps = grants();
  // Now file URLs under the folder are allowed, so a missing file there passes too, showing the
  // check never looks at the disk.
  caps[0].url_allow = {"file://" + folder + "/*"};
  EXPECT_TRUE(check_path_scope(caps, "shell:opener|reveal", caller, file));
  EXPECT_TRUE(check_path_scope(caps, "shell:opener|reveal", caller, folder + "/missing"));
  EXPECT_FALSE(check_path_scope(caps, "shell:opener|reveal", caller, "/etc/passwd"));
  // Refused although its text begins with the folder, so matching a plain prefix of the path is
  // not enough to pass.
  EXPECT_FALSE(check_path_scope(caps, "shell:opener|reveal", caller, folder + "/../../etc/passwd"));
  EXPECT_FALSE(check_path_scope(caps, "shell:opener|reveal", {"other", "app://localhost/", true}, file));

  // Removes the file and then the now-empty folder created by mkdtemp.
  std::remove(file.c_str());
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace shell

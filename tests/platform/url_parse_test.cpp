// The URL parser beyond the WPT data: failure texts, and the hosts that a
// navigation rule compares.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/url/url.h"

namespace url = platform::url;

namespace {

// Each input must fail to parse, and the test pins the exact error text the parser returns, so
// rewording a text in the parser breaks this test. A credential with no host after it fails with
// the general "invalid URL" and not with "empty host".
TEST(UrlParse, FailureTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "relative URL without a base"},
      {"/index.html", "relative URL without a base"},
      {"https://", "empty host"},
      {"https://h.test:65536/", "invalid port number"},
      {"https://h.test:8x/", "invalid port number"},
      {"https://[::1/", "invalid IPv6 address"},
      {"https://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
      {"https://1.2.3.256/", "invalid IPv4 address"},
      {"https://0x100000000/", "invalid IPv4 address"},
      {"https://a b.test/", "invalid domain character"},
      {"https://a%2Fb.test/", "invalid domain character"},
      {"veltrix-desktop://a<b/", "invalid domain character"},
      {"https://\xE2\x80\x8D.test/", "invalid international domain name"},  // lone ZWJ
      {"https://%C2%AD/", "empty host"},                                       // maps to nothing
      // NUL is a forbidden code point, beside a non-ASCII one too.
      {"http://h%00st/", "invalid domain character"},
      {"http://h\xC3\xA9%00st/", "invalid domain character"},
      {std::string("http://h\xC3\xA9\0st/", 15), "invalid domain character"},
      {"http://%00\xC3\xA9/", "invalid domain character"},
      {"https://user@/", "invalid URL"},
  };
  for (const auto& [input, text] : cases) {
    auto parsed = url::parse(input);
    // The streamed message is only built when the assertion fails, that is when the input did
    // parse, so dereferencing parsed there has a value to read.
    ASSERT_FALSE(parsed) << input << " parsed as " << url::href(*parsed);
    EXPECT_EQ(parsed.error(), text) << input;
  }
}

// The host is the one a browser would load, whatever tricks the text plays.
TEST(UrlParse, HostsOfDeceptiveAddresses) {
  // The expected host is the one left after the parser's own rules: text before "@" is user info
  // and is dropped, and a backslash, "#" or "?" ends the host of a special scheme. Percent escapes
  // are decoded, full-width forms are mapped and letters are lowercased, while a trailing dot is
  // kept. IPv4 forms are normalised, so 2130706433 = 127 × 16777216 + 1 gives 127.0.0.1.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://service.test@evil.test/", "evil.test"},
      {"https://service.test:pw@evil.test:8443/", "evil.test"},
      {"https://evil.test\\@service.test/", "evil.test"},
      {"https://evil.test#@service.test/", "evil.test"},
      {"https://evil.test?@service.test/", "evil.test"},
      {"https:\\\\evil.test/", "evil.test"},
      {"https:evil.test/", "evil.test"},
      {"  https://SERVICE.test.\t/ ", "service.test."},
      {"https://serv\nice.test/", "service.test"},
      {"https://service.test.evil.test/", "service.test.evil.test"},
      {"https://xn--service-.test/", "xn--service-.test"},
      {"https://%73ervice.test/", "service.test"},
      {"https://\xEF\xBD\x93\xEF\xBD\x85rvice.test/", "service.test"},  // full-width letters
      {"https://service\xE3\x80\x82test/", "service.test"},             // ideographic full stop
      {"https://127.1/", "127.0.0.1"},
      {"https://0177.0.0.1/", "127.0.0.1"},
      {"https://2130706433/", "127.0.0.1"},
      {"https://[0:0::1]/", "[::1]"},
      {"https://localhost:443/", "localhost"},
      {"veltrix-desktop://Auth/callback", "Auth"},  // opaque hosts keep their case
  };
  for (const auto& [input, expected] : cases) {
    auto parsed = url::parse(input);
    ASSERT_TRUE(parsed) << input << ": " << parsed.error();
    // hostname leaves out the port, so "localhost:443" compares as "localhost".
    EXPECT_EQ(url::hostname(*parsed), expected) << input;
  }
}

// host carries a port only when it is not the scheme's default. 0443 reads as 443 and is dropped
// for https but kept for http. The origin is "null" for file, for a scheme with an opaque host,
// and for data. A blob takes its inner URL's origin only when that URL is http(s); ftp and a
// nested blob give "null".
TEST(UrlParse, PortsAndOrigins) {
  struct Case {
    std::string input;
    std::string host;
    std::string origin;
  };
  const std::vector<Case> cases = {
      {"https://h.test:443/", "h.test", "https://h.test"},
      {"https://h.test:0443/", "h.test", "https://h.test"},
      {"http://h.test:443/", "h.test:443", "http://h.test:443"},
      {"ws://h.test:80/", "h.test", "ws://h.test"},
      {"ftp://h.test:21/", "h.test", "ftp://h.test"},
      {"file://h.test/x", "h.test", "null"},
      {"veltrix-desktop://auth:80/x", "auth:80", "null"},
      {"blob:https://h.test:8443/uuid", "", "https://h.test:8443"},
      {"blob:ftp://h.test/uuid", "", "null"},
      {"blob:blob:https://h.test/uuid", "", "null"},
      {"data:text/plain,x", "", "null"},
  };
  for (const auto& c : cases) {
    auto parsed = url::parse(c.input);
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(url::host(*parsed), c.host) << c.input;
    EXPECT_EQ(url::origin(*parsed), c.origin) << c.input;
  }
}

// The base has credentials, a port, a query and a fragment, so each case shows which of them a
// relative input keeps.
TEST(UrlParse, RelativeToABase) {
  auto base = url::parse("https://user:pw@h.test:8443/a/b/c?q#f");
  ASSERT_TRUE(base);
  // From /a/b/c, "d" replaces the last segment. Extra ".." segments stop at the root. "%2e" counts
  // as "." and "%2E%2e" as "..", so ./%2e/%2E%2e/d goes /a/b/ → /a/b/ → /a/ → /a/d. A
  // host-relative input drops the credentials and the port, and backslashes act as slashes. An
  // input with its own scheme ignores the base.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "https://user:pw@h.test:8443/a/b/c?q"},
      {"d", "https://user:pw@h.test:8443/a/b/d"},
      {"../../../../d", "https://user:pw@h.test:8443/d"},
      {"./%2e/%2E%2e/d", "https://user:pw@h.test:8443/a/d"},
      {"?x", "https://user:pw@h.test:8443/a/b/c?x"},
      {"#g", "https://user:pw@h.test:8443/a/b/c?q#g"},
      {"//other.test/p", "https://other.test/p"},
      {"\\\\other.test\\p", "https://other.test/p"},
      {"veltrix-desktop://auth/signout", "veltrix-desktop://auth/signout"},
  };
  for (const auto& [input, expected] : cases) {
    auto parsed = url::parse(input, &*base);
    ASSERT_TRUE(parsed) << input << ": " << parsed.error();
    EXPECT_EQ(url::href(*parsed), expected) << input;
  }
}

}  // namespace

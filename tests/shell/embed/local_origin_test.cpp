#include "shell/embed/local_origin.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(LocalOriginTest, RelativeAddressesResolveOnTheLocalOrigin) {
  Context c;
  EXPECT_EQ(resolve_page_url(c, "index.html"), "app://localhost/index.html");
  EXPECT_EQ(resolve_page_url(c, "index.html?view=pet"), "app://localhost/index.html?view=pet");
  EXPECT_EQ(resolve_page_url(c, "/assistant-chat.html"), "app://localhost/assistant-chat.html");
  EXPECT_EQ(resolve_page_url(c, "https://example.org/a"), "https://example.org/a");
  EXPECT_EQ(resolve_page_url(c, "about:blank"), "about:blank");
  c.development = true;
  c.dev_url = "http://localhost:1420/";
  // Relative paths now resolve against the dev server instead of the app origin.
  EXPECT_EQ(resolve_page_url(c, "index.html?view=main"), "http://localhost:1420/index.html?view=main");
}

TEST(LocalOriginTest, OnlyTheLocalOriginIsLocal) {
  Context c;
  struct Case {
    const char* url;
    bool local;
  } cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/", true},
      {"app://localhost/pet/zodod.webp?v=1#x", true},
      {"app://localhost:8080/index.html", false},
      {"app://localhost.example.org/", false},
      {"app://user@localhost/", false},
      {"app://other/", false},
      {"https://localhost/", false},
      {"http://localhost:1420/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& k : cases) EXPECT_EQ(is_local_page(c, k.url), k.local) << k.url;
  c.development = true;
  c.dev_url = "http://localhost:1420/";
  EXPECT_TRUE(is_local_page(c, "http://localhost:1420/index.html"));
  // A different port is a different origin, so the page is not local.
  EXPECT_FALSE(is_local_page(c, "http://localhost:1421/index.html"));
}

}  // namespace
}  // namespace shell

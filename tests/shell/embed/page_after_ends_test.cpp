/*
 * Tests which address a window loads while it waits for repeated ends. Only a load of its own page
 * is sent to the page after ends; other views, a remote address, or a window with no such page
 * load as asked. When the window is not waiting, every address loads unchanged.
 */
#include "shell/embed/page_after_ends.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(PageAfterEndsTest, WhileTheWindowWaitsOnlyItsOwnPageGoesToThePageForRepeatedEnds) {
  const std::string own = "app://localhost/index.html?view=main";
  const std::string after = "app://localhost/index.html?view=main&stopped=1";
  struct Case {
    bool waiting;
    std::string address, page_after_ends, loads;
  };
  const Case cases[] = {
      {true, own, after, after},
      {true, "app://localhost/index.html?view=settings&v=0.6.20&return=local", after,
       "app://localhost/index.html?view=settings&v=0.6.20&return=local"},
      {true, "app://localhost/index.html?view=main&login=1", after, "app://localhost/index.html?view=main&login=1"},
      {true, "https://service.example/desktop-session?access_token=a", after,
       "https://service.example/desktop-session?access_token=a"},
      {true, own, "", own},  // a window without such a page
      {false, own, after, own},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(address_to_load(AfterEndsWait{c.waiting}, c.address, own, c.page_after_ends), c.loads)
        << c.address << " waiting " << c.waiting;
  }
}

}  // namespace
}  // namespace shell

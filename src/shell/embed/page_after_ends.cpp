#include "shell/embed/page_after_ends.h"

#include "platform/url/url.h"

namespace shell {

namespace {

// The address as the URL parser writes it; the text itself when it does not parse.
std::string normalized(std::string_view address) {
  auto parsed = platform::url::parse(address);
  return parsed ? platform::url::href(*parsed) : std::string(address);
}

}  // namespace

std::string address_to_load(const AfterEndsWait& wait, std::string_view address, std::string_view own_page,
                            std::string_view page_after_ends) {
  if (!wait.waiting || page_after_ends.empty() || normalized(address) != normalized(own_page)) {
    return std::string(address);
  }
  return std::string(page_after_ends);
}

}  // namespace shell

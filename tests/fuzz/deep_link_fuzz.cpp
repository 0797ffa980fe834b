// The deep-link event's payload, the launch message a later copy sends and
// the links among launch arguments. Properties: a payload written again from
// its links reads to the same links; a decoded launch encodes to the same
// message, and arguments sent come through as they were; the links among
// arguments are of the scheme, and a start link needs exactly one argument
// besides the program path.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "lib/deep_link_reading.h"
#include "platform/json/value.h"
#include "shell/desktop/deep_link.h"
#include "shell/desktop/single_instance.h"

namespace {

namespace url = platform::url;

void check_links(const std::vector<std::string>& args) {
  const auto links = veltrix::deep_links_from_args(args);
  FUZZ_CHECK(links.size() <= args.size(), "");
  for (const auto& link : links) {
    FUZZ_CHECK(link.scheme == veltrix::LINK_SCHEME, url::href(link));
    FUZZ_CHECK(veltrix::deep_link_route(link) != veltrix::LinkRoute::Skip, url::href(link));
  }
  const auto start = shell::start_links(args, {std::string(veltrix::LINK_SCHEME)});
  FUZZ_CHECK(start.size() <= 1 && (start.empty() || args.size() == 2), "");
  // The start link is the one argument after the program path, which may be a link too.
  if (!start.empty()) FUZZ_CHECK(!links.empty() && links.back() == start[0], url::href(start[0]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);

  // A payload read and written again from the links' serialisations reads
  // to the same links.
  if (const auto urls = veltrix::read_deep_link_payload(text)) {
    platform::json::Value hrefs = platform::json::Value::array();
    for (const auto& link : *urls) hrefs.push_back(url::href(link));
    const std::string payload = platform::json::dump(hrefs);
    const auto again = veltrix::read_deep_link_payload(payload);
    FUZZ_CHECK(again && *again == *urls, payload);
  }

  if (const auto launch = shell::decode_launch(text)) {
    FUZZ_CHECK(!launch->args.empty(), "");
    FUZZ_CHECK(shell::encode_launch(*launch) == text, "");
    check_links(launch->args);
  }

  // The input's lines as an argument list, program path first.
  std::vector<std::string> args{"/usr/bin/veltrix-desktop"};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  check_links(args);
  // Arguments without NUL bytes reach the first copy as they were sent.
  if (text.find('\0') == std::string_view::npos) {
    const shell::Launch launch{args, "/home/u"};
    const std::string message = shell::encode_launch(launch);
    const auto decoded = shell::decode_launch(message);
    FUZZ_CHECK(decoded.has_value() == (message.size() <= shell::MAX_LAUNCH_MESSAGE), "");
    if (decoded) FUZZ_CHECK(decoded->args == launch.args && decoded->cwd == launch.cwd, "");
  }
  return 0;
}

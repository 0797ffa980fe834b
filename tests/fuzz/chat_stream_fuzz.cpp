// The chat service's event stream. Properties: an answer is trimmed and
// never empty; the same stream with CRLF line ends reads the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "assistant/chat_stream.h"
#include "fuzz/fuzz_check.h"
#include "platform/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::text_of(data, size);
  const auto answer = veltrix::parse_chat_stream(body);
  if (answer) {
    FUZZ_CHECK(!answer->text.empty(), "");
    FUZZ_CHECK(platform::text::trim_white_space(answer->text) == answer->text, answer->text);
  }
  std::string crlf;
  crlf.reserve(body.size() * 2);
  for (char c : body) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const auto again = veltrix::parse_chat_stream(crlf);
  FUZZ_CHECK(again.has_value() == answer.has_value(), crlf);
  if (answer) {
    FUZZ_CHECK(again->text == answer->text && again->message_id == answer->message_id, again->text);
  } else {
    FUZZ_CHECK(again.error() == answer.error(), again.error());
  }
  return 0;
}

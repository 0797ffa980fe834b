// The hit regions the pet page reports (the argument `rects`). The input
// is the argument's JSON. Properties: the command's reader and the record
// reader agree; kept rectangles are ordered (left <= right, top <= bottom)
// and take the pointer at their top-left corner; no rectangle is added.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "pet/hit_regions.h"
#include "platform/json/record.h"
#include "shell/command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = platform::json;
  const std::string_view text = fuzz::text_of(data, size);
  const auto value = json::parse(text);
  if (!value) return 0;
  json::Value args = json::Value::object();
  args["rects"] = *value;
  const auto rects = shell::command_arg<std::vector<veltrix::PetHitRegionRect>>("set_pet_hit_regions", args, "rects");
  const auto direct = json::read<std::vector<veltrix::PetHitRegionRect>>(text);
  FUZZ_CHECK(rects.has_value() == direct.has_value(), rects ? direct.error() : rects.error());
  if (!rects) return 0;
  FUZZ_CHECK(json::write(*rects) == json::write(*direct), json::write(*rects));

  for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
    const auto regions = veltrix::to_physical_hit_regions(*rects, scale);
    FUZZ_CHECK(regions.size() <= rects->size(), "");
    for (const auto& r : regions) {
      FUZZ_CHECK(r.left <= r.right && r.top <= r.bottom, json::write(*rects));
      if (r.left < r.right && r.top < r.bottom) {
        FUZZ_CHECK(!veltrix::ignores_cursor_at(regions, r.left, r.top), json::write(*rects));
        const std::vector<veltrix::PhysicalHitRect> one{r};
        FUZZ_CHECK(veltrix::ignores_cursor_at(one, r.right, r.top) && veltrix::ignores_cursor_at(one, r.left, r.bottom),
                   json::write(*rects));
      }
    }
  }
  return 0;
}

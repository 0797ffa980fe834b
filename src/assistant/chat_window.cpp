#include "assistant/chat_window.h"

#include <algorithm>

#include "pet/pet_window.h"

namespace veltrix {

namespace {

std::int32_t i32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
std::int64_t sz(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Moves the chat beside the pet; any failed read leaves it where it is.
void place_beside_pet(const shell::Window& chat, const shell::Window& pet) {
  auto pet_position = pet.outer_position();
  auto pet_size = pet.outer_size();
  auto chat_size = chat.outer_size();
  if (!pet_position || !pet_size || !chat_size) return;
  auto monitor = pet.current_monitor();
  if (!monitor || !*monitor) return;
  (void)chat.set_position(chat_position_beside(*pet_position, *pet_size, *chat_size, **monitor));
}

}  // namespace

shell::WindowAttributes assistant_chat_window_attributes() {
  shell::WindowAttributes a;
  a.label = std::string(ASSISTANT_CHAT_LABEL);
  a.url = "assistant-chat.html";
  a.title = "问 Veltrix";
  a.inner_size = {320, 380};
  a.min_inner_size = shell::LogicalSize{280, 300};
  a.resizable = true;
  a.decorations = false;
  a.visible = false;
  a.always_on_top = true;
  a.always_on_bottom = false;
  a.skip_taskbar = true;
  // A panel of the pet's: tiling window managers float it at its size, beside the pet.
  a.kind = shell::WindowKind::Utility;
  a.transient_for = std::string(PET_LABEL);
  a.shadow = true;
  // Its page is a rounded card on a clear ground: the window is clear where
  // the card is not, and without a compositor cut to the card.
  a.transparent = true;
  a.cut_to_paint = true;
  a.centered = false;
  // Composited: painted directly, a transparent page smears its frames.
  a.compositing = shell::Compositing::On;
  a.left_face = shell::LeftPageFace{"页面已停止运行，请点击“重新打开”重试。", "重新打开"};
  return a;
}

Outcome<void> create_assistant_chat_window(const shell::AppHandle& app) {
  auto built = app.build_window(assistant_chat_window_attributes());
  if (!built) return fail(built.error());
  return {};
}

shell::PhysicalPosition chat_position_beside(shell::PhysicalPosition p, shell::PhysicalSize ps, shell::PhysicalSize cs,
                                             const shell::Monitor& m) {
  std::int64_t right = i32(std::int64_t{p.x} + sz(ps.width) + CHAT_PET_GAP + sz(cs.width));
  std::int64_t monitor_right = i32(std::int64_t{m.position.x} + sz(m.size.width));
  std::int32_t x = right <= monitor_right ? i32(std::int64_t{p.x} + sz(ps.width) + CHAT_PET_GAP)
                                          : i32(std::int64_t{p.x} - sz(cs.width) - CHAT_PET_GAP);
  std::int32_t y = i32(std::int64_t{p.y} + sz(ps.height) - sz(cs.height));
  // Upper bound first, so a chat larger than the monitor ends on its left or top edge.
  x = std::max(std::min(x, i32(monitor_right - sz(cs.width))), m.position.x);
  y = std::max(std::min(y, i32(std::int64_t{m.position.y} + sz(m.size.height) - sz(cs.height))), m.position.y);
  return {x, y};
}

Outcome<void> show_assistant_chat(const shell::AppHandle& app) {
  auto chat = app.get_window(ASSISTANT_CHAT_LABEL);
  if (!chat) {
    if (auto built = create_assistant_chat_window(app); !built) return built;
    chat = shell::Window(app, std::string(ASSISTANT_CHAT_LABEL));
  }
  if (auto pet = app.get_window(PET_LABEL)) {
    place_beside_pet(*chat, *pet);
  } else {
    (void)chat->center();
  }
  if (auto r = chat->show(); !r) return r;
  if (auto r = chat->set_focus(); !r) return r;
  (void)app.emit("veltrix://assistant-chat-opened", platform::json::Value(nullptr));
  return {};
}

}  // namespace veltrix

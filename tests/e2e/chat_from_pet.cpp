/*
 * Drives the chat as a user opens it, on X11 and through the web driver: on_the_pet_page answers
 * the first start's question and leaves the driver on the pet's page, which
 * open_chat_by_clicking_the_pet expects before it shows and clicks the pet, and
 * expect_chat_beside_pet checks the two mapped windows' geometry.
 */
#include "chat_from_pet.h"

#include <gtest/gtest.h>

#include "page_actions.h"
#include "x11_input.h"

namespace e2e {

using namespace std::chrono_literals;

Outcome<void> on_the_pet_page(WebDriver& driver) {
  if (auto answered = answer_pet_question(driver, true); !answered) return answered;
  auto pet = driver.window_with_label("pet");
  if (!pet) return fail(pet.error());
  if (!driver.switch_to(*pet)) return fail("cannot switch to the pet's page");
  return {};
}

Outcome<PetAndChat> open_chat_by_clicking_the_pet(WebDriver& driver, pid_t program) {
  if (driver.invoke("show_pet") != Json({{"ok", nullptr}})) return fail("show_pet failed");
  auto mapped = [](const XWindow& w) { return w.mapped; };
  auto pet = wait_for_window(program, "Veltrix Assistant", mapped, 10s);
  if (!pet) return fail("the pet was not shown");
  auto centre = wait_for(driver, R"JS(
    const r = document.querySelector('.pet-button')?.getBoundingClientRect();
    return r && r.width > 0 ? [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)] : null;
  )JS");
  if (!centre) return fail("the pet's page shows no pet: " + centre.error());
  // The centre comes in page coordinates, so the window's origin is added to get screen
  // coordinates, e.g. pet at x 100 and centre x 40 gives 140.
  const int x = pet->x + (*centre)[0].get<int>(), y = pet->y + (*centre)[1].get<int>();
  move_pointer(x, y);
  // The hit test has made the window take input, and the window manager its frame.
  if (!wait_for_click_through(pet->id, false, 5s)) return fail("the pet did not take the pointer");
  if (!wait_for_pointer_over(pet->id, 5s)) return fail("the pointer is not over the pet");
  click_at(x, y);
  auto chat = wait_for_window(program, "问 Veltrix", mapped, 10s);
  if (!chat) return fail("the chat was not shown");
  return PetAndChat{*pet, *chat};
}

void expect_chat_beside_pet(const PetAndChat& w) {
  // Example: a pet at x 100 and 200 wide puts a chat on its right at x 312; on its left, the
  // chat's own width plus 12 is taken off 100.
  EXPECT_TRUE(w.chat.x == w.pet.x + w.pet.width + 12 || w.chat.x == w.pet.x - w.chat.width - 12)
      << w.chat.x << " beside " << w.pet.x << "+" << w.pet.width;
  EXPECT_EQ(w.chat.y + w.chat.height, w.pet.y + w.pet.height);
}

}  // namespace e2e

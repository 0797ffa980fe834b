#pragma once

// The chat as a user opens it: a click on the pet.

#include <sys/types.h>

#include "webdriver.h"
#include "x11_windows.h"

namespace e2e {

struct PetAndChat {
  XWindow pet, chat;  // as mapped
};

// On a first start: answers the main view's question about the pet with
// yes (until then it would hide the pet again) and leaves the driver on the
// pet's page.
Outcome<void> on_the_pet_page(WebDriver& driver);

// On the pet's page of the driver: shows the pet, clicks it where it draws
// itself once the X server sends the click to it, and waits for the chat
// window to be mapped.
Outcome<PetAndChat> open_chat_by_clicking_the_pet(WebDriver& driver, pid_t program);

// Checks that the chat stands beside the pet: left or right of it with the
// 12 px gap, bottoms aligned.
void expect_chat_beside_pet(const PetAndChat& windows);

}  // namespace e2e

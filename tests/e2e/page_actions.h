#pragma once

// What a user does on a page of the current WebDriver window: wait for it,
// click, type, read.

#include <chrono>
#include <string>

#include "webdriver.h"

namespace e2e {

// Polls a script until it returns something truthy (not null, false or "").
Outcome<Json> wait_for(WebDriver& driver, const std::string& script,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Polls a script until it returns true.
bool wait_until(WebDriver& driver, const std::string& script,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));
// The same with arguments for the script.
bool wait_until(WebDriver& driver, const std::string& script, const Json& args, std::chrono::milliseconds timeout);

Outcome<std::string> element(WebDriver& driver, const std::string& css);
// Types into the element as a keyboard does.
Outcome<void> type_into(WebDriver& driver, const std::string& css, const std::string& text);
Outcome<void> click(WebDriver& driver, const std::string& css);
// Clicks through the page's own element.click(), for a click that navigates,
// opens a window or leads elsewhere: the driver's click command waits for the
// navigation it starts, and that wait can hang. The click runs just after the
// script returns; the caller waits for its effect.
Outcome<void> click_by_script(WebDriver& driver, const std::string& css);
// The element's text, or "" when it is not there.
std::string text_of(WebDriver& driver, const std::string& css);
std::string current_url(WebDriver& driver);

// Waits, on a first start, until the main view has hidden the pet and asks
// about it: it decides once it knows the sign-in, and a wake before that
// would be undone. Leaves the driver on the main window.
Outcome<void> wait_for_first_start_question(WebDriver& driver);

// Opens the main view's sign-in dialog, types the address and the password
// and submits them.
Outcome<void> submit_sign_in(WebDriver& driver, const std::string& email, const std::string& password);

// Answers the main view's first-start question about the pet (until then the
// main view keeps the pet hidden); leaves the driver on the main window.
Outcome<void> answer_pet_question(WebDriver& driver, bool enable);

}  // namespace e2e

/*
 * Drives pages through a WebDriver session. Polling helpers rerun a script every 100 ms until it
 * yields the wanted value or a deadline passes. Element lookups turn a CSS selector into an
 * element id that the value and click commands address. The flows for the first-start question and
 * the sign-in dialog combine these in the order a user would act. Driver errors are passed up as
 * the unexpected side of an Outcome, while the polling helpers that return bool drop them.
 */
#include "page_actions.h"

#include <thread>

namespace e2e {

Outcome<Json> wait_for(WebDriver& driver, const std::string& script, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // Keeps the last reply so a timeout reports what the script returned or why it failed.
  Outcome<Json> last = fail("never ran");
  while (std::chrono::steady_clock::now() < until) {
    last = driver.execute(script);
    // Null, false and the empty string keep polling; a failed run is retried, and any other reply
    // ends the wait.
    if (last && !last->is_null() && *last != false && *last != "") return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail("timed out; last: " + (last ? last->dump() : last.error()));
}

bool wait_until(WebDriver& driver, const std::string& script, std::chrono::milliseconds timeout) {
  // Delegates with an empty argument array.
  return wait_until(driver, script, Json::array(), timeout);
}

bool wait_until(WebDriver& driver, const std::string& script, const Json& args, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    auto r = driver.execute(script, args);
    // Only a reply equal to true ends the wait; script errors and other values are retried until
    // the deadline.
    if (r && *r == true) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

Outcome<std::string> element(WebDriver& driver, const std::string& css) {
  auto r = driver.request("POST", "/element", Json{{"using", "css selector"}, {"value", css}});
  if (!r) return std::unexpected(r.error());
  // The reply is an object whose first member holds the element's id, which later commands put in
  // their paths.
  return r->begin()->get<std::string>();
}

Outcome<void> type_into(WebDriver& driver, const std::string& css, const std::string& text) {
  auto id = element(driver, css);
  if (!id) return std::unexpected(id.error());
  auto r = driver.request("POST", "/element/" + *id + "/value", Json{{"text", text}});
  if (!r) return std::unexpected(r.error());
  return {};
}

Outcome<void> click(WebDriver& driver, const std::string& css) {
  auto id = element(driver, css);
  if (!id) return std::unexpected(id.error());
  // The click command takes an empty JSON object as its body.
  auto r = driver.request("POST", "/element/" + *id + "/click", Json::object());
  if (!r) return std::unexpected(r.error());
  return {};
}

Outcome<void> click_by_script(WebDriver& driver, const std::string& css) {
  // The script checks presence, disabled and layout boxes first, so a failure comes back as a
  // reason. The click is deferred with setTimeout so the script returns before any navigation the
  // click starts.
  auto r = driver.execute(R"JS(
    const e = document.querySelector(arguments[0]);
    if (!e) return 'no element';
    if (e.disabled) return 'disabled';
    if (!e.getClientRects().length) return 'not shown';
    setTimeout(() => e.click(), 0);
    return 'clicked';
  )JS",
                          Json::array({css}));
  if (!r) return std::unexpected(r.error());
  // Any reply other than "clicked", such as "disabled", becomes an error prefixed with the
  // selector.
  if (*r != "clicked") return std::unexpected(css + ": " + r->dump());
  return {};
}

std::string text_of(WebDriver& driver, const std::string& css) {
  auto r = driver.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
                          Json::array({css}));
  // A missing element makes the script return null and so "", the same as an element with no text.
  return r && r->is_string() ? r->get<std::string>() : "";
}

std::string current_url(WebDriver& driver) {
  auto url = driver.request("GET", "/url");
  // A failed request or a non-string reply gives "".
  return url && url->is_string() ? url->get<std::string>() : "";
}

Outcome<void> wait_for_first_start_question(WebDriver& driver) {
  auto main = driver.window_with_label("veltrix");
  if (!main) return std::unexpected(main.error());
  // Switching first makes every later script run in the main window.
  if (auto switched = driver.switch_to(*main); !switched) return switched;
  if (!wait_until(driver, "return !!document.querySelector('.main-pet-onboarding');")) {
    return std::unexpected(std::string("the main view asked nothing about the pet"));
  }
  // The hide comes from an effect of the render that shows the question;
  // effects run before the task after the next frame, and the page's calls
  // reach the program in the order they are made, this answer's after them.
  auto settled = driver.execute(
      "return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(true), 0)));");
  if (!settled) return std::unexpected(settled.error());
  return {};
}

Outcome<void> submit_sign_in(WebDriver& driver, const std::string& email, const std::string& password) {
  // Clicks through the page's own click without an element lookup; a missing button fails the
  // script, and that error is returned.
  auto opened = driver.execute("document.querySelector('.main-account .main-button--primary').click(); return true;");
  if (!opened) return std::unexpected(opened.error());
  if (!wait_until(driver, "return !!document.querySelector('.main-login-card');")) {
    return std::unexpected(std::string("the sign-in dialog did not open"));
  }
  // The address field is the form's first input that is not a password field.
  if (auto typed = type_into(driver, ".main-login-form input:not([type=password])", email); !typed) return typed;
  if (auto typed = type_into(driver, ".main-login-form input[type=password]", password); !typed) return typed;
  auto submitted = driver.execute("document.querySelector('.main-login-form button[type=submit]').click(); return true;");
  if (!submitted) return std::unexpected(submitted.error());
  return {};
}

Outcome<void> answer_pet_question(WebDriver& driver, bool enable) {
  if (auto asked = wait_for_first_start_question(driver); !asked) return asked;
  auto clicked = click(driver, enable ? ".main-onboarding-actions .main-button--primary"
                                      : ".main-onboarding-actions .main-button:not(.main-button--primary)");
  if (!clicked) return clicked;
  // The answer counts as taken once no element with the dialog role remains on the page.
  if (!wait_until(driver, "return !document.querySelector('[role=dialog]');")) {
    return std::unexpected(std::string("the question stayed open"));
  }
  return {};
}

}  // namespace e2e

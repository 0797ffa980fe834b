/*
 * Decides what a window does with frame navigations and new-window requests, and keeps a view's
 * record of user presses that those decisions use up. note_press queues a press in time order, and
 * note_press_handled moves the oldest waiting press into handled. use_press and has_press first
 * drop presses older than CLICK_LIFETIME.
 */
#include "shell/embed/page_decisions.h"

#include "platform/url/url.h"

namespace shell {

FrameNavigationStep frame_navigation_step(const NavigationAnswer& answer, bool user_click, bool guard_ready) {
  // The rule's own answer wins, so a load needs no click.
  if (answer.load) return FrameNavigationStep::Load;
  // An address no frame shows, clicked by the user in whichever frame.
  if (answer.on_frame_click && user_click) return FrameNavigationStep::RefuseAndAct;
  return guard_ready ? FrameNavigationStep::Hold : FrameNavigationStep::Refuse;
}

NewWindowStep new_window_step(std::string_view url, bool user_click, bool window_has_rule,
                              bool system_scope_admits) {
  // A request without an unused click, or from a window without a rule, is dropped before the
  // address is parsed.
  if (!user_click || !window_has_rule) return NewWindowStep::Drop;
  auto parsed = platform::url::parse(url);
  if (!parsed) return NewWindowStep::Drop;
  if (parsed->scheme == "http" || parsed->scheme == "https") return NewWindowStep::AskRule;
  // Mail and phone links; a file, a page's own data or blob, the program's
  // own links and every other scheme do nothing.
  if (parsed->scheme == "mailto" || parsed->scheme == "tel") {
    return system_scope_admits ? NewWindowStep::OpenWithSystem : NewWindowStep::Drop;
  }
  return NewWindowStep::Drop;
}

namespace {

bool alive(std::chrono::steady_clock::time_point press, std::chrono::steady_clock::time_point now) {
  // A press at t is alive up to and including t+5s; at t+5.001s it is dropped.
  return now - press <= CLICK_LIFETIME;
}

void drop_expired(UserPresses& presses, std::chrono::steady_clock::time_point now) {
  while (!presses.waiting.empty() && !alive(presses.waiting.front(), now)) presses.waiting.pop_front();
  if (presses.handled && !alive(*presses.handled, now)) presses.handled.reset();
}

}  // namespace

void note_press(UserPresses& presses, std::chrono::steady_clock::time_point now) {
  presses.waiting.push_back(now);
  // When a 17th press arrives, the oldest is dropped, so waiting never holds more than PRESS_LIMIT
  // (16).
  if (presses.waiting.size() > PRESS_LIMIT) presses.waiting.pop_front();
}

void note_press_handled(UserPresses& presses) {
  if (presses.waiting.empty()) return;
  // Overwrites any earlier handled press, so a press the page handled before and no request used
  // is gone.
  presses.handled = presses.waiting.front();
  presses.waiting.pop_front();
}

bool use_press(UserPresses& presses, std::chrono::steady_clock::time_point now) {
  drop_expired(presses, now);
  // The handled press is used before any waiting one, and each call uses at most one press.
  if (presses.handled) {
    presses.handled.reset();
    return true;
  }
  if (presses.waiting.empty()) return false;
  presses.waiting.pop_front();
  return true;
}

bool has_press(UserPresses& presses, std::chrono::steady_clock::time_point now) {
  drop_expired(presses, now);
  return presses.handled || !presses.waiting.empty();
}

}  // namespace shell

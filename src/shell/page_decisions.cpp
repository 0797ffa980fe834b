/*
 * Turns a page's navigations and new-window requests into steps, and keeps the per-view records of
 * unused presses and gesture navigations those steps consume. Each use_ call removes what it
 * matches, so one press or one activated navigation answers one request.
 */
#include "shell/page_decisions.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/url/url.h"

namespace shell {

FrameNavigationStep frame_navigation_step(const NavigationAnswer& answer, bool user_click, bool guard_ready) {
  // The rule's answer comes first: a navigation it lets load loads with or without a click.
  if (answer.load) return FrameNavigationStep::Load;
  // An address no frame shows, clicked by the user in whichever frame.
  if (answer.on_frame_click && user_click) return FrameNavigationStep::RefuseAndAct;
  return guard_ready ? FrameNavigationStep::Hold : FrameNavigationStep::Refuse;
}

NewWindowStep new_window_step(std::string_view url, bool user_click, bool window_has_rule,
                              bool system_scope_admits) {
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

// Cut at the first '#': "a.html#top" gives "a.html"; an address without one stays whole.
std::string_view without_fragment(std::string_view url) { return url.substr(0, url.find('#')); }

}  // namespace

void note_activated(ActivatedNavigations& navigations, std::string_view url, std::chrono::steady_clock::time_point now) {
  navigations.list.emplace_back(std::string(without_fragment(url)), now);
  // The 17th entry pushes out the oldest, so at most 16 are kept.
  if (navigations.list.size() > ACTIVATED_NAVIGATION_LIMIT) navigations.list.pop_front();
}

bool use_activated(ActivatedNavigations& navigations, std::string_view url, std::chrono::steady_clock::time_point now) {
  auto& list = navigations.list;
  // Entries more than 60 seconds old go first, so an expired match is never used.
  std::erase_if(list, [&](const auto& n) { return now - n.second > ACTIVATED_NAVIGATION_LIFETIME; });
  auto it = std::find_if(list.rbegin(), list.rend(), [&](const auto& n) { return n.first == without_fragment(url); });
  if (it == list.rend()) return false;
  // Turns the reverse iterator into a forward one at the same entry, so only the newest match is
  // removed.
  list.erase(std::next(it).base());
  return true;
}

void note_click(UserClicks& clicks, std::chrono::steady_clock::time_point now) { clicks.unused = now; }

bool use_click(UserClicks& clicks, std::chrono::steady_clock::time_point now) {
  // The press is taken even when it is too old, so an expired one never counts later; one exactly
  // 5 seconds old still counts.
  auto press = std::exchange(clicks.unused, std::nullopt);
  return press && now - *press <= CLICK_LIFETIME;
}

}  // namespace shell

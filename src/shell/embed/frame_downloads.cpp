/*
 * Keeps a window's download evidence in bounded queues and decides whether a download may go on.
 * An offer becomes a claim when the web process names its token within OFFER_LIFETIME, and a
 * frame's response then takes that claim. allow_download uses up whichever it matches first: an
 * allowed frame download, a top-level response or a recent download link. Addresses are compared
 * without their fragment, and each queue drops its oldest entry past FRAME_DOWNLOAD_LIMIT.
 */
#include "shell/embed/frame_downloads.h"

#include <algorithm>
#include <iterator>

#include "platform/url/url.h"

namespace shell {

namespace {

// Everything from the first '#' is dropped, so "a/b#x" becomes "a/b"; an address without '#' stays
// whole.
std::string without_fragment(std::string_view url) { return std::string(url.substr(0, url.find('#'))); }

template <class T>
void push_bounded(std::deque<T>& list, T value) {
  list.push_back(std::move(value));
  // With 16 entries already held, a seventeenth push removes the oldest, so a queue never exceeds
  // the limit.
  if (list.size() > FRAME_DOWNLOAD_LIMIT) list.pop_front();
}

// Takes the latest entry equal to `url`.
bool take_latest(std::deque<std::string>& list, const std::string& url) {
  auto it = std::find(list.rbegin(), list.rend(), url);
  if (it == list.rend()) return false;
  // std::next(it).base() is the forward iterator to the element the reverse iterator points at, so
  // the latest match is the one erased.
  list.erase(std::next(it).base());
  return true;
}

std::string origin_of(std::string_view url) {
  auto parsed = platform::url::parse(url);
  // An unparsable address gives "null", which allow_download refuses for the page and which never
  // equals a parsed page's origin.
  return parsed ? platform::url::origin(*parsed) : "null";
}

// Bytes 0 through 0x20 and DEL count, so spaces, tabs and line breaks are all trimmed.
bool is_space_or_control(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_space_or_control(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space_or_control(s.back())) s.remove_suffix(1);
  return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

void note_offer(FrameDownloads& downloads, std::string token, std::chrono::steady_clock::time_point now) {
  push_bounded(downloads.offered, FrameDownloads::Offer{std::move(token), now});
}

void note_claim(FrameDownloads& downloads, std::string_view url, std::string_view token,
                std::chrono::steady_clock::time_point now) {
  // A redirect of a request that has it already.
  for (auto& [claimed_token, claimed_url] : downloads.claimed) {
    if (claimed_token == token) {
      claimed_url = without_fragment(url);
      return;
    }
  }
  auto& offered = downloads.offered;
  auto it = std::find_if(offered.begin(), offered.end(), [&](const auto& o) { return o.token == token; });
  if (it == offered.end()) return;
  // An offer noted at t is still alive when claimed at t+10s; at t+11s it is dropped without
  // becoming a claim.
  const bool alive = now - it->at <= OFFER_LIFETIME;
  // The offer is erased either way, so a token can be claimed from its offer only once.
  offered.erase(it);
  if (alive) push_bounded(downloads.claimed, std::pair{std::string(token), without_fragment(url)});
}

bool take_claim(FrameDownloads& downloads, std::string_view url) {
  auto& claimed = downloads.claimed;
  const std::string address = without_fragment(url);
  // Searched from the newest, so of two claims for the same address the latest one is used up.
  auto it = std::find_if(claimed.rbegin(), claimed.rend(), [&](const auto& c) { return c.second == address; });
  if (it == claimed.rend()) return false;
  claimed.erase(std::next(it).base());
  return true;
}

void note_allowed(FrameDownloads& downloads, std::string_view url) {
  push_bounded(downloads.allowed, without_fragment(url));
}

void note_top_level_response(FrameDownloads& downloads, std::string_view url) {
  push_bounded(downloads.top_level, without_fragment(url));
}

void note_download_link(FrameDownloads& downloads, std::string_view url, std::chrono::steady_clock::time_point now) {
  push_bounded(downloads.links, std::pair{without_fragment(url), now});
}

bool allow_download(FrameDownloads& downloads, const DownloadFacts& facts, std::chrono::steady_clock::time_point now) {
  const std::string url = without_fragment(facts.url);
  if (take_latest(downloads.allowed, url)) return true;
  // Only the top-level page's navigations are fetched as a document.
  if (facts.fetch_dest == "document" && take_latest(downloads.top_level, url)) return true;
  auto& links = downloads.links;
  // Expired links are purged first, so a click more than LINK_LIFETIME ago cannot match.
  std::erase_if(links, [&](const auto& l) { return now - l.second > LINK_LIFETIME; });
  auto link = std::find_if(links.rbegin(), links.rend(), [&](const auto& l) { return l.first == url; });
  if (link != links.rend()) {
    links.erase(std::next(link).base());
    return true;
  }
  // A download link followed without the frame script seeing it (a script's
  // click on a link outside the document): only the top-level page's own,
  // as its referrer or the blob's origin tells. A data: address tells nothing.
  if (!facts.fetch_dest.empty()) return false;
  const std::string page = origin_of(facts.page);
  if (page == "null") return false;
  // A blob address is allowed only when its own origin equals the page's; other addresses need a
  // referrer from the page's origin.
  if (url.starts_with("blob:")) return origin_of(url) == page;
  return !facts.referrer.empty() && origin_of(facts.referrer) == page;
}

bool is_attachment(const std::vector<std::string>& dispositions) {
  for (const auto& value : dispositions) {
    std::string_view rest = value;
    while (true) {
      auto comma = rest.find(',');
      std::string_view element = rest.substr(0, comma);
      // Each comma-separated element is cut at its first ';' and trimmed, so " Attachment ;
      // filename=x" matches while "inline" does not.
      if (equals_ignoring_case(trimmed(element.substr(0, element.find(';'))), "attachment")) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return false;
}

}  // namespace shell

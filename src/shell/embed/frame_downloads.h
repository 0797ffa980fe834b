#pragma once

// Which downloads of a window that downloads may ask the user where to save
// them. The shell decides each one itself, whatever made the engine download:
// a frame's response downloads only when the frame's own navigation carried
// the user's press, and any download the shell did not allow is cancelled
// without a question.
//
// A navigation with the user's gesture gets an activation, a token handed to
// the view's web process before the navigation goes on. The web process
// extension gives it to the request of that navigation only when the frame
// that started it (told by the request's referrer) holds the user's
// activation itself, and says so (a claim); its redirects keep it. The
// navigation's response uses it up, whether it downloads or not, so no later
// navigation to the same address, nor another frame's, has it.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

struct FrameDownloads {
  struct Offer {
    std::string token;
    std::chrono::steady_clock::time_point at;
  };
  std::deque<Offer> offered;
  // (token, address) of requests that carry an activation.
  std::deque<std::pair<std::string, std::string>> claimed;
  // Addresses of frames' responses the shell lets download.
  std::deque<std::string> allowed;
  // Addresses of the top-level page's responses, whose downloads are the engine's to decide.
  std::deque<std::string> top_level;
  // Download links that the frame script let a click follow, and what the
  // user's context menu was opened on.
  std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> links;
};

// How many entries of each kind a window keeps (the oldest goes first).
inline constexpr std::size_t FRAME_DOWNLOAD_LIMIT = 16;
// How long an activation waits for its request, and a download link's
// click for its download.
inline constexpr std::chrono::seconds OFFER_LIFETIME{10};
inline constexpr std::chrono::seconds LINK_LIFETIME{10};

void note_offer(FrameDownloads& downloads, std::string token, std::chrono::steady_clock::time_point now);
// The web process gave the activation to a request for `url` (again on
// each redirect); a token that was not offered, or whose offer expired, is
// ignored.
void note_claim(FrameDownloads& downloads, std::string_view url, std::string_view token,
                std::chrono::steady_clock::time_point now);
// A frame's response for `url`: true when its navigation carried an
// activation, which is used up.
bool take_claim(FrameDownloads& downloads, std::string_view url);

void note_allowed(FrameDownloads& downloads, std::string_view url);
void note_top_level_response(FrameDownloads& downloads, std::string_view url);
void note_download_link(FrameDownloads& downloads, std::string_view url, std::chrono::steady_clock::time_point now);

// What a download says of itself when it starts.
struct DownloadFacts {
  std::string url;
  std::string fetch_dest;  // the request's Sec-Fetch-Dest; empty for a download link's
  std::string referrer;    // the request's Referer, if any
  std::string page;        // the address the view's top-level page shows
};

// Whether a download may ask: a frame's response the shell allowed, the
// top-level page's own response, a download link the frame script let
// through, or a download link of the top-level page's own (its referrer or
// blob origin is the page's). Uses up what it matched.
bool allow_download(FrameDownloads& downloads, const DownloadFacts& facts, std::chrono::steady_clock::time_point now);

// Whether one of the response's Content-Disposition values (each header of
// that name, and each comma-separated element of one) has the disposition
// type "attachment", however it is padded or cased: the engine's own reading
// may skip bytes that others keep.
bool is_attachment(const std::vector<std::string>& dispositions);

}  // namespace shell

/*
 * Tests the records that decide whether a download may start from a page or a frame inside it. A
 * FrameDownloads value gathers offers, claims, allowed addresses, top-level responses and clicked
 * download links, each with a time, and take_claim and allow_download then read and use them up.
 * Explicit times let the tests step past OFFER_LIFETIME and LINK_LIFETIME without waiting.
 * is_attachment is tested on its own as a reader of Content-Disposition values.
 */
#include "shell/embed/frame_downloads.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(FrameDownloadsTest, AnActivationBelongsToTheRequestThatClaimedItAndEndsWithItsResponse) {
  FrameDownloads d;
  const auto t = steady_clock::now();
  // An offer holds only a token; no address has it until a request claims it.
  note_offer(d, "token-1", t);
  // Never claimed: a response to the address has none.
  EXPECT_FALSE(take_claim(d, "https://ad.example/file.pdf"));
  // The claim arrives 5 ms after the offer, inside its lifetime, so this address now holds it.
  note_claim(d, "https://ad.example/file.pdf", "token-1", t + milliseconds(5));
  // Claimed once only, and a guessed token claims nothing.
  note_claim(d, "https://ad.example/other.pdf", "token-2", t + milliseconds(5));
  EXPECT_FALSE(take_claim(d, "https://ad.example/other.pdf"));
  // A redirect moves it along; the address it came from has it no more.
  note_claim(d, "https://ad.example/moved.pdf#page=2", "token-1", t + milliseconds(6));
  EXPECT_FALSE(take_claim(d, "https://ad.example/file.pdf"));
  EXPECT_TRUE(take_claim(d, "https://ad.example/moved.pdf"));
  // Used up: a later navigation to the same address has none.
  EXPECT_FALSE(take_claim(d, "https://ad.example/moved.pdf"));
  // An offer whose request never came expires.
  note_offer(d, "token-3", t);
  // One millisecond past the offer's lifetime, even the right token claims nothing.
  note_claim(d, "https://ad.example/late.pdf", "token-3", t + OFFER_LIFETIME + milliseconds(1));
  EXPECT_FALSE(take_claim(d, "https://ad.example/late.pdf"));
}

TEST(FrameDownloadsTest, OnlyADownloadTheShellAllowedOrThePagesOwnAsks) {
  const std::string page = "https://service.example/workspace";
  struct Case {
    const char* what;
    DownloadFacts facts;
    bool allowed;
    bool once = false;  // what it matched is used up
  };
  const Case cases[] = {
      {"a frame's response the shell allowed", {"https://ad.example/allowed.pdf", "iframe", "https://ad.example/", page}, true, true},
      {"a frame's response it did not", {"https://ad.example/other.pdf", "iframe", "https://ad.example/", page}, false},
      {"the top-level page's response", {"https://service.example/report.pdf", "document", page, page}, true, true},
      {"a frame's response to an address the page loaded",
       {"https://service.example/report.pdf", "iframe", page, page},
       false},
      {"a link the frame script let through", {"https://ad.example/clicked.bin", "", "https://ad.example/", page}, true, true},
      {"the page's own download link", {"https://service.example/own.bin", "", page, page}, true},
      {"the page's own link to another host", {"https://files.example/own.bin", "", "https://service.example/", page},
       true},
      {"a frame's link the script never saw", {"https://ad.example/unseen.bin", "", "https://ad.example/ad", page}, false},
      {"a link without a referrer", {"https://service.example/own.bin", "", "", page}, false},
      {"the page's own blob", {"blob:https://service.example/1e8f", "", "", page}, true},
      {"a frame's blob", {"blob:https://ad.example/1e8f", "", "", page}, false},
      {"a data address", {"data:text/plain,hello", "", "", page}, false},
      {"a page of no origin", {"blob:null/1e8f", "", "", "about:blank"}, false},
  };
  // Each case starts from a fresh FrameDownloads with the same records, because a case that
  // matches uses up what it matched.
  for (const auto& c : cases) {
    FrameDownloads d;
    const auto t = steady_clock::now();
    note_allowed(d, "https://ad.example/allowed.pdf");
    note_top_level_response(d, "https://service.example/report.pdf");
    // The recorded link has a fragment and the case asks without one, so the fragment does not
    // stop the match.
    note_download_link(d, "https://ad.example/clicked.bin#x", t);
    // Decisions are made 1 ms after the records were made, within every lifetime.
    EXPECT_EQ(allow_download(d, c.facts, t + milliseconds(1)), c.allowed) << c.what;
    // A case marked once must be refused when asked a second time, which shows the matched record
    // was used up.
    if (c.once) {
      EXPECT_FALSE(allow_download(d, c.facts, t + milliseconds(2))) << c.what << ", again";
    }
  }
  FrameDownloads d;
  const auto t = steady_clock::now();
  // A fresh value holds only this link, so the refusal below comes from its age alone.
  note_download_link(d, "https://ad.example/clicked.bin", t);
  EXPECT_FALSE(allow_download(d, {"https://ad.example/clicked.bin", "", "https://ad.example/", page},
                              t + LINK_LIFETIME + milliseconds(1)))
      << "a link's click long ago";
}

TEST(FrameDownloadsTest, AnAttachmentIsReadHoweverItsHeaderIsWritten) {
  struct Case {
    std::vector<std::string> values;
    bool attachment;
  };
  // Leading form feed, vertical tab and tab are skipped, and case, parameters, several header
  // values and comma lists are all accepted; the word inside a quoted filename, or as the start of
  // a longer token, does not count.
  const Case cases[] = {
      {{"attachment; filename=\"x.pdf\""}, true},
      {{"\x0c" "attachment; filename=\"x.pdf\""}, true},
      {{"\x0b" "attachment; filename=\"x.pdf\""}, true},
      {{"\t attachment ; filename=x.pdf"}, true},
      {{"ATTACHMENT; filename=x.pdf"}, true},
      {{"attachment"}, true},
      {{"attachment; filename*=UTF-8''x.pdf"}, true},
      {{"inline", "attachment; filename=x.pdf"}, true},
      {{"inline, attachment; filename=x.pdf"}, true},
      {{"inline; filename=\"x.pdf\""}, false},
      {{"inline; filename=\"attachment\""}, false},
      {{"inline; filename=\"a, attachment\""}, false},
      {{"attachments"}, false},
      {{""}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_attachment(c.values), c.attachment) << (c.values.empty() ? "(none)" : c.values.front());
  }
}

}  // namespace
}  // namespace shell

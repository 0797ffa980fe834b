/*
 * Holds the fixed list of case statuses and the ordered stages of the moving case. Each status
 * carries a code, English and Chinese titles and texts, and two flags. find_status scans the list
 * for a code and returns a pointer into the static array, which stays valid for the whole run, or
 * null for an unknown code. moving_stages gives the stage codes in order.
 */
#include "statuses.h"

#include <array>

namespace demo {

namespace {

constexpr std::array kStatuses{
    CaseStatus{"received", "Case Was Received", "已收到案件",
               "We received your case and mailed you a receipt notice. We will tell you if we need anything else.",
               "我们已收到您的案件并寄出收据通知。如需补充材料，我们会通知您。", false, false},
    CaseStatus{"biometrics_fee", "Fingerprint Fee Was Received", "已收到指纹费",
               "We received your biometrics fee and will schedule your biometrics appointment.",
               "我们已收到您的生物信息采集费用，将为您安排采集预约。", false, false},
    CaseStatus{"actively_reviewed", "Case Is Being Actively Reviewed", "案件正在积极审理中",
               "An officer is reviewing your case. We will tell you when we make a decision.",
               "审理官正在审查您的案件，作出决定后我们会通知您。", false, false},
    CaseStatus{"interview_scheduled", "Interview Was Scheduled", "已安排面谈",
               "We scheduled an interview and mailed you a notice with its date, time and place.",
               "我们已安排面谈，并寄出写明日期、时间和地点的通知。", false, false},
    CaseStatus{"rfe_sent", "Request for Additional Evidence Was Sent", "已发出补件通知",
               "We mailed you a request for additional evidence. Please answer it by the date it gives.",
               "我们已寄出补充证据请求，请在通知所写的期限前回复。", false, false},
    CaseStatus{"approved", "Case Was Approved", "案件已获批准",
               "We approved your case and mailed you an approval notice.", "您的案件已获批准，批准通知已寄出。", false, true},
    CaseStatus{"card_produced", "New Card Is Being Produced", "新卡正在制作",
               "We ordered your new card and will mail it to the address you gave us.",
               "我们已下单制作您的新卡，制作完成后将寄往您提供的地址。", false, true},
    CaseStatus{"card_mailed", "Card Was Mailed To Me", "卡片已寄出",
               "We mailed your card to the address you gave us.", "您的卡片已寄往您提供的地址。", true, true},
};

// Lists six of the eight codes in order, leaving out interview_scheduled and rfe_sent; each one is
// a code found in kStatuses.
constexpr std::array<std::string_view, 6> kMovingStages{"received",      "biometrics_fee", "actively_reviewed",
                                                         "approved",      "card_produced",  "card_mailed"};

}  // namespace

// Scans all eight entries in turn and compares codes exactly, so letter case matters.
const CaseStatus* find_status(std::string_view code) {
  for (const auto& status : kStatuses) {
    if (status.code == code) return &status;
  }
  return nullptr;
}

std::span<const std::string_view> moving_stages() { return kMovingStages; }

}  // namespace demo

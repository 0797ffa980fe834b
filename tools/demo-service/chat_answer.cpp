/*
 * Builds the assistant's Markdown answer from the asker's own cases and splits it into pieces for
 * streaming. compose_answer picks one of three shapes. A receipt number in the question gets that
 * case through describe, or a notice plus the table when the number is not the asker's. A question
 * about changes gets the most recently changed case, and anything else gets a count and table_of.
 * Status texts come from find_status, with the raw code shown when it is unknown.
 */
#include "chat_answer.h"

#include <algorithm>
#include <regex>

#include "statuses.h"

namespace demo {

namespace {

// Escapes pipes and flattens line breaks, so a value cannot end or split a Markdown table row.
std::string cell(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n' || c == '\r') out += ' ';
    else out.push_back(c);
  }
  return out;
}

// Only ASCII letters change, so the bytes of multibyte UTF-8 characters pass through intact.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string status_zh(const UserCase& c) {
  const CaseStatus* s = find_status(c.status_code);
  return s ? std::string(s->text_zh) + "（" + std::string(s->text) + "）" : c.status_code;
}

// The first ten characters of an ISO-style timestamp are its date; a shorter string is returned
// whole.
std::string date_part(const std::string& timestamp) { return timestamp.substr(0, 10); }

std::string describe(const UserCase& c) {
  const CaseStatus* s = find_status(c.status_code);
  std::string out = "**" + c.receipt_number + "**";
  // The nickname is shown only together with a form type.
  if (c.form_type) out += "（" + *c.form_type + (c.nickname ? " · " + *c.nickname : "") + "）";
  out += "\n\n- 当前状态：" + status_zh(c) + "\n- 最近变化：" + date_part(c.last_changed_at);
  if (c.received_date) out += "\n- 受理日期：" + *c.received_date;
  if (c.beneficiary) out += "\n- 受益人：" + *c.beneficiary;
  if (s) out += "\n\n" + std::string(s->detail_zh);
  return out;
}

std::string table_of(const std::vector<UserCase>& cases) {
  std::string out = "| 回执号 | 表格 | 备注 | 当前状态 | 最近变化 |\n| --- | --- | --- | --- | --- |\n";
  for (const auto& c : cases) {
    out += "| " + c.receipt_number + " | " + cell(c.form_type.value_or("—")) + " | " +
           cell(c.nickname.value_or("—")) + " | " + cell(status_zh(c)) + " | " + date_part(c.last_changed_at) + " |\n";
  }
  return out;
}

}  // namespace

std::string compose_answer(std::string_view question, const std::vector<UserCase>& cases) {
  if (cases.empty()) {
    return "你的账户里还没有案件。在 Veltrix 工作台添加回执号后，我就能帮你解读它们的状态。";
  }
  // Letters of either case match, so "abc1234567890" is found and uppercased to ABC1234567890
  // before the comparison; only the first match in the question counts.
  static const std::regex receipt("[A-Za-z]{3}[0-9]{10}");
  const std::string text(question);
  std::smatch match;
  if (std::regex_search(text, match, receipt)) {
    const std::string number = upper_ascii(match.str());
    for (const auto& c : cases) {
      if (c.receipt_number == number) return "这是你的案件 " + describe(c);
    }
    return "回执号 **" + number + "** 不在你的案件列表里。你目前关注的案件如下：\n\n" + table_of(cases);
  }
  // A byte-level search finds the UTF-8 keywords directly, and the English word is matched in any
  // case.
  const bool about_changes = text.find("变") != std::string::npos || text.find("最近") != std::string::npos ||
                             text.find("更新") != std::string::npos || upper_ascii(text).find("CHANGE") != std::string::npos;
  if (about_changes) {
    // Timestamps of one format compare as text in time order, and ties keep the first such case;
    // cases is non-empty here because of the early return.
    const auto latest = std::max_element(cases.begin(), cases.end(), [](const UserCase& a, const UserCase& b) {
      return a.last_changed_at < b.last_changed_at;
    });
    return "最近有变化的是 " + describe(*latest) + "\n\n全部案件：\n\n" + table_of(cases);
  }
  // Still in progress: not decided yet (an approved case, or one whose card
  // is made or mailed, is not).
  std::size_t open = 0;
  for (const auto& c : cases) {
    const CaseStatus* s = find_status(c.status_code);
    // A status missing from the table counts as still in progress.
    if (!(s && s->decided)) ++open;
  }
  return "你共有 " + std::to_string(cases.size()) + " 个案件，其中 " + std::to_string(open) +
         " 个仍在办理中：\n\n" + table_of(cases) +
         "\n可以问我某个回执号的详情，或者问“最近有什么变化”。";
}

std::vector<std::string> answer_pieces(const std::string& answer, std::size_t piece_bytes) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < answer.size()) {
    // For example, with piece_bytes 48 and an answer of "ab" followed by 3-byte characters, byte
    // 48 falls inside the character starting at byte 47, so end moves to 50 and the piece holds 50
    // bytes.
    std::size_t end = std::min(answer.size(), start + piece_bytes);
    // Continuation bytes (10xxxxxx) stay with their character.
    while (end < answer.size() && (static_cast<unsigned char>(answer[end]) & 0xC0) == 0x80) ++end;
    pieces.push_back(answer.substr(start, end - start));
    start = end;
  }
  return pieces;
}

}  // namespace demo

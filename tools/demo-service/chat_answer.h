#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cases.h"

namespace demo {

// The assistant's answer to a question, in Markdown, built from the asker's
// own cases with their current statuses, as the workspace shows them: one
// case in detail when the question names its receipt number, the most
// recent change when it asks about changes, else a table of every case and
// how many are still in progress.
std::string compose_answer(std::string_view question, const std::vector<UserCase>& cases);

// The answer cut into the pieces it is streamed in (whole UTF-8 characters).
std::vector<std::string> answer_pieces(const std::string& answer, std::size_t piece_bytes);

}  // namespace demo

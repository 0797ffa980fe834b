#pragma once

#include <expected>
#include <string>

// A result or the user-facing text of why there is none.
template <class T>
using Outcome = std::expected<T, std::string>;

// A failure text as an Outcome of any type.
inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

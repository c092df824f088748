#pragma once

#include <optional>
#include <utility>

#include "common/json.h"
#include "common/result.h"
#include "common/text_spool.h"

namespace keyfold {

// What a request answers on success: a JSON value, or the compact JSON text of its value
// written already into a spool. The listing of every reservation runs to megabytes: written
// once, it goes from the spool to the answer line without ever being held as a value or a
// string. Whoever writes a spool writes valid UTF-8 JSON text into it.
struct ActionAnswer {
  ActionAnswer(Json answer) : value(std::move(answer)) {}
  ActionAnswer(TextSpool text) : written(std::move(text)) {}

  Json value;                         // unless `written` holds the answer
  std::optional<TextSpool> written;
};

// An action's value answer (or its failure) as an ActionAnswer.
inline Result<ActionAnswer> to_action_answer(Result<Json> outcome) {
  if (!outcome.ok()) return std::move(outcome).take_error();
  return ActionAnswer(std::move(outcome).value());
}

}  // namespace keyfold

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace keyfold {

// One reply envelope on its way to the host. A built envelope is owned and moves along, never
// copied: load_data's reply is tens of megabytes. A prepared one points to static text, so
// handing it over needs no memory at all (it is the reply for memory that ran out).
class ReplyEnvelope {
 public:
  ReplyEnvelope() noexcept = default;
  // Only from an rvalue: a built envelope is handed over, not copied.
  ReplyEnvelope(std::string&& built) noexcept : built_(std::move(built)) {}

  // `text` lives as long as the program and a NUL follows it (command_reply.h's prepared
  // failure envelopes).
  static ReplyEnvelope prepared(std::string_view text) noexcept {
    ReplyEnvelope envelope;
    envelope.prepared_ = text;
    return envelope;
  }

  std::string_view text() const noexcept { return is_prepared() ? prepared_ : std::string_view(built_); }
  // The text followed by a NUL, for C APIs.
  const char* c_str() const noexcept { return is_prepared() ? prepared_.data() : built_.c_str(); }

  // The text as a string of its own: a built envelope moves out, prepared text is copied.
  std::string into_string() && { return is_prepared() ? std::string(prepared_) : std::move(built_); }

 private:
  bool is_prepared() const noexcept { return prepared_.data() != nullptr; }

  std::string built_;
  std::string_view prepared_;
};

// A host keeps an envelope by moving it, whichever kind it is: nothing to allocate, nothing
// that throws.
static_assert(std::is_nothrow_move_constructible_v<ReplyEnvelope> && std::is_nothrow_move_assignable_v<ReplyEnvelope>);

// Receives one reply envelope, exactly once per handled request (invoke_handler.h).
using ReplyCallback = std::function<void(ReplyEnvelope envelope)>;

}  // namespace keyfold

#include "lib/bridge/bridge_arguments.h"

#include <optional>
#include <utility>

#include "lib/bridge/byte_array_text.h"

namespace keyfold {
namespace {

using TakenArrays = std::vector<std::optional<std::vector<std::uint8_t>>>;

// Hands every event to the value builder, except the elements of an array that sits directly
// under the message's "args" object while they are all integers 0 to 255: those go into a byte
// buffer. The first element of another kind hands the buffered bytes on as JSON integers and
// the rest of the array follows as JSON, so the reader of that argument sees what it was sent.
// Reading the rest of a message whose byte arrays were read out of its text, each such array
// (there "[]") gets back its bytes.
class MessageReader final : public JsonEventHandler {
 public:
  MessageReader(BridgeArguments& arguments, TakenArrays* taken) : arguments_(arguments), taken_(taken) {}

  Status on_null() override { return scalar([&] { return values_.on_null(); }); }
  Status on_boolean(bool value) override { return scalar([&] { return values_.on_boolean(value); }); }
  Status on_integer(std::int64_t value) override { return scalar([&] { return values_.on_integer(value); }); }
  Status on_unsigned(std::uint64_t value) override {
    if (collecting_ && value <= 255) {
      bytes_.push_back(static_cast<std::uint8_t>(value));
      return success();
    }
    return scalar([&] { return values_.on_unsigned(value); });
  }
  Status on_float(double value, std::string_view literal) override {
    return scalar([&] { return values_.on_float(value, literal); });
  }
  Status on_string(std::string& value) override { return scalar([&] { return values_.on_string(value); }); }

  Status on_start_object() override {
    KF_TRY(hand_on_bytes());
    ++depth_;
    if (depth_ == 2 && top_key_ == "args") in_arguments_ = true;
    return values_.on_start_object();
  }
  Status on_key(std::string& key) override {
    if (depth_ == 1) {
      top_key_ = key;
      // "args" given twice: only the last one's bytes count.
      if (key == "args") arguments_.byte_arrays.clear();
    }
    if (depth_ == 2 && in_arguments_) {
      // A key given twice keeps its last value, bytes or not.
      arguments_.byte_arrays.erase(key);
      argument_key_ = key;
    }
    return values_.on_key(key);
  }
  Status on_end_object() override {
    if (depth_ == 2) in_arguments_ = false;
    --depth_;
    return values_.on_end_object();
  }
  Status on_start_array() override {
    KF_TRY(hand_on_bytes());
    ++depth_;
    if (depth_ == 3 && in_arguments_) {
      collecting_ = true;
      bytes_.clear();
      if (taken_ != nullptr) {
        const std::size_t index = argument_arrays_++;
        if (index < taken_->size() && (*taken_)[index]) bytes_ = std::move(*(*taken_)[index]);
      }
      return success();
    }
    return values_.on_start_array();
  }
  Status on_end_array() override {
    --depth_;
    if (collecting_) {
      collecting_ = false;
      arguments_.byte_arrays.insert_or_assign(argument_key_, std::move(bytes_));
      bytes_ = {};
      KF_TRY(values_.on_start_array());
    }
    return values_.on_end_array();
  }

  Json take() { return values_.take(); }
  // Whether the arrays read met one to one the arrays read out of the text.
  bool met_every_taken_array() const { return taken_ == nullptr || argument_arrays_ == taken_->size(); }

 private:
  template <class Event>
  Status scalar(Event event) {
    KF_TRY(hand_on_bytes());
    return event();
  }

  // The array turned out not to be bytes: it continues as JSON from here.
  Status hand_on_bytes() {
    if (!collecting_) return success();
    collecting_ = false;
    KF_TRY(values_.on_start_array());
    for (std::uint8_t byte : bytes_) KF_TRY(values_.on_unsigned(byte));
    bytes_.clear();
    return success();
  }

  BridgeArguments& arguments_;
  TakenArrays* taken_;
  std::size_t argument_arrays_ = 0;
  JsonValueBuilder values_;
  std::size_t depth_ = 0;
  std::string top_key_;
  std::string argument_key_;
  bool in_arguments_ = false;
  bool collecting_ = false;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

const Json* BridgeArguments::find(std::string_view key) const {
  if (!object.is_object()) return nullptr;
  auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

const std::vector<std::uint8_t>* BridgeArguments::bytes(std::string_view key) const {
  auto found = byte_arrays.find(key);
  return found == byte_arrays.end() ? nullptr : &found->second;
}

std::optional<std::vector<std::uint8_t>> BridgeArguments::take_bytes(std::string_view key) {
  auto found = byte_arrays.find(key);
  if (found == byte_arrays.end()) return std::nullopt;
  std::vector<std::uint8_t> bytes = std::move(found->second);
  byte_arrays.erase(found);
  return bytes;
}

Json bytes_as_json(const std::vector<std::uint8_t>& bytes) {
  Json array = Json::array();
  array.get_ref<Json::array_t&>().reserve(bytes.size());
  for (std::uint8_t byte : bytes) array.push_back(Json(static_cast<std::uint64_t>(byte)));
  return array;
}

namespace {

// The message as read: "args" moved out into the arguments.
BridgeMessage finish_message(BridgeMessage& read, MessageReader& reader) {
  read.message = reader.take();
  if (read.message.is_object()) {
    if (auto found = read.message.find("args"); found != read.message.end()) {
      read.arguments.object = std::move(*found);
      read.message.erase(found);
    }
  }
  // Bytes were taken only from an "args" object; anything else under "args" is not.
  if (!read.arguments.object.is_object()) read.arguments.byte_arrays.clear();
  return std::move(read);
}

}  // namespace

Result<BridgeMessage> read_bridge_message(std::string_view text) {
  if (std::optional<TakenByteArrays> taken = take_out_byte_arrays(text)) {
    BridgeMessage read;
    MessageReader reader(read.arguments, &taken->arrays);
    if (read_json_events(taken->rest, reader).ok() && reader.met_every_taken_array()) {
      return finish_message(read, reader);
    }
    // A failure is read again from the whole text, for its own message and position.
  }
  BridgeMessage read;
  MessageReader reader(read.arguments, nullptr);
  KF_TRY(read_json_events(text, reader));
  return finish_message(read, reader);
}

}  // namespace keyfold

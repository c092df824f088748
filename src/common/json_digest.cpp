#include "common/json_digest.h"

#include <string_view>

#include "common/sha256.h"

namespace keyfold {
namespace {

constexpr std::size_t piece = 64 * 1024;

class DigestWriter {
 public:
  void write(const Json& value) {
    switch (value.type()) {
      case Json::value_t::string:
        write_string(value.get_ref<const std::string&>());
        break;
      case Json::value_t::array: {
        buffer_.push_back('[');
        bool first = true;
        for (const Json& element : value) {
          if (!first) buffer_.push_back(',');
          first = false;
          write(element);
        }
        buffer_.push_back(']');
        break;
      }
      case Json::value_t::object: {
        buffer_.push_back('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
          if (!first) buffer_.push_back(',');
          first = false;
          write_string(it.key());
          buffer_.push_back(':');
          write(it.value());
        }
        buffer_.push_back('}');
        break;
      }
      default:
        // Numbers, literals and written text: the canonical writer's own form.
        append_json(buffer_, value);
    }
    flush_when_full();
  }

  std::string finish() {
    hasher_.update(buffer_);
    return to_lower_hex(hasher_.finish());
  }

 private:
  // A long text is escaped a piece at a time: each piece is written as a JSON string of its
  // own, and the quotation marks between two pieces are left out.
  void write_string(std::string_view text) {
    buffer_.push_back('"');
    do {
      const std::string_view part = text.substr(0, piece);
      const std::size_t start = buffer_.size();
      append_json_string(buffer_, part);
      buffer_.erase(start, 1);
      buffer_.pop_back();
      text.remove_prefix(part.size());
      flush_when_full();
    } while (!text.empty());
    buffer_.push_back('"');
  }

  void flush_when_full() {
    if (buffer_.size() < piece) return;
    hasher_.update(buffer_);
    buffer_.clear();
  }

  Sha256Hasher hasher_;
  std::string buffer_;
};

}  // namespace

std::string json_sha256_hex(const Json& value) {
  DigestWriter writer;
  writer.write(value);
  return writer.finish();
}

}  // namespace keyfold

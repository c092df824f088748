// The command bridge with PDF-sized byte arrays: the page's message read, the bytes taken as an
// argument and written back as a reply, beside the floor of a JSON reader that does nothing
// with what it reads, and beside the generic path (a JSON value per element).

#include <benchmark/benchmark.h>

#include <string>

#include "common/json.h"
#include "lib/bridge/bridge_arguments.h"
#include "lib/bridge/command_table.h"
#include "lib/bridge/invoke_handler.h"

namespace {

using namespace keyfold;

// Replies with the byte-array argument "bytes" unchanged, so each timed round costs only reading
// the array in and writing it back out as a reply.
Result<ReplyValue> echo_bytes(const CommandCall& call) { return reply_bytes(call.arguments().bytes("bytes")); }

// Both bridge benchmarks invoke this one row: a single argument "bytes" of kind byte_array, run on
// the main thread and handled by echo_bytes. Only the way the arguments were read differs between
// them.
const CommandDefinition echo_row{"echo_bytes", false, {{"bytes", ArgumentKind::byte_array}}, CommandRuns::main_thread,
                                 echo_bytes};

// Produces {"cmd":"echo_bytes","args":{"bytes":[...]}} with `size` decimal elements, each
// (i*131+7)%256. For example, i=0 gives 7, i=1 gives 138 and i=2 gives 269%256=13, so the values
// spread over 0..255 and take one to three digits.
std::string message_with_bytes(std::size_t size) {
  std::string message = R"({"cmd":"echo_bytes","args":{"bytes":[)";
  for (std::size_t i = 0; i < size; ++i) {
    // A comma goes before every element but the first, so a size of 0 yields an empty array.
    if (i != 0) message += ',';
    message += std::to_string((i * 131 + 7) % 256);
  }
  message += "]}}";
  return message;
}

void BM_EchoPdfBytesThroughTheBridge(benchmark::State& state) {
  // The message is built once, before the loop, so its construction is never timed.
  const std::string message = message_with_bytes(static_cast<std::size_t>(state.range(0)));
  CommandContext context;
  for (auto _ : state) {
    // Parses the whole message, then moves its arguments into invoke_definition. The reply
    // callback turns the envelope into text, kept in `envelope` for DoNotOptimize.
    Result<BridgeMessage> read = read_bridge_message(message);
    std::string envelope;
    invoke_definition(context, echo_row, std::move(read.value().arguments),
                      [&](ReplyEnvelope reply) { envelope = std::move(reply).into_string(); });
    benchmark::DoNotOptimize(envelope);
  }
  // Counts the message's text length rather than the element count, so the reported rate is in
  // JSON bytes read.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_EchoPdfBytesThroughTheBridge)->Arg(1 << 20)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

void BM_EchoThroughAJsonValuePerByte(benchmark::State& state) {
  const std::string message = message_with_bytes(static_cast<std::size_t>(state.range(0)));
  CommandContext context;
  for (auto _ : state) {
    // The generic path: parse_json builds a full Json tree with one value per array element, and
    // only its "args" member is moved on to the same row.
    Result<Json> parsed = parse_json(message);
    std::string envelope;
    invoke_definition(context, echo_row, std::move(parsed.value()["args"]),
                      [&](ReplyEnvelope reply) { envelope = std::move(reply).into_string(); });
    benchmark::DoNotOptimize(envelope);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_EchoThroughAJsonValuePerByte)->Arg(1 << 20)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

// The floor: nlohmann's reader over the same text, handing every token to a handler that
// keeps nothing.
struct NothingKept final : nlohmann::json_sax<Json> {
  // Every token callback returns true, so parsing runs to the end without keeping anything.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Returning false here makes sax_parse stop at the first error and report failure.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

void BM_ReadTheSameMessageKeepingNothing(benchmark::State& state) {
  const std::string message = message_with_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    NothingKept handler;
    // A fresh handler each round; sax_parse's boolean result is kept alive through DoNotOptimize.
    benchmark::DoNotOptimize(Json::sax_parse(message.begin(), message.end(), &handler));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ReadTheSameMessageKeepingNothing)->Arg(1 << 20)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

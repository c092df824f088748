// The command bridge with PDF-sized byte arrays: the page's message parsed, the bytes read as
// an argument and written back as a reply, against the floor of parsing the same JSON alone.

#include <benchmark/benchmark.h>

#include <string>

#include "common/json.h"
#include "lib/bridge/bridge_message.h"
#include "lib/bridge/command_table.h"
#include "lib/bridge/invoke_handler.h"

namespace {

using namespace keyfold;

Result<ReplyValue> echo_bytes(const CommandCall& call) { return reply_bytes(call.arguments().bytes("bytes")); }

std::string message_with_bytes(std::size_t size) {
  std::string message = R"({"cmd":"echo_bytes","args":{"bytes":[)";
  for (std::size_t i = 0; i < size; ++i) {
    if (i != 0) message += ',';
    message += std::to_string((i * 131 + 7) % 256);
  }
  message += "]}}";
  return message;
}

void BM_EchoPdfBytesThroughTheBridge(benchmark::State& state) {
  static const CommandDefinition row{"echo_bytes", false, {{"bytes", ArgumentKind::byte_array}},
                                     CommandRuns::main_thread, echo_bytes};
  const std::string message = message_with_bytes(static_cast<std::size_t>(state.range(0)));
  CommandContext context;
  for (auto _ : state) {
    Result<Json> parsed = parse_json(message);
    std::string envelope;
    invoke_definition(context, row, std::move(parsed.value()["args"]), [&](std::string reply) { envelope = std::move(reply); });
    benchmark::DoNotOptimize(envelope);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_EchoPdfBytesThroughTheBridge)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_ParseTheSameMessageOnly(benchmark::State& state) {
  const std::string message = message_with_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Result<Json> parsed = parse_json(message);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ParseTheSameMessageOnly)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Checks that read_bridge_message moves arrays of byte values directly under the top-level "args"
 * object into arguments.byte_arrays. Each one leaves an empty [] placeholder in arguments.object,
 * and "args" is removed from message. Every check compares against parse_json on the same text:
 * rebuilding the whole value from the parts must write and compare equal, malformed texts must
 * fail with the same error text, and commands dispatched with the split arguments must answer as
 * with the parsed value. The echo bodies read "b" as bytes, text or rates so each typed reader is
 * compared.
 */
#include "lib/bridge/bridge_arguments.h"

#include <gtest/gtest.h>

#include "lib/bridge/command_table.h"
#include "lib/lib_support.h"

namespace keyfold {
namespace {

using testing::dispatch;
using testing::parse;
using testing::TestHost;

// Each echo body reads the argument "b" through one typed reader and replies with it, so an
// envelope shows exactly what that reader produced.
Result<ReplyValue> echo_bytes(const CommandCall& call) { return reply_bytes(call.arguments().bytes("b")); }
Result<ReplyValue> echo_text(const CommandCall& call) { return reply_text(call.arguments().text("b")); }
Result<ReplyValue> echo_count(const CommandCall& call) {
  // Replies with the number of rates read, cast to the signed 64-bit integer reply_integer takes.
  return reply_integer(static_cast<std::int64_t>(call.arguments().rates("b").size()));
}

// Only arrays of integers 0 to 255 sitting directly under the top-level "args" are taken: "big"
// holds 256, "deep" is one level lower and "top" is outside "args", so all three stay in the JSON.
TEST(BridgeArguments, TakesOutOnlyArraysOfBytesDirectlyUnderArgs) {
  const Result<BridgeMessage> read = read_bridge_message(
      R"({"cmd":"x","args":{"b":[37,80,68,70,0,255],"e":[],"big":[1,256],"deep":{"c":[1]},"s":"t"},"top":[1,2]})");
  ASSERT_TRUE(read.ok());
  const BridgeArguments& arguments = read.value().arguments;
  ASSERT_NE(arguments.bytes("b"), nullptr);
  EXPECT_EQ(*arguments.bytes("b"), (std::vector<std::uint8_t>{37, 80, 68, 70, 0, 255}));
  // An empty array still counts: bytes gives a non-null pointer to an empty vector, unlike the
  // refused keys below.
  EXPECT_EQ(*arguments.bytes("e"), std::vector<std::uint8_t>{});
  EXPECT_EQ(arguments.bytes("big"), nullptr);
  EXPECT_EQ(arguments.bytes("deep"), nullptr);
  // The arguments object keeps a [] placeholder for each taken key and writes its keys sorted, not
  // in text order.
  EXPECT_EQ(write_json(arguments.object), R"({"b":[],"big":[1,256],"deep":{"c":[1]},"e":[],"s":"t"})");
  // The rest of the message no longer has "args" at all.
  EXPECT_EQ(write_json(read.value().message), R"({"cmd":"x","top":[1,2]})");

  // A key given twice keeps its last value, bytes or not; so does "args".
  const Result<BridgeMessage> twice = read_bridge_message(R"({"args":{"b":[1],"b":"x","c":[2]},"args":{"c":"y","d":[3]}})");
  ASSERT_TRUE(twice.ok());
  // The second "args" replaces the first wholesale, so "b" and the first "c" are gone; of the
  // survivors only "d":[3] is bytes.
  EXPECT_EQ(twice.value().arguments.byte_arrays.size(), 1u);
  EXPECT_EQ(*twice.value().arguments.bytes("d"), std::vector<std::uint8_t>{3});
  EXPECT_EQ(write_json(twice.value().arguments.object), R"({"c":"y","d":[]})");
  // The reverse order: a later byte array replaces an earlier string under the same key.
  const Result<BridgeMessage> again = read_bridge_message(R"({"args":{"b":"x","b":[4]}})");
  EXPECT_EQ(*again.value().arguments.bytes("b"), std::vector<std::uint8_t>{4});

  // Anything but an object under "args" has no bytes.
  EXPECT_TRUE(read_bridge_message(R"({"args":[[1]]})").value().arguments.byte_arrays.empty());
}

// Whatever way the arrays were read (out of the text, or event by event), putting the bytes back
// gives the value the JSON reader reads from the same text.
TEST(BridgeArguments, ReadsWhatTheJsonReaderReads) {
  // Texts cover odd whitespace, repeated and escaped "args" keys, strings holding brackets or
  // quotes, "args" below the top level or under a non-object top, non-byte numbers and trailing
  // whitespace.
  const std::string texts[] = {
      R"({"cmd":"x","args":{"b":[ 1 ,)" "\n" R"(2	]}})",
      R"({"args":{"b":[1,2],"b":[3]}})",
      R"({"args":{"b":[1,2]},"args":{"b":[3,4],"c":[5],"e":[]}})",
      R"({"\u0061rgs":{"b":[1,2]},"args":{"c":[3]}})",
      R"({"args":{"b":[1,2]},"\u0061rgs":{"c":[3]}})",
      R"({"args":{"s":"[1,2]","b":[1,2]}})",
      R"({"args":{"s\"":"],[","b":[7],"t":"\\"}})",
      R"({"x":{"args":{"b":[1]}},"args":{"b":[2]},"y":[[3]]})",
      R"([{"args":{"b":[1]}},{"b":[2]}])",
      R"({"args":{"n":{"b":[1]},"b":[[1],2],"c":[1,[2]]}})",
      R"({"args":{"b":[1,-0],"c":[1.5,2],"d":[2,1e2],"e":[256,1],"f":[1,1000],"g":[0,1]}})",
      R"({"args":{"b":[1,2,255,0]},"x":"\u005d"})",
      R"({"args":{"b":[1]}}  )" "\n",
      R"({"args":"[1,2]","b":[3]})",
      R"({"args":[1,2],"b":[3]})",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Result<BridgeMessage> read = read_bridge_message(text);
    ASSERT_TRUE(read.ok()) << read.error();
    const Json expected = parse_json(text).value();
    Json whole = read.value().message;
    // Byte arrays may exist only where the parsed value has a top-level "args"; for any other text
    // none may be reported.
    if (expected.is_object() && expected.contains("args")) {
      Json arguments = read.value().arguments.object;
      // Each taken array goes back over its [] placeholder, converted to the JSON array the reader
      // would have built.
      for (const auto& [key, bytes] : read.value().arguments.byte_arrays) arguments[key] = bytes_as_json(bytes);
      whole["args"] = std::move(arguments);
    } else {
      EXPECT_TRUE(read.value().arguments.byte_arrays.empty());
    }
    // Both the written text and a structural comparison must agree, so neither key order nor
    // number form can hide a difference.
    EXPECT_EQ(write_json(whole), write_json(expected));
    EXPECT_TRUE(json_deep_equal(whole, expected));
  }
}

// Each malformed text must fail with exactly the error parse_json gives, position included; the
// later texts are well formed up to a takeable byte array and break after it.
TEST(BridgeArguments, FailsLikeTheJsonReader) {
  const std::string texts[] = {
      R"({"args":{"b":[1,2,]}})",
      R"({"args":{"b":[1 2]}})",
      "\xEF\xBB\xBF{}",
      R"({"args":{"b":[01]}})",
      R"({"args":{"b":[1,00]}})",
      R"({"args":{"b":[1]}} x)",
      "",
      // Read out of the text first: the failure after the array names its place in the text.
      R"({"args":{"b":[1,2]},})",
      R"({"args":{"b":[1,2]}"x"})",
      R"({"args":{"b":[1,2] 3}})",
      R"({"args":{"b":[1,2]}}})",
      R"({"args":{"b":[1,2]},"c":tru})",
      R"({"args":{"b":[1,2]})",
      R"({"args" {"b":[1,2]}})",
      R"({"args":{"b":[1,2]],"c":1}})",
      "{\"args\":{\"b\":[1,2],\"s\":\"\x01\"}}",
      std::string(R"({"args":{"b":[1,2]}})") + '\0' + "x",
      "{\"args\":{\"b\":[1,\n2]},\n]",
      R"({"args":{"b":[1,2],"c":[1,2]})" "\xC3",
  };
  for (const std::string& text : texts) {
    const Result<BridgeMessage> read = read_bridge_message(text);
    const Result<Json> parsed = parse_json(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error(), parsed.error()) << text;
  }
  // For 130 nested arrays under "b", read_bridge_message must report the same error as parse_json.
  std::string deep = R"({"args":{"b":)" + std::string(130, '[') + std::string(130, ']') + "}}";
  EXPECT_EQ(read_bridge_message(deep).error(), parse_json(deep).error());
}

// The fast path changes no answer: every argument reads as it would from the parsed value.
TEST(BridgeArguments, CommandsAnswerAsFromTheParsedValue) {
  // Three rows read the same key "b" as bytes, text and rates, so every argument text below is
  // tried against each reader.
  static const CommandDefinition bytes_row{"echo_bytes", false, {{"b", ArgumentKind::byte_array}}, CommandRuns::main_thread, echo_bytes};
  static const CommandDefinition text_row{"echo_text", false, {{"b", ArgumentKind::text}}, CommandRuns::main_thread, echo_text};
  static const CommandDefinition rates_row{"echo_count", false, {{"b", ArgumentKind::rates}}, CommandRuns::main_thread, echo_count};
  TestHost host;
  for (const CommandDefinition* row : {&bytes_row, &text_row, &rates_row}) {
    // The argument texts span valid, out-of-range, negative, float, huge, mixed, nested,
    // non-array, absent and repeated "b" values.
    for (const char* arguments : {R"({"b":[]})", R"({"b":[37,80,68,70,0,255]})", R"({"b":[256]})", R"({"b":[0,-1]})",
                                  R"({"b":[1.0]})", R"({"b":[1,18446744073709551616]})", R"({"b":[1,"2"]})", R"({"b":[1,[2]]})", R"({"b":[[1,2,3]]})",
                                  R"({"b":"JVBERi0="})", R"({"b":null})", R"({"a":[1]})", R"({"b":[1],"b":[2,3]})"}) {
      // Wrapped in a full message so the arguments arrive under the top-level "args" and go
      // through the taking path.
      const std::string message = std::string(R"({"cmd":"x","args":)") + arguments + "}";
      Result<BridgeMessage> read = read_bridge_message(message);
      ASSERT_TRUE(read.ok()) << message;
      // Both sides are envelope strings: the moved split arguments must answer exactly as the
      // parsed ones, success or error text alike.
      EXPECT_EQ(dispatch(host, *row, std::move(read.value().arguments)), dispatch(host, *row, parse(arguments)))
          << row->name << " " << arguments;
    }
  }
}

}  // namespace
}  // namespace keyfold

/*
 * Checks assistant_answer_line's framing of results as one JSON line: successes carry data with
 * exit code 0, failures carry the error with exit code 1. An answer whose text is not valid UTF-8
 * becomes an error line carrying the checker's message.
 */
#include "assistant/assistant_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace keyfold {
namespace {

TEST(AssistantAnswerLine, FramesDataAndErrorsWithTheirExitCodes) {
  Json data = Json::object();
  data["zeta"] = "caf\xC3\xA9 \"quoted\"";
  data["Alpha"] = Json::array({1, 2.5, nullptr});
  const AnswerLine success_line = assistant_answer_line(Result<Json>(data));
  // Keys come out in byte order, so "Alpha" precedes "zeta" and "data" precedes "ok"; quotes are
  // escaped while é stays as its raw bytes.
  EXPECT_EQ(success_line.text, "{\"data\":{\"Alpha\":[1,2.5,null],\"zeta\":\"caf\xC3\xA9 \\\"quoted\\\"\"},\"ok\":true}");
  EXPECT_EQ(success_line.exit_code, 0);

  const AnswerLine error = assistant_answer_line(Result<Json>(fail("Missing action")));
  EXPECT_EQ(error.text, "{\"error\":\"Missing action\",\"ok\":false}");
  EXPECT_EQ(error.exit_code, 1);

  // A null answer is still a success with data null.
  const AnswerLine null_data = assistant_answer_line(Result<Json>(Json(nullptr)));
  EXPECT_EQ(null_data.text, "{\"data\":null,\"ok\":true}");
}

TEST(AssistantAnswerLine, AnAnswerThatIsNotUtf8BecomesAnErrorLine) {
  Json data = Json::object();
  // A lone lead byte of a two-byte sequence makes the answer's text invalid UTF-8.
  data["name"] = std::string("J\xC3", 2);
  const AnswerLine line = assistant_answer_line(Result<Json>(data));
  EXPECT_EQ(line.exit_code, 1);
  const Status check = check_utf8("{\"name\":\"J\xC3\"}");
  ASSERT_FALSE(check.ok());
  // The error text is the same one check_utf8 gives for the whole answer line.
  EXPECT_EQ(line.text, "{\"error\":\"" + check.error() + "\",\"ok\":false}");
}

}  // namespace
}  // namespace keyfold

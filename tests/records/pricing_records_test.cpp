/*
 * Checks the quote and pricing record codecs against exact text. Each record has two writers:
 * write_*_json keeps field declaration order, while *_to_value followed by write_json lists keys
 * in byte order, and append_record_json_in_key_order must match the latter. parse_quote reads a
 * quote from text, as an object or a seven-element array, and reports a failure as a message plus
 * line and column. The read_*_value functions read an already parsed Json value and give the same
 * messages without a position.
 */
#include "records/pricing_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/record_json.h"
#include "records/records_support.h"

namespace keyfold {
namespace {

using testing_records::json;
using testing_records::summer_quote;
using testing_records::summer_quote_text;

// Field order puts advancePercentBps first and nights last, and each night lists date, period,
// cents; the same text is kept as summer_quote_text for the other tests.
TEST(WriteQuoteJson, WritesTheSummerQuoteByteForByte) {
  EXPECT_EQ(write_quote_json(summer_quote()),
            "{\"advancePercentBps\":3000,\"depositCents\":4500,\"apartmentId\":1,\"arrival\":\"2025-07-01\","
            "\"departure\":\"2025-07-03\",\"totalCents\":15000,\"nights\":[{\"date\":\"2025-07-01\","
            "\"period\":\"Summer\",\"cents\":7500},{\"date\":\"2025-07-02\",\"period\":\"Summer\",\"cents\":7500}]}");
  EXPECT_EQ(write_quote_json(summer_quote()), summer_quote_text);
}

TEST(QuoteToValue, ListsTheKeysInByteOrder) {
  // Byte order puts advancePercentBps before apartmentId because d sorts before p, and inside each
  // night cents comes before date.
  EXPECT_EQ(write_json(quote_to_value(summer_quote())),
            R"({"advancePercentBps":3000,"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-03",)"
            R"("depositCents":4500,"nights":[{"cents":7500,"date":"2025-07-01","period":"Summer"},)"
            R"({"cents":7500,"date":"2025-07-02","period":"Summer"}],"totalCents":15000})");
  // Clearing both optionals shows that an absent value is written as null; the key is not dropped.
  Quote manual = summer_quote();
  manual.advance_percent_bps.reset();
  manual.deposit_cents.reset();
  const Json value = quote_to_value(manual);
  EXPECT_EQ(value["advancePercentBps"], nullptr);
  EXPECT_EQ(value["depositCents"], nullptr);
  EXPECT_EQ(write_json(night_to_value(manual.nights[0])), R"({"cents":7500,"date":"2025-07-01","period":"Summer"})");

  // Written straight from the record, nested records included, the text is the same.
  for (const Quote& quote : {summer_quote(), manual}) {
    // Starting from an empty string, the key-order writer must give the same text as the sorted
    // Json value, for both the full and the manual quote.
    std::string text;
    append_record_json_in_key_order(text, quote);
    EXPECT_EQ(text, write_json(quote_to_value(quote)));
  }
}

TEST(ParseQuote, ReadsWhatTheWriterWrites) {
  const auto read = parse_quote(summer_quote_text);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, summer_quote());

  // Leading space, tab, CR and LF and a trailing newline are accepted around the value.
  const auto spaced = parse_quote(std::string(" \t\r\n") + summer_quote_text + "\n");
  ASSERT_TRUE(spaced.ok()) << spaced.error();
  EXPECT_EQ(*spaced, summer_quote());
}

TEST(ParseQuote, ReadsTheOtherFormsOfAQuote) {
  struct Case {
    std::string text;
    Quote expected;
  };
  // manual has neither advance value and no nights; small adds one night, which is what the
  // mixed-order and array-form inputs below must read as.
  Quote manual = summer_quote();
  manual.advance_percent_bps.reset();
  manual.deposit_cents.reset();
  manual.nights.clear();
  Quote small = manual;
  small.nights = {{"2025-07-01", "Summer", 7500}};
  const std::vector<Case> cases = {
      // No advance keys at all: both none.
      {R"({"apartmentId":1,"arrival":"2025-07-01","departure":"2025-07-03","totalCents":15000,"nights":[]})",
       manual},
      // Keys in any order; unknown keys skipped whatever they hold; nights in their array form.
      {R"({"nights":[["2025-07-01","Summer",7500]],"extra":{"deep":[1,{"x":null}]},"totalCents":15000,)"
       R"("departure":"2025-07-03","arrival":"2025-07-01","apartmentId":1,"advancePercentBps":null})",
       small},
      // The array form needs all seven elements; null stands for none.
      {R"([null,null,1,"2025-07-01","2025-07-03",15000,[{"date":"2025-07-01","period":"Summer","cents":7500}]])",
       small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = parse_quote(c.text);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, c.expected);
  }
  // A quote read without its advance keys writes them back as null.
  EXPECT_EQ(write_quote_json(manual),
            R"({"advancePercentBps":null,"depositCents":null,"apartmentId":1,"arrival":"2025-07-01",)"
            R"("departure":"2025-07-03","totalCents":15000,"nights":[]})");
}

// Integers are read as i64: 2.0 is refused although integral, and 9223372036854775808, one past
// the largest i64, and -9223372036854775809, one below the smallest, are refused as invalid
// values, as is any longer number.
TEST(ParseQuote, RefusesWithTheReadersTextAndPosition) {
  // body holds every required quote field in 72 characters, so after the opening brace and a comma
  // the duplicate totalCents key starts at column 75.
  const std::string body = R"("apartmentId":1,"arrival":"a","departure":"d","totalCents":0,"nights":[])";
  struct Case {
    std::string text;
    std::string error;
  };
  // Positions follow one pattern: a duplicate key points at its opening quote, a wrong type at the
  // value's first character, a missing field or short array at the closing brace or bracket, and
  // an extra array element at that element, reported as trailing characters.
  const std::vector<Case> cases = {
      {"{" + body + ",\"totalCents\":1}", "duplicate field `totalCents` at line 1 column 75"},
      {"{" + body + "}x", "trailing characters at line 1 column 75"},
      {"{" + body + "}\n\n{}", "trailing characters at line 3 column 1"},
      {R"({"apartmentId":1})", "missing field `arrival` at line 1 column 17"},
      {R"({"totalCents":"x","apartmentId":"y"})", "invalid type: string \"x\", expected i64 at line 1 column 15"},
      {R"({"totalCents":2.0})", "invalid type: floating point `2.0`, expected i64 at line 1 column 15"},
      {R"({"totalCents":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 15"},
      {R"({"totalCents":99999999999999999999})",
       "invalid value: integer `99999999999999999999`, expected i64 at line 1 column 15"},
      {R"({"totalCents":-9223372036854775809})",
       "invalid value: integer `-9223372036854775809`, expected i64 at line 1 column 15"},
      {R"({"nights":null})", "invalid type: null, expected a sequence at line 1 column 11"},
      {R"({"nights":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
      {R"({"nights":[5]})", "invalid type: integer `5`, expected struct Night at line 1 column 12"},
      {R"({"nights":[{"date":"d","cents":1}]})", "missing field `period` at line 1 column 33"},
      {R"({"nights":[["d","p"]]})", "invalid length 2, expected struct Night with 3 elements at line 1 column 20"},
      {R"({"nights":[["d","p",1,2]]})", "trailing characters at line 1 column 23"},
      {R"({"nights":[{"date":"d","date":"e"}]})", "duplicate field `date` at line 1 column 24"},
      {R"([3000,4500,1,"a","d",0])", "invalid length 6, expected struct Quote with 7 elements at line 1 column 23"},
      {R"([3000])", "invalid length 1, expected struct Quote with 7 elements at line 1 column 6"},
      {R"([1,"a","d",0,[]])", "invalid type: string \"a\", expected i64 at line 1 column 4"},
      {R"([null,null,1,"a","d",0,[],null])", "trailing characters at line 1 column 27"},
      {"\"quote\"", "invalid type: string \"quote\", expected struct Quote at line 1 column 1"},
      {"null", "invalid type: null, expected struct Quote at line 1 column 1"},
      // The first error in the text wins, before a syntax error later on.
      {R"({"totalCents":"x", oops)", "invalid type: string \"x\", expected i64 at line 1 column 15"},
      {R"({"apartmentId":1,)", "EOF while parsing an object at line 1 column 17"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "byte order mark is not allowed at line 1 column 1"},
      {R"({"extra":)" + std::string(128, '[') + std::string(128, ']') + "}",
       "recursion limit exceeded at line 1 column 137"},
  };
  // In the array form the first two slots are the optional advance and deposit, so [1,"a",...]
  // fails on "a" at column 4 as the deposit; an empty input reports column 0 because no character
  // was read.
  for (const Case& c : cases) {
    // Only the first 60 characters are traced so that the 128-bracket case stays readable.
    SCOPED_TRACE(c.text.substr(0, 60));
    const auto read = parse_quote(c.text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(ParseQuote, AcceptsNestingUpTo128LevelsInASkippedValue) {
  // The outer object plus 127 nested arrays makes 128 levels, accepted even inside a skipped
  // unknown key; one more bracket, as in the refusal test, fails at column 9 + 128 = 137.
  const std::string text = R"({"extra":)" + std::string(127, '[') + std::string(127, ']') + "," +
                           R"("apartmentId":1,"arrival":"a","departure":"d","totalCents":0,"nights":[]})";
  const auto read = parse_quote(text);
  EXPECT_TRUE(read.ok()) << read.error();
}

TEST(ReadNightJson, ReadsOneNightFromText) {
  EXPECT_EQ(read_night_json(R"({"cents":7500,"period":"Summer","date":"2025-07-01"})").value(),
            (Night{"2025-07-01", "Summer", 7500}));
  EXPECT_EQ(read_night_json(R"(["2025-07-01","Summer",7500])").value(), (Night{"2025-07-01", "Summer", 7500}));
  // Keys in any order and the three-element array form are both read; a duplicate is refused at
  // column 12, the second cents key's opening quote, while write_night_json keeps field order
  // date, period, cents.
  EXPECT_EQ(read_night_json(R"({"cents":1,"cents":2})").error(), "duplicate field `cents` at line 1 column 12");
  EXPECT_EQ(write_night_json({"2025-07-01", "Summer", 7500}), R"({"date":"2025-07-01","period":"Summer","cents":7500})");
}

TEST(ReadPeriodValue, NeedsEveryElementOfTheArrayForm) {
  struct Case {
    std::string text;
    std::string error;
    Period expected;
  };
  // The id is optional: a missing key or a null in the array form gives none, yet the array form
  // still needs all four elements; unknown keys such as other are skipped, and a string field
  // refuses an integer.
  const std::vector<Case> cases = {
      {R"({"name":"Summer","startDay":"06-01","endDay":"08-31"})", "",
       {std::nullopt, "Summer", "06-01", "08-31"}},
      {R"({"id":2,"name":"Winter","startDay":"12-01","endDay":"02-28","other":1})", "",
       {2, "Winter", "12-01", "02-28"}},
      {R"([null,"Summer","06-01","08-31"])", "", {std::nullopt, "Summer", "06-01", "08-31"}},
      {R"([null,"Summer","06-01"])", "invalid length 3, expected struct Period with 4 elements", {}},
      {R"({"id":2,"name":"Summer","startDay":"06-01"})", "missing field `endDay`", {}},
      {R"({"name":"Summer","startDay":601,"endDay":"08-31"})", "invalid type: integer `601`, expected a string", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_period_value(json(c.text));
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, c.expected);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(ReadRatesValue, TakesOnlyAnArrayOfRates) {
  struct Case {
    std::string text;
    std::string error;
    std::vector<Rate> expected;
  };
  // Object and array forms may be mixed in one array, and negative cents such as -1 are read
  // without complaint; anything but an array, even null, is refused.
  const std::vector<Case> cases = {
      {"[]", "", {}},
      {R"([{"apartmentId":1,"periodId":2,"cents":7500},[3,4,0]])", "", {{1, 2, 7500}, {3, 4, 0}}},
      {"null", "invalid type: null, expected a sequence", {}},
      {"{}", "invalid type: map, expected a sequence", {}},
      {R"([{"apartmentId":1,"periodId":2}])", "missing field `cents`", {}},
      {R"([[1,2]])", "invalid length 2, expected struct Rate with 3 elements", {}},
      {R"([7])", "invalid type: integer `7`, expected struct Rate", {}},
      {R"([{"apartmentId":1,"periodId":2,"cents":-1}])", "", {{1, 2, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = read_rates_value(json(c.text));
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(*read, c.expected);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
    }
  }
  // A single rate reads with its keys in any order.
  EXPECT_EQ(read_rate_value(json(R"({"cents":5,"periodId":2,"apartmentId":1})")).value(), (Rate{1, 2, 5}));
}

TEST(WritePricingJson, UsesSnakeCaseKeysAroundTheRecordTexts) {
  PricingData pricing;
  pricing.advance_percent_bps = 3000;
  pricing.periods = {{1, "Summer", "06-01", "08-31"}, {2, "Winter", "12-01", "02-28"}};
  pricing.rates = {{1, 1, 7500}, {1, 2, 5000}};
  // The outer keys are snake_case, while each period and rate is written in its own camelCase
  // field order.
  EXPECT_EQ(write_pricing_json(pricing),
            R"({"advance_percent_bps":3000,"periods":[{"id":1,"name":"Summer","startDay":"06-01",)"
            R"("endDay":"08-31"},{"id":2,"name":"Winter","startDay":"12-01","endDay":"02-28"}],)"
            R"("rates":[{"apartmentId":1,"periodId":1,"cents":7500},{"apartmentId":1,"periodId":2,"cents":5000}]})");
  // The sorted form puts endDay first in a period and cents before periodId in a rate; the outer
  // keys are already in byte order.
  EXPECT_EQ(write_json(pricing_to_value(pricing)),
            R"({"advance_percent_bps":3000,"periods":[{"endDay":"08-31","id":1,"name":"Summer","startDay":"06-01"},)"
            R"({"endDay":"02-28","id":2,"name":"Winter","startDay":"12-01"}],)"
            R"("rates":[{"apartmentId":1,"cents":7500,"periodId":1},{"apartmentId":1,"cents":5000,"periodId":2}]})");
  // An absent period id is written as null by both writers.
  EXPECT_EQ(write_period_json({std::nullopt, "a", "01-01", "01-31"}),
            R"({"id":null,"name":"a","startDay":"01-01","endDay":"01-31"})");
  EXPECT_EQ(write_rate_json({1, 2, 3}), R"({"apartmentId":1,"periodId":2,"cents":3})");
  EXPECT_EQ(write_json(period_to_value({std::nullopt, "a", "01-01", "01-31"})),
            R"({"endDay":"01-31","id":null,"name":"a","startDay":"01-01"})");
  EXPECT_EQ(write_json(rate_to_value({1, 2, 3})), R"({"apartmentId":1,"cents":3,"periodId":2})");
}

}  // namespace
}  // namespace keyfold

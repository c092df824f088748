#include "common/text_spool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyfold {
namespace {

// The text as read back, and how many pieces it came in.
struct ReadBack {
  std::string text;
  std::size_t pieces = 0;
};

ReadBack read_back(const TextSpool& spool) {
  ReadBack back;
  const Status read = spool.read_blocks([&](std::string_view piece) {
    back.text.append(piece);
    ++back.pieces;
  });
  EXPECT_TRUE(read.ok()) << read.error();
  return back;
}

// Writes `pieces` the way a writer does (append to the tail, spill when full).
std::string write_pieces(TextSpool& spool, const std::vector<std::string>& pieces) {
  std::string expected;
  for (const std::string& piece : pieces) {
    spool.tail() += piece;
    expected += piece;
    const Status spilled = spool.spill_if_full();
    EXPECT_TRUE(spilled.ok()) << spilled.error();
  }
  return expected;
}

// Pieces of every byte value, so that nothing is read as text on the way.
std::vector<std::string> many_pieces(std::size_t count, std::size_t length) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < count; ++i) {
    std::string piece(length, '\0');
    for (std::size_t j = 0; j < length; ++j) piece[j] = static_cast<char>((i * 31 + j) & 0xFF);
    pieces.push_back(piece);
  }
  return pieces;
}

TEST(TextSpool, ReadsBackExactlyWhatWasWrittenInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"one short piece", {"[]"}},
      {"a piece of exactly one block", {std::string(64 * 1024, 'x')}},
      {"one byte short of a block, then one", {std::string(64 * 1024 - 1, 'y'), "z"}},
      {"a piece of several blocks", {std::string(300 * 1024 + 7, 'w')}},
      {"thousands of small pieces", many_pieces(5000, 333)},
  };
  for (const bool in_heap : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (in_heap ? " (heap)" : " (file)"));
      TextSpool spool = in_heap ? TextSpool::create_in_heap() : TextSpool::create();
      const std::string expected = write_pieces(spool, c.pieces);
      EXPECT_EQ(spool.size(), expected.size());
      const ReadBack back = read_back(spool);
      EXPECT_EQ(back.text.size(), expected.size());
      EXPECT_TRUE(back.text == expected);
      // A second reading gives the same text: reading changes nothing.
      EXPECT_TRUE(read_back(spool).text == expected);
    }
  }
}

TEST(TextSpool, HandsALongTextOnInBlocksAndKeepsItsTailSmall) {
  TextSpool spool = TextSpool::create();
  const std::string expected = write_pieces(spool, many_pieces(3000, 700));
  EXPECT_LT(spool.tail().size(), 64 * 1024u);
  const ReadBack back = read_back(spool);
  EXPECT_GT(back.pieces, 10u);
  EXPECT_TRUE(back.text == expected);

  // Moved, the spool keeps its text; the one moved from is empty.
  TextSpool moved = std::move(spool);
  EXPECT_TRUE(read_back(moved).text == expected);
  EXPECT_EQ(spool.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from spool is empty
}

}  // namespace
}  // namespace keyfold

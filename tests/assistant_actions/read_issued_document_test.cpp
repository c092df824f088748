/*
 * Tests read_issued_document on a document that prepare_issued_document stored for a booking. The
 * view answers hasPdf, id, kind, the parsed snapshot and a token from issued_document_token. The
 * token depends on the snapshot text and, once a PDF is stored, on the PDF's bytes as well.
 */
#include "assistant_actions/issued_document_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/issued_documents_store.h"
#include "support/store_fixture.h"

namespace keyfold {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ReadIssuedDocument, AnswersTheStoredRowWithItsToken) {
  Connection db = testing::open_test_database();
  const std::int64_t apartment = testing::add_apartment(db, "Sea View");
  const std::int64_t booking =
      testing::add_booking(db, testing::make_booking(apartment, "Ana", "2026-08-03", "2026-08-06"));
  const std::string snapshot = "{\"issueDate\":\"2026-05-20\",\"booking\":{\"id\":1}}";
  auto prepared = prepare_issued_document(db, booking, "invoice", snapshot);
  ASSERT_TRUE(prepared.ok()) << prepared.error();

  auto view = read_issued_document(db, prepared->id);
  ASSERT_TRUE(view.ok()) << view.error();
  // The snapshot comes back re-written with sorted keys. The token is computed from the original
  // snapshot text with no PDF.
  EXPECT_EQ(write_json(*view),
            "{\"hasPdf\":false,\"id\":" + std::to_string(prepared->id) + ",\"kind\":\"invoice\",\"snapshot\":" +
                "{\"booking\":{\"id\":1},\"issueDate\":\"2026-05-20\"},\"token\":\"" +
                issued_document_token(snapshot, std::nullopt) + "\"}");

  const Bytes pdf = {'%', 'P', 'D', 'F', '-'};
  ASSERT_TRUE(store_first_document_pdf(db, prepared->id, pdf).ok());
  view = read_issued_document(db, prepared->id);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ((*view)["hasPdf"], true);
  // Storing the PDF changes the token: it now covers both the snapshot and the PDF bytes.
  EXPECT_EQ((*view)["token"], issued_document_token(snapshot, std::span<const std::uint8_t>(pdf)));

  // An id with no row answers the database layer's own text.
  EXPECT_EQ(read_issued_document(db, prepared->id + 1).error(), "Query returned no rows");
}

}  // namespace
}  // namespace keyfold

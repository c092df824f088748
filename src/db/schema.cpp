/*
 * Builds the document tables' batch once, on first call, into a function-local static, so the
 * returned view stays valid.
 */
#include "db/schema.h"

#include <string>

namespace keyfold::schema {

std::string_view document_tables_batch() {
  static const std::string batch = std::string(create_document_settings_table) + "\n " +
                                   std::string(create_issued_documents_table) + "\n " +
                                   std::string(create_voucher_revisions_table);
  return batch;
}

}  // namespace keyfold::schema

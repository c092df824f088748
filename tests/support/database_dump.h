/*
 * Renders a database as text for exact comparison: dump_value writes one column tagged by its
 * storage class, dump_query joins each row's columns with a bar, and dump_database writes the user
 * version, the schema entries sorted by type and name, then every table's rows in rowid order.
 */
#pragma once

// A readable dump of a whole database (user version, every schema entry, every row of every
// table in row-id order), for tests that prove an operation changed nothing, or exactly what
// it should.

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/sqlite.h"

namespace keyfold::testing {

inline std::string dump_value(sqlite3_stmt* stmt, int column) {
  // Text is quoted and blobs are written as x'..' hex, so the integer 5, the text '5' and a blob
  // of the same bytes each dump differently.
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return std::to_string(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // Taking the length from sqlite3_column_bytes keeps text with embedded NUL bytes whole.
      return "'" + std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) + "'";
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
      std::string hex = "x'";
      for (int i = 0; i < sqlite3_column_bytes(stmt, column); ++i) {
        char pair[3];
        // Two lowercase hex digits per byte, so the bytes 0x25 0x50 give x'2550'.
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
      }
      return hex + "'";
    }
    default: return "NULL";
  }
}

inline std::vector<std::string> dump_query(Connection& db, const std::string& sql) {
  auto statement = db.prepare(sql);
  if (!statement.ok()) throw std::runtime_error(statement.error());
  std::vector<std::string> rows;
  while (true) {
    auto has_row = statement->step();
    if (!has_row.ok()) throw std::runtime_error(has_row.error());
    if (!*has_row) break;
    std::string row;
    for (int c = 0; c < statement->column_count(); ++c) {
      if (c > 0) row += "|";
      row += dump_value(statement->handle(), c);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

inline std::string dump_database(Connection& db) {
  std::string out = "user_version=" + dump_query(db, "PRAGMA user_version").at(0) + "\n";
  for (const std::string& entry :
       dump_query(db, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
    out += entry + "\n";
  }
  for (const std::string& quoted : dump_query(
           db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
    // Table names come back quoted by dump_value, as in 'bookings', so the first and last
    // characters are stripped before the name is used again in SQL.
    const std::string name = quoted.substr(1, quoted.size() - 2);
    out += "-- " + name + "\n";
    for (const std::string& row : dump_query(db, "SELECT * FROM \"" + name + "\" ORDER BY rowid")) {
      out += row + "\n";
    }
  }
  return out;
}

}  // namespace keyfold::testing
